#pragma once

#include "sync/calendar/RemoteCalendarEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class CalendarEventRecord;
class ModelContext;
class PendingCalendarMutation;

// Small operations over cached events and pending calendar rows, shared by the
// snapshot apply, the event operations and the views. They run on the GUI
// thread, never suspend and never save; the caller saves.
class CalendarRecordOperations
{
public:
    // The "yyyy-MM-dd" key of the instant's day in the system time zone.
    static QString dateKey(const QDateTime &instant);

    // The events whose status is not exactly "cancelled", in their order.
    static QList<RemoteCalendarEvent> activeEvents(const QList<RemoteCalendarEvent> &events);
    // Removes every record; `changed` becomes true when there was any.
    static void deleteEventRecords(const QList<std::shared_ptr<CalendarEventRecord>> &records,
                                   ModelContext &context, bool &changed);

    // Each writes its fields from `event` in every case and returns whether the
    // stored value differed (or had not been synced yet).
    // Visibility and transparency, Google's defaults "default" and "opaque" filled in.
    static bool applyAccessSettings(CalendarEventRecord &record, const RemoteCalendarEvent &event);
    // Zones, series ID, recurrence lines, first scheduled start and web link.
    static bool applyRemoteZonesAndRecurrence(CalendarEventRecord &record,
                                              const RemoteCalendarEvent &event);
    // Organizer, guests, meeting and attachments; writes nothing and returns
    // false when they cannot be encoded.
    static bool applyCollaboration(CalendarEventRecord &record, const RemoteCalendarEvent &event);

    // A "seriesSplit" row on the record's calendar that cuts the record's
    // series (by the row's series or the plan's future series). A split whose
    // plan cannot be read concerns every event of its calendar.
    static bool splitConcernsEvent(const PendingCalendarMutation &row,
                                   const CalendarEventRecord &record);
    // Whether the pending row concerns the cached event: a split that concerns
    // it, a move, access review or time-zone change of its key, or a series
    // operation on its calendar naming it or its series. Creates, updates,
    // deletes, restores and archived splits never match here.
    static bool mutationMatchesEvent(const PendingCalendarMutation &row,
                                     const CalendarEventRecord &record);
    // Whether any pending row concerns the record; true when the rows cannot be read.
    static bool hasPendingMutation(const CalendarEventRecord &record, const ModelContext &context);
};
