#pragma once

#include "sync/account/GoogleSignInService.h"
#include "sync/taskqueue/RefusableUndoCommand.h"

#include <QPointer>

#include <memory>

class ModelContext;
class TaskMutationController;
class TaskRecord;

// The undo step of a completion toggle. It is pushed after the toggle was
// applied, so pushing it applies nothing; undoing puts the old status back
// and redoing the new one, each through the controller's queue. Once the
// sign-in state has changed or the task has left the store, the step does
// nothing and leaves the stack. One the store refuses stays, to be tried again.
class CompletionUndoCommand final : public RefusableUndoCommand
{
public:
    static inline const QString actionName = QStringLiteral("タスクの完了状態");

    CompletionUndoCommand(TaskMutationController &controller, std::shared_ptr<TaskRecord> task,
                          QString oldStatus, QString newStatus, GoogleSignInService &signIn,
                          ModelContext &context);

private:
    Run runUndo() override;
    Run runRedo() override;
    Run writeStatus(const QString &status);

    QPointer<TaskMutationController> m_controller;
    std::shared_ptr<TaskRecord> m_task;
    QString m_oldStatus;
    QString m_newStatus;
    QPointer<GoogleSignInService> m_signIn;
    GoogleSignInService::State m_stateAtToggle;
    QPointer<ModelContext> m_context;
};
