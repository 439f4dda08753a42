#pragma once

#include "sync/account/GoogleSignInService.h"

#include <QPointer>

// The sign-in state an operation began under. After every wait the operation
// checks it before anything else: another account, a sign-out or a sign-in
// under way means that what follows could reach the wrong account's data.
// Two states are the same when they are the same case with the same text.
class AccountStateGuard
{
public:
    explicit AccountStateGuard(const GoogleSignInService &signIn);

    const GoogleSignInService::State &capturedState() const { return m_captured; }
    // Whether the service still exists and its state equals the captured one.
    bool stillMatches() const;
    // Throws TaskListManagementError accountChanged unless stillMatches().
    void check() const;

private:
    QPointer<const GoogleSignInService> m_signIn;
    GoogleSignInService::State m_captured;
};
