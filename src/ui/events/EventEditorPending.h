#pragma once

#include <QList>

#include <memory>

class CalendarEventRecord;
class PendingCalendarMutation;

// The recorded operations that hold an existing event's editing back, read
// from every pending calendar row in fetch order. Each test is false without
// an event.
class EventEditorPending
{
public:
    using Rows = QList<std::shared_ptr<PendingCalendarMutation>>;

    EventEditorPending(std::shared_ptr<CalendarEventRecord> event, Rows rows);

    // A visibility change that failed and waits for the user.
    bool hasPendingAccessReview() const;
    // A write that Google refused for good and that waits for the user.
    bool hasRefusedWrite() const;
    // Either of the two: the event's unsent edits wait for the user's discard.
    bool hasStoppedEdits() const { return hasPendingAccessReview() || hasRefusedWrite(); }
    bool hasPendingTimeZoneChange() const;
    bool hasPendingMove() const;
    // A split that cuts the event's series (or cannot be read), else a
    // whole-series delete, update or trim of it.
    bool hasPendingSeriesOperation() const;

    // A whole-series delete, update or trim on the event's calendar naming
    // its series (its series ID, else its own ID).
    static bool pendingSeriesOperationMatches(const PendingCalendarMutation &row,
                                              const CalendarEventRecord &event);

private:
    bool hasKeyedRow(const QString &kind) const;

    std::shared_ptr<CalendarEventRecord> m_event;
    Rows m_rows;
};
