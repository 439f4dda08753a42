/*
 * Trims a typed list name and checks the length of the trimmed text in graphemes.
 */
#include "sync/tasklists/TaskListName.h"

#include <QTextBoundaryFinder>

namespace {

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0, so empty text counts 0 and a letter with a combining accent counts
    // 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString TaskListName::trimmed(const QString &typed)
{
    return typed.trimmed();
}

bool TaskListName::isAcceptable(const QString &trimmedName)
{
    return !trimmedName.isEmpty() && graphemeCount(trimmedName) <= maxLength;
}
