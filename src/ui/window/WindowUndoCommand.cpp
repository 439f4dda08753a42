#include "WindowUndoCommand.h"

#include "model/Record.h"

WindowUndoCommand::WindowUndoCommand(const QString &actionName,
                                     std::shared_ptr<const Record> record,
                                     GoogleSignInService &signIn, Action action)
    : QUndoCommand(actionName), m_record(std::move(record)), m_signIn(&signIn),
      m_stateAtRegistration(signIn.state()), m_action(std::move(action))
{}

void WindowUndoCommand::undo()
{
    if (m_signIn && m_signIn->state() == m_stateAtRegistration && m_record->isInContext())
        m_action();
    // The stack drops an obsolete step once undone, so it can never be redone.
    setObsolete(true);
}

void WindowUndoCommand::redo()
{
    // The action itself made the change before the step was pushed.
}
