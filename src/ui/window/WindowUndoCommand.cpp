#include "WindowUndoCommand.h"

#include "model/Record.h"

WindowUndoCommand::WindowUndoCommand(const QString &actionName, std::shared_ptr<Record> record,
                                     GoogleSignInService &signIn, Action undo, Action redo,
                                     std::function<void()> afterRun)
    : QUndoCommand(actionName), m_record(std::move(record)), m_signIn(&signIn),
      m_stateAtRegistration(signIn.state()), m_undo(std::move(undo)), m_redo(std::move(redo)),
      m_afterRun(std::move(afterRun))
{}

void WindowUndoCommand::undo()
{
    run(m_undo);
}

void WindowUndoCommand::redo()
{
    // The first redo is the push: the change itself was made before it.
    if (!m_isPushed) {
        m_isPushed = true;
        return;
    }
    run(m_redo);
}

void WindowUndoCommand::run(const Action &action)
{
    // A record this step took out itself (a create withdrawn before it was
    // sent) is out by design: the other action makes it anew.
    const bool isHeld = m_record->isInContext() || m_tookRecordOut;
    std::shared_ptr<Record> next;
    if (m_signIn && m_signIn->state() == m_stateAtRegistration && isHeld) {
        next = action(m_record);
        m_afterRun();
    }
    if (!next) {
        // The stack drops an obsolete step, so it is neither undone nor
        // redone again.
        setObsolete(true);
        return;
    }
    m_tookRecordOut = !next->isInContext();
    m_record = std::move(next);
}
