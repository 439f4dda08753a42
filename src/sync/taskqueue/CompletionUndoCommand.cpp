#include "sync/taskqueue/CompletionUndoCommand.h"

#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"

CompletionUndoCommand::CompletionUndoCommand(TaskMutationController &controller,
                                             std::shared_ptr<TaskRecord> task, QString oldStatus,
                                             GoogleSignInService &signIn, ModelContext &context)
    : QUndoCommand(actionName), m_controller(&controller), m_task(std::move(task)),
      m_oldStatus(std::move(oldStatus)), m_signIn(&signIn), m_stateAtToggle(signIn.state()),
      m_context(&context)
{}

void CompletionUndoCommand::undo()
{
    // A task that sync or an account switch has taken out of the store is
    // gone: putting its status back would queue a write for it.
    if (m_controller && m_signIn && m_context && m_task->isInContext())
        m_controller->undoCompletionToggle(m_task, m_oldStatus, *m_signIn, m_stateAtToggle,
                                           *m_context);
    // The stack drops an obsolete step once undone, so it can never be redone.
    setObsolete(true);
}

void CompletionUndoCommand::redo()
{
    // The toggle itself made the change before the step was pushed.
}
