#pragma once

#include <QString>

// A list name as Google accepts it: trimmed of white space and line breaks,
// then 1 to 1,024 user-perceived characters (graphemes, not UTF-16 units).
class TaskListName
{
public:
    static constexpr qsizetype maxLength = 1024;

    static QString trimmed(const QString &typed);
    static bool isAcceptable(const QString &trimmedName);
};
