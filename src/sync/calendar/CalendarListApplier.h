#pragma once

#include "sync/calendar/RemoteCalendar.h"

#include <QList>

class ModelContext;

// Writes a fetched calendar list into the cached calendars, without saving and
// without suspending: new calendars get a row (visible when primary), listed
// ones get their title, colour, primary flag and role, a calendar that left the
// list is hidden and stops being the default write target (its row and events
// stay), and the first listing into an empty cache chooses the default write
// target. A row whose visibility was set once keeps the user's choice.
//
// A calendar that comes back to the list gets back the tick and the default
// write target that leaving it took away: one odd answer must not untick
// calendars for good, as an unticked calendar that is not the write target is
// never synced. The write target comes back only while no other calendar has
// it and the calendar can still be written.
//
// The cached calendars are read before anything is written; when they cannot
// be read it raises StoreError having written nothing, so that a failed read
// never passes for an empty cache (which would duplicate every calendar).
class CalendarListApplier
{
public:
    // True when a row was inserted or any property written.
    static bool apply(const QList<RemoteCalendar> &calendars, ModelContext &context);
};
