#include "WindowUndoCommand.h"

#include "model/Record.h"

WindowUndoCommand::WindowUndoCommand(const QString &actionName, std::shared_ptr<Record> record,
                                     GoogleSignInService &signIn, const ModelContext &context,
                                     Action undo, Action redo, std::function<void()> afterRun)
    : RefusableUndoCommand(actionName), m_record(std::move(record)), m_signIn(&signIn),
      m_stateAtRegistration(signIn.state()), m_context(context), m_undo(std::move(undo)),
      m_redo(std::move(redo)), m_afterRun(std::move(afterRun))
{}

RefusableUndoCommand::Run WindowUndoCommand::runUndo()
{
    return run(m_undo);
}

RefusableUndoCommand::Run WindowUndoCommand::runRedo()
{
    return run(m_redo);
}

RefusableUndoCommand::Run WindowUndoCommand::run(const Action &action)
{
    // A record this step took out itself (a create withdrawn before it was
    // sent) is out by design: the other action makes it anew.
    const bool isHeld = m_record->isInContext() || m_tookRecordOut;
    std::shared_ptr<Record> next;
    Run outcome = Run::done;
    if (m_signIn && m_signIn->state() == m_stateAtRegistration && isHeld) {
        outcome = refusedIfSaveFails(m_context, [&] { next = action(m_record); });
        m_afterRun();
    }
    // The store took back what it could not record, and the step stays to
    // be run again: each action writes its side whole, whatever of it an
    // earlier save kept. A record made anew was stored, though: running
    // again would make a second one.
    const bool madeAnew = next && next != m_record;
    if (outcome == Run::refused && !madeAnew)
        return outcome;
    if (!next) {
        // The stack drops an obsolete step, so it is neither undone nor
        // redone again.
        setObsolete(true);
        return Run::done;
    }
    m_tookRecordOut = !next->isInContext();
    m_record = std::move(next);
    return Run::done;
}
