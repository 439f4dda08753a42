#pragma once

#include "CalendarRequests.h"

#include <QObject>
#include <QSet>
#include <QString>

// What the window's parts share about what the screens show: the items a
// delete hides until the queue confirms it, the calendar's redraw counter
// and what the calendar's openers asked for. The parts that change it and
// the screens that read it are given this, not the window.
class WindowState : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Remote IDs of tasks deleted here, left out until the queue confirms.
    const QSet<QString> &locallyHiddenTaskIDs() const { return m_locallyHiddenTaskIDs; }
    void setLocallyHiddenTaskIDs(const QSet<QString> &ids) { m_locallyHiddenTaskIDs = ids; }
    // Remote keys of events deleted here, left out until the queue confirms.
    const QSet<QString> &locallyHiddenEventKeys() const { return m_locallyHiddenEventKeys; }
    void setLocallyHiddenEventKeys(const QSet<QString> &keys);
    // Raised after each change the window's actions make; the calendar
    // screen redraws on it.
    int calendarDataRevision() const { return m_calendarDataRevision; }
    void bumpCalendarDataRevision();

    const CalendarRequests &calendarRequests() const { return m_calendarRequests; }
    CalendarRequests &calendarRequests() { return m_calendarRequests; }

Q_SIGNALS:
    void calendarDataRevisionChanged();
    void locallyHiddenEventKeysChanged();

private:
    QSet<QString> m_locallyHiddenTaskIDs;
    QSet<QString> m_locallyHiddenEventKeys;
    int m_calendarDataRevision = 0;
    CalendarRequests m_calendarRequests;
};
