#pragma once

#include "sync/account/GoogleSignInService.h"

#include <QPointer>
#include <QUndoCommand>

#include <memory>

class ModelContext;
class TaskMutationController;
class TaskRecord;

// The undo step of a completion toggle. It is pushed after the toggle was
// applied, so pushing it applies nothing; undoing puts the old status back
// through the controller, unless the task has left the store meanwhile, and
// the step then leaves the stack: it has no redo.
class CompletionUndoCommand final : public QUndoCommand
{
public:
    static inline const QString actionName = QStringLiteral("タスクの完了状態");

    CompletionUndoCommand(TaskMutationController &controller, std::shared_ptr<TaskRecord> task,
                          QString oldStatus, GoogleSignInService &signIn, ModelContext &context);

    void undo() override;
    void redo() override;

private:
    QPointer<TaskMutationController> m_controller;
    std::shared_ptr<TaskRecord> m_task;
    QString m_oldStatus;
    QPointer<GoogleSignInService> m_signIn;
    GoogleSignInService::State m_stateAtToggle;
    QPointer<ModelContext> m_context;
};
