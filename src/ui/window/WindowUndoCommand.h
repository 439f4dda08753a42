#pragma once

#include "sync/account/GoogleSignInService.h"

#include <QPointer>
#include <QUndoCommand>

#include <functional>
#include <memory>

class Record;

// One undo step of the main window. It is pushed after its change was made,
// so pushing it applies nothing. Undoing runs the action only while the
// sign-in state still equals the one at registration (another account's
// cache must not be changed by this account's step) and while the record is
// still held by its context (a record that sync or an account switch took
// out of the store would otherwise queue a write for a task or event that is
// gone). Either way the step then leaves the stack: it has no redo.
class WindowUndoCommand final : public QUndoCommand
{
public:
    using Action = std::function<void()>;

    WindowUndoCommand(const QString &actionName, std::shared_ptr<const Record> record,
                      GoogleSignInService &signIn, Action action);

    void undo() override;
    void redo() override;

private:
    std::shared_ptr<const Record> m_record;
    QPointer<GoogleSignInService> m_signIn;
    GoogleSignInService::State m_stateAtRegistration;
    Action m_action;
};
