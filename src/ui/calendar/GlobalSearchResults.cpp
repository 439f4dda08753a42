#include "ui/calendar/GlobalSearchResults.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/StoreError.h"
#include "model/TaskRecord.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/RecordOrdering.h"

#include <algorithm>
#include <limits>
#include <vector>

GlobalSearchResults GlobalSearchResults::evaluate(const ModelContext &context,
                                                  const Criteria &criteria)
{
    GlobalSearchResults results;
    if (isBlank(criteria.query))
        return results;
    try {
        if (criteria.scope != GlobalSearchScope::tasks)
            results.events = eventResults(context, criteria, results.hasMoreEvents);
        if (criteria.scope != GlobalSearchScope::events)
            results.tasks = taskResults(context, criteria, results.hasMoreTasks);
    } catch (const StoreError &) {
        // The search only reads; an unreadable cache shows as no results.
        return {};
    }
    return results;
}

bool GlobalSearchResults::isBlank(const QString &query)
{
    return query.trimmed().isEmpty();
}

bool GlobalSearchResults::matches(const QString &text, const QString &query)
{
    return text.contains(query, Qt::CaseInsensitive);
}

std::optional<QDateTime> GlobalSearchResults::resultDate(const CalendarEventRecord &event)
{
    if (event.startAt())
        return event.startAt();
    return GridHelpers::dateForDayKey(event.startDateKey());
}

std::optional<QDateTime> GlobalSearchResults::resultDate(const TaskRecord &task)
{
    return GridHelpers::dateForDayKey(task.dueDateKey());
}

QList<GlobalSearchResults::EventPointer>
GlobalSearchResults::eventResults(const ModelContext &context, const Criteria &criteria,
                                  bool &hasMore)
{
    FetchDescriptor<CalendarEventRecord> descriptor;
    descriptor.predicate = [&criteria](const CalendarEventRecord &event) {
        return !event.isDeleted() && !event.localDeletedAt() &&
               criteria.visibleCalendarIDs.contains(event.calendarID()) &&
               matches(event.title(), criteria.query);
    };
    const QList<EventPointer> found = context.fetch(descriptor);

    // Only the first `limit` are kept, so a partial sort on (date, position
    // in the cache) gives what a stable sort of every match would.
    struct Keyed
    {
        qint64 date;
        qsizetype position;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto date = resultDate(*found[i]);
        keyed.push_back({date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(), i});
    }
    const auto kept = std::min(keyed.size(), std::size_t(limit));
    hasMore = keyed.size() > kept;
    std::partial_sort(keyed.begin(), keyed.begin() + std::ptrdiff_t(kept), keyed.end(),
                      [](const Keyed &a, const Keyed &b) {
                          return a.date != b.date ? a.date < b.date : a.position < b.position;
                      });
    QList<EventPointer> events;
    events.reserve(qsizetype(kept));
    for (std::size_t i = 0; i < kept; ++i)
        events.append(found[keyed[i].position]);
    return events;
}

QList<GlobalSearchResults::TaskPointer>
GlobalSearchResults::taskResults(const ModelContext &context, const Criteria &criteria,
                                 bool &hasMore)
{
    FetchDescriptor<TaskRecord> descriptor;
    descriptor.predicate = [&criteria](const TaskRecord &task) {
        return !task.isDeleted() && !task.localDeletedAt() &&
               criteria.visibleTaskListIDs.contains(task.taskListID()) &&
               (matches(task.title(), criteria.query) ||
                (task.notes() && matches(*task.notes(), criteria.query)));
    };
    QList<TaskPointer> tasks = context.fetch(descriptor);
    RecordOrdering::sortTasksByDueDateKey(tasks);
    hasMore = tasks.size() > limit;
    if (hasMore)
        tasks.resize(limit);
    return tasks;
}
