#pragma once

#include "ui/events/NotesRun.h"

#include <QTextCharFormat>

class QFont;
class QPalette;

// How a style of the notes is held in a text document's character formats,
// and read back. Links are drawn underlined in the link colour; that
// underline is only their look, so the notes' own underline is kept in a
// property of its own and survives adding or removing a link.
class NotesCharFormat
{
public:
    static constexpr int underlineProperty = QTextFormat::UserProperty + 1;

    static QTextCharFormat make(const NotesRunStyle &style, const QFont &base,
                                const QPalette &palette);
    // Bold from a weight of at least QFont::Bold; the link from the anchor's
    // target text, whatever it is (the writer filters it).
    static NotesRunStyle styleOf(const QTextCharFormat &format);

    static void setUnderline(QTextCharFormat &format, bool underline);
    // No link, or an unsafe one, removes the link.
    static void setLink(QTextCharFormat &format, const std::optional<QUrl> &link,
                        const QPalette &palette);
};
