/*
 * Signals changed event keys only when the set differs, but announces the revision on every bump.
 */
#include "WindowState.h"

void WindowState::setLocallyHiddenEventKeys(const QSet<QString> &keys)
{
    if (m_locallyHiddenEventKeys == keys)
        return;
    m_locallyHiddenEventKeys = keys;
    Q_EMIT locallyHiddenEventKeysChanged();
}

void WindowState::bumpCalendarDataRevision()
{
    ++m_calendarDataRevision;
    Q_EMIT calendarDataRevisionChanged();
}
