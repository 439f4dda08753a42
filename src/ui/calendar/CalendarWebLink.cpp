#include "ui/calendar/CalendarWebLink.h"

namespace CalendarWebLink {

std::optional<QUrl> url(const std::optional<QString> &webURL)
{
    if (!webURL)
        return std::nullopt;
    const QUrl parsed(*webURL, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString host = parsed.host(QUrl::FullyEncoded);
    if (parsed.scheme() != u"https" || (host != googleHost && host != calendarHost))
        return std::nullopt;
    // QUrl lowers the scheme and the host it parses; the text itself must
    // spell both exactly, with nothing between them.
    if (!webURL->startsWith(QStringLiteral("https://") + host))
        return std::nullopt;
    return parsed;
}

} // namespace CalendarWebLink
