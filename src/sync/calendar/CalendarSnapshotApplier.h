#pragma once

#include "sync/calendar/CalendarEventSnapshot.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

class CalendarEventRecord;
class CalendarRecord;
class Clock;
class ModelContext;
class PendingCalendarMutation;

// Writes one calendar's fetched events into the cache, without saving and
// without suspending.
//
// Unsent local edits win: the whole calendar is left alone while a "create"
// or a "seriesSplit" on it, or a "move" from or to it, is pending; an event
// named by a pending row of the calendar, or changed here at or after
// `fetchedAt`, keeps its cached state, and the calendar then keeps the sync
// token it had, so that Google's version of that event comes with a later
// pull once nothing of the user's holds it. Google's cancellations mark records
// deleted, and such a record is never revived. A full reload removes what
// Google no longer lists unless it is protected, deleted or changed here.
// "local-" placeholders that no pending row names are removed.
//
// Every read of the cache comes before the first write. A failed read raises
// StoreError having written nothing, so that an unreadable queue or cache is
// never taken for an empty one.
class CalendarSnapshotApplier
{
public:
    using EventColors = QMap<QString, QString>;

    CalendarSnapshotApplier(ModelContext &context, const Clock &clock);
    ~CalendarSnapshotApplier();

    struct Outcome
    {
        // A record was inserted, deleted or written.
        bool changed = false;
        // A pending operation kept the whole calendar from being written, so
        // its pull must not count as done.
        bool held = false;
    };
    Outcome apply(const CalendarEventSnapshot &snapshot, const EventColors &eventColors);

    // A pending "move" from or to the snapshot's calendar.
    static bool moveTouchesCalendar(const PendingCalendarMutation &row,
                                    const CalendarEventSnapshot &snapshot);
    // A cached record that a full reload removes: on the calendar, absent from
    // the snapshot, not protected, not deleted here, not changed since the fetch began.
    static bool isStaleOnReset(const CalendarEventRecord &record,
                               const CalendarEventSnapshot &snapshot,
                               const QSet<QString> &snapshotKeys,
                               const QSet<QString> &protectedKeys);
    // The colour stored for `colorID`, or none.
    static std::optional<QString> paletteHex(const std::optional<QString> &colorID,
                                             const EventColors &eventColors);

private:
    using EventRow = std::shared_ptr<CalendarEventRecord>;

    bool isBlocked(const QList<std::shared_ptr<PendingCalendarMutation>> &rows);
    QList<EventRow> removeStaleOnReset(const QList<EventRow> &cached);
    QList<EventRow> removePlaceholders(const QList<EventRow> &cached);
    void applyEvent(const RemoteCalendarEvent &event);
    void markCancelled(CalendarEventRecord &record);
    void insertEvent(const RemoteCalendarEvent &event);
    void updateEvent(CalendarEventRecord &record, const RemoteCalendarEvent &event);
    void removeReplacedMasters(const QList<EventRow> &cached);
    void updateCalendar(CalendarRecord &calendar);

    template<typename Value, typename Getter, typename Setter>
    void write(CalendarEventRecord &row, Getter getter, Setter setter, const Value &value)
    {
        if ((row.*getter)() == value)
            return;
        (row.*setter)(value);
        m_changed = true;
    }

    ModelContext &m_context;
    const Clock &m_clock;
    const CalendarEventSnapshot *m_snapshot = nullptr;
    EventColors m_eventColors;
    std::optional<QString> m_calendarColor;
    QSet<QString> m_protectedKeys;
    QHash<QString, EventRow> m_index;
    bool m_changed = false;
    // An event of the snapshot was left as cached: the calendar keeps its
    // sync token, so that the next pull lists that event again.
    bool m_keptAnEvent = false;
};
