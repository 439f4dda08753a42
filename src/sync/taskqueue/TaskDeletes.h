#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class Clock;
class GoogleSignInService;
class ModelContext;
class MutationQueueRunner;
class Settings;
class TaskRecord;
class TaskShownState;

// The delete of a task and its undo: the delete waits for its undo time in
// the queue, rows the delete makes moot leave, and a task Google never made
// leaves with its rows, unsent. Everything it is handed must outlive it.
class TaskDeletes
{
public:
    static constexpr qint64 deleteUndoSeconds = 8;

    TaskDeletes(MutationQueueRunner &runner, TaskShownState &shown, Settings &settings,
                Clock &clock);

    // See TaskMutationController's calls of the same names.
    void deleteTask(const std::shared_ptr<TaskRecord> &task, GoogleSignInService &signIn,
                    ModelContext &context);
    bool cancelPendingDelete(const std::shared_ptr<TaskRecord> &task, ModelContext &context);
    bool hasUnsettledDelete(const TaskRecord &task, ModelContext &context) const;

    static inline const QString undoDeleteSaveFailureMessage =
        QStringLiteral("削除の取り消しを端末に保存できませんでした。タスクは削除されたままです。");

private:
    void dropTaskNeverMade(const std::shared_ptr<TaskRecord> &task, ModelContext &context);

    MutationQueueRunner &m_runner;
    TaskShownState &m_shown;
    Settings &m_settings;
    Clock &m_clock;
};
