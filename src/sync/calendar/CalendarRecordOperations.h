#pragma once

#include "model/EventCreationTimeZones.h"
#include "sync/calendar/RemoteCalendarEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CalendarEventRecord;
class ModelContext;
class PendingCalendarMutation;
class Settings;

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
    // Marks the record as cancelled on Google, as a sync that reads it so
    // does; returns whether anything changed.
    static bool markCancelledOnGoogle(CalendarEventRecord &record);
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
    // it, a move, access review, refused write or time-zone change of its key, or a series
    // operation on its calendar naming it or its series. Creates, updates,
    // deletes, restores and archived splits never match here.
    static bool mutationMatchesEvent(const PendingCalendarMutation &row,
                                     const CalendarEventRecord &record);
    // Whether any pending row concerns the record; true when the rows cannot be read.
    static bool hasPendingMutation(const CalendarEventRecord &record, const ModelContext &context);

    // The event's recorded "timeZoneChange" row, the first in fetch order, or
    // null. Raises the store's error when the rows cannot be read.
    static std::shared_ptr<PendingCalendarMutation>
    pendingTimeZoneChange(const CalendarEventRecord &record, const ModelContext &context);
    // Whether a pending row is unsent work on either calendar of a move of
    // `record` to `destinationID`: by its calendar or by the destination of
    // a recorded move. An archived split never counts.
    static bool pendingMutationTouchesCalendars(const PendingCalendarMutation &row,
                                                const CalendarEventRecord &record,
                                                const QString &destinationID);
    // Carries Google's confirmed copy of a moved event into the cache: the
    // same record takes the destination key and Google's fields, a copy that
    // sync brought in under that key is deleted, the old key is held by a
    // deleted placeholder and the move `row` is deleted, all in one save. On
    // any failure exactly these changes are taken back, so the store keeps the
    // row with its stored answer and the next check can apply it again. Raises
    // CalendarEventMoveError (outcomeUnknown) when `event` is not the moved
    // event the row describes, and the store's errors.
    static void applyConfirmedMove(const std::shared_ptr<PendingCalendarMutation> &row,
                                   const std::shared_ptr<CalendarEventRecord> &record,
                                   const RemoteCalendarEvent &event, ModelContext &context,
                                   const Settings &settings, const QDateTime &now);

    // After Google accepted the create `row`: the record under the row's
    // local key takes Google's key, ID and `updated` stamp, and every other
    // row of the event is re-pointed. `known`, a copy that synchronisation
    // brought in under Google's key while the local record still exists, is
    // deleted and saved at once; only that save's failure is raised. The rest
    // is left for the caller's save.
    static void adoptRemoteIdentity(const PendingCalendarMutation &row, const QString &eventID,
                                    const std::optional<QString> &updated,
                                    const std::shared_ptr<CalendarEventRecord> &known,
                                    ModelContext &context, const QDateTime &now);
    // Whether a cached Google event shows exactly what the create `row`
    // carries; anything unreadable on the row's side is a mismatch.
    static bool recordMatchesPendingMutation(const CalendarEventRecord &record,
                                             const PendingCalendarMutation &row,
                                             const std::optional<EventCreationTimeZones> &zones);
};
