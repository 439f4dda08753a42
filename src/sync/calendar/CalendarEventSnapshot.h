#pragma once

#include "sync/calendar/RemoteCalendarEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What one calendar's event fetch brought back: the items of every page in
// Google's order (cancelled ones included), the last page's sync token, and
// whether it is a full reload that replaces the cached events. `fetchedAt` is
// taken just before the first request of the fetch, so that a local edit at or
// after it wins over the fetched state.
struct CalendarEventSnapshot
{
    QString calendarID;
    QList<RemoteCalendarEvent> events;
    std::optional<QString> nextSyncToken;
    bool resetCache = false;
    QDateTime fetchedAt;
};
