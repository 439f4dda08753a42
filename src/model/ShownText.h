#pragma once

#include "model/DisplayTitle.h"

#include <QString>

// Outside text (a title, a value from a link) as a row or a message shows it.
namespace ShownText {

// `text` on one line: its line breaks read as spaces, since a row that
// shows one line would cut off what follows a break.
inline QString oneLine(QString text)
{
    for (QChar &character : text) {
        if (character == u'\n' || character == u'\r' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = u' ';
    }
    return text;
}

// At most this many characters of an outside text that a message quotes:
// quoted whole, a long title pushed the message's reason out of sight.
inline constexpr qsizetype quotedLength = 40;

// `text` as a message quotes it: on one line, cut to quotedLength
// characters, with 「…」 where anything was left out.
inline QString shortened(const QString &text)
{
    if (text.size() <= quotedLength)
        return oneLine(text);
    qsizetype keep = quotedLength;
    // Never half a character that takes two units.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return oneLine(text.left(keep)) + u'…';
}

// A task's, an event's or a list's title as a message quotes it.
inline QString quotedTitle(const QString &title)
{
    return shortened(DisplayTitle::of(title));
}

} // namespace ShownText
