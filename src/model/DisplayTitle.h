#pragma once

#include <QString>

// What a title reads as wherever it is shown or spoken: the title itself, or
// 「（無題）」 for a task, an event or a calendar whose title is empty.
namespace DisplayTitle {

inline const QString untitled = QStringLiteral("（無題）");

inline QString of(const QString &title)
{
    return title.isEmpty() ? untitled : title;
}

} // namespace DisplayTitle
