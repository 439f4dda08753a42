#include "ui/events/CalendarWebLink.h"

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

QUrl editorLink(const std::optional<QString> &webURL)
{
    const std::optional<QUrl> stored = url(webURL);
    if (stored && stored->host(QUrl::FullyEncoded) == calendarHost)
        return *stored;
    // Only the calendar's pages, the path as written with its final slash.
    if (stored && webURL->startsWith(QStringLiteral("https://") + googleHost + u"/calendar/"))
        return *stored;
    return QUrl(QStringLiteral("https://") + calendarHost + u'/');
}

} // namespace CalendarWebLink
