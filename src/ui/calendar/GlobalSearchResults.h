#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class CalendarEventRecord;
class ModelContext;
class TaskRecord;

// Which kinds the calendar search looks through, in the order of its picker.
enum class GlobalSearchScope { all = 0, events = 1, tasks = 2 };

// What the calendar search finds in the cache for one query: at most
// `limit` events and `limit` tasks of the shown calendars and lists, never
// a deleted row or one waiting for its deletion to be confirmed, and whether
// more matched than are listed.
//
// The query takes part in the match as typed (a leading space must be
// matched too); only a query of nothing but white space finds nothing.
// Titles match ignoring case; a task's notes match as well, an event's do not.
// Events are ordered by their result date, undated ones last; tasks by due
// key, undated ones last; both keep the cache's order among equals.
struct GlobalSearchResults
{
    using TaskPointer = std::shared_ptr<TaskRecord>;
    using EventPointer = std::shared_ptr<CalendarEventRecord>;

    struct Criteria
    {
        QString query;
        GlobalSearchScope scope = GlobalSearchScope::all;
        QSet<QString> visibleTaskListIDs;
        QSet<QString> visibleCalendarIDs;
    };

    static constexpr qsizetype limit = 100;

    QList<EventPointer> events;
    QList<TaskPointer> tasks;
    bool hasMoreEvents = false;
    bool hasMoreTasks = false;

    bool isEmpty() const { return events.isEmpty() && tasks.isEmpty(); }

    // Reads the cache afresh; a cache that cannot be read finds nothing.
    static GlobalSearchResults evaluate(const ModelContext &context, const Criteria &criteria);

    // Whether the query is empty once white space is trimmed at both ends.
    static bool isBlank(const QString &query);
    // Case-insensitive containment of the query as typed.
    static bool matches(const QString &text, const QString &query);

    // An event's start, else the start of the day its start key names.
    static std::optional<QDateTime> resultDate(const CalendarEventRecord &event);
    // The start of the day the due key names; none when absent or unreadable.
    static std::optional<QDateTime> resultDate(const TaskRecord &task);

private:
    // The first `limit` matches; `hasMore` tells whether others were left out.
    static QList<EventPointer> eventResults(const ModelContext &context, const Criteria &criteria,
                                            bool &hasMore);
    static QList<TaskPointer> taskResults(const ModelContext &context, const Criteria &criteria,
                                          bool &hasMore);
};
