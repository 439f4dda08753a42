#pragma once

#include "sync/account/GoogleSignInService.h"
#include "sync/taskqueue/RefusableUndoCommand.h"

#include <QPointer>

#include <functional>
#include <memory>

class ModelContext;
class Record;

// One undo step of the main window. It is pushed after its change was made,
// so pushing it applies nothing. Undo takes the change back and redo makes it
// again, each through the same mutation queues as the change itself. Either
// runs only while the sign-in state still equals the one at registration
// (another account's cache must not be changed by this account's step) and
// while the record is still held by its context (a record that sync or an
// account switch took out of the store would otherwise queue a write for a
// task or event that is gone).
//
// Each action returns the record the other one acts on next: the same one,
// or the one it made in its place (a deleted task made again on Google is a
// new task). An action that returns none, or a guard that fails, ends the
// step: the stack drops it, since nothing was done that could be reversed.
// An action the store refused (a save of `context` failed while it ran)
// stays on the stack, to be run again: each action writes its whole side.
class WindowUndoCommand final : public RefusableUndoCommand
{
public:
    template<typename R>
    using StepAction = std::function<std::shared_ptr<R>(const std::shared_ptr<R> &)>;
    using Action = StepAction<Record>;

    // An action on a task or an event, as the command holds it.
    template<typename R> static Action on(StepAction<R> action)
    {
        return [action = std::move(action)](const std::shared_ptr<Record> &record) {
            return std::shared_ptr<Record>(action(std::static_pointer_cast<R>(record)));
        };
    }

    // `afterRun` follows every undo or redo that ran its action.
    WindowUndoCommand(const QString &actionName, std::shared_ptr<Record> record,
                      GoogleSignInService &signIn, const ModelContext &context, Action undo,
                      Action redo, std::function<void()> afterRun);

private:
    Run runUndo() override;
    Run runRedo() override;
    Run run(const Action &action);

    std::shared_ptr<Record> m_record;
    QPointer<GoogleSignInService> m_signIn;
    GoogleSignInService::State m_stateAtRegistration;
    const ModelContext &m_context;
    Action m_undo;
    Action m_redo;
    std::function<void()> m_afterRun;
    bool m_tookRecordOut = false;
};
