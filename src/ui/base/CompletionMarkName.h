#pragma once

#include <QString>

// What a reader hears on a task's completion mark, wherever it is drawn:
// what pressing it does, to which task, "牛乳を買うを完了にする". A mark
// named by its action alone left the reader to guess the task.
namespace CompletionMarkName {

// `title` as stored; an untitled task is named as every view names it.
QString of(const QString &title, bool completed);

} // namespace CompletionMarkName
