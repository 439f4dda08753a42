#include "ui/base/DetailLinkOpener.h"

#include <QDesktopServices>

bool DetailLinkOpener::open(const QString &raw, const Filter &filter)
{
    const std::optional<QUrl> url = filter ? filter(raw) : std::nullopt;
    if (!url)
        return false;
    if (const Sink &target = sink())
        target(*url);
    else
        QDesktopServices::openUrl(*url);
    return true;
}

void DetailLinkOpener::setSink(Sink sink)
{
    DetailLinkOpener::sink() = std::move(sink);
}

DetailLinkOpener::Sink &DetailLinkOpener::sink()
{
    static Sink current;
    return current;
}
