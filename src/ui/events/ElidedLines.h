#pragma once

#include <QString>

class QFont;

// Text shown on at most a few lines of a fixed width.
class ElidedLines
{
public:
    // `text` broken to `width`, at most `maxLines` lines joined by "\n", the
    // last one elided at the end when the text runs on. Line breaks inside
    // the text count as spaces.
    static QString fit(const QString &text, const QFont &font, int width, int maxLines);
};
