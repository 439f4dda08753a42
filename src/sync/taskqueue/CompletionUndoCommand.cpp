#include "sync/taskqueue/CompletionUndoCommand.h"

#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"

CompletionUndoCommand::CompletionUndoCommand(TaskMutationController &controller,
                                             std::shared_ptr<TaskRecord> task, QString oldStatus,
                                             QString newStatus, GoogleSignInService &signIn,
                                             ModelContext &context)
    : RefusableUndoCommand(actionName), m_controller(&controller), m_task(std::move(task)),
      m_oldStatus(std::move(oldStatus)), m_newStatus(std::move(newStatus)), m_signIn(&signIn),
      m_stateAtToggle(signIn.state()), m_context(&context)
{}

RefusableUndoCommand::Run CompletionUndoCommand::runUndo()
{
    return writeStatus(m_oldStatus);
}

RefusableUndoCommand::Run CompletionUndoCommand::runRedo()
{
    return writeStatus(m_newStatus);
}

RefusableUndoCommand::Run CompletionUndoCommand::writeStatus(const QString &status)
{
    // Another account's task must not change, and a task that sync or an
    // account switch has taken out of the store is gone: writing its status
    // would queue a write for it.
    if (!m_controller || !m_signIn || !m_context || m_signIn->state() != m_stateAtToggle ||
        !m_task->isInContext()) {
        // The stack drops an obsolete step, so it does not run again.
        setObsolete(true);
        return Run::done;
    }
    return refusedIfSaveFails(*m_context, [&] {
        m_controller->updateTask(m_task, std::nullopt, std::nullopt, false, std::nullopt, status,
                                 *m_signIn, *m_context);
    });
}
