#pragma once

#include <QString>

// What a reader hears on a task's completion mark, wherever it is drawn:
// what pressing it does, to which task, "牛乳を買うを完了にする". A mark
// named by its action alone left the reader to guess the task.
namespace CompletionMarkName {

// `title` as stored; an untitled task is named as every view names it.
QString of(const QString &title, bool completed);

// What a reader is told once the mark was pressed: the task is now
// `completed`, or open again. 「牛乳を買う」を完了にしました
QString toggled(const QString &title, bool completed);

} // namespace CompletionMarkName
