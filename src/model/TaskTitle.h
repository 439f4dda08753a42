#pragma once

#include <QString>

// A task's title as Google takes it: at most 1,024 characters. Google
// refuses a longer one, and a change that carries it would stop in the
// queue for good; so it is refused before anything is queued. Counted in
// UTF-16 code units, an emoji outside the Basic Multilingual Plane counts
// twice: counted by code points or graphemes, a title that fits here fits.
class TaskTitle
{
public:
    static constexpr qsizetype maxLength = 1024;

    static bool fitsGoogle(const QString &title);
};
