#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The one way a detail popover opens a link (a meeting, an attachment, the
// calendar's web page, a link in the notes or an assignment's source). The
// link comes as the raw text the record holds and passes its own filter here,
// at the moment of the click; only an address the filter gives reaches the
// desktop. Tests swap the desktop for a recorder.
class DetailLinkOpener
{
public:
    // The address to open for a raw text, or none when it may not be opened.
    using Filter = std::function<std::optional<QUrl>(const QString &)>;
    using Sink = std::function<void(const QUrl &)>;

    // Opens what `filter` makes of `raw`; whether anything was opened.
    static bool open(const QString &raw, const Filter &filter);
    // Where opened addresses go; an empty sink restores the desktop's handler.
    static void setSink(Sink sink);

private:
    static Sink &sink();
};
