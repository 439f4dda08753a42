#pragma once

#include <QString>

// What more than one kind of task edit says when it is refused or cannot be
// stored.
class TaskEditMessages
{
public:
    static inline const QString localSaveFailure =
        QStringLiteral("タスクの変更を端末に保存できませんでした。Googleには送信していません。");
    static inline const QString unsentSubtaskReparent =
        QStringLiteral("このタスクを親にする変更が未送信です。同期後に操作してください。");
};
