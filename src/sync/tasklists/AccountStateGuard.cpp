/*
 * Copies the sign-in state at construction and compares it with the live one on request; a
 * destroyed service counts as a mismatch.
 */
#include "sync/tasklists/AccountStateGuard.h"

#include "sync/tasks/TaskListManagementError.h"

AccountStateGuard::AccountStateGuard(const GoogleSignInService &signIn)
    : m_signIn(&signIn), m_captured(signIn.state())
{}

bool AccountStateGuard::stillMatches() const
{
    return m_signIn && m_signIn->state() == m_captured;
}

void AccountStateGuard::check() const
{
    if (!stillMatches())
        throw TaskListManagementError(TaskListManagementError::Case::accountChanged);
}
