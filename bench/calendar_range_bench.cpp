// Measures the calendar range index over a busy account: 50,000 events over
// two years in 3 calendars (some of them all-day, multi-day or months long)
// and 10,000 tasks. Prints "name: value unit" lines; each query figure is the
// median over many weeks or months.

#include "BenchSupport.h"
#include "BusyCalendar.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/DayKey.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace BusyCalendar;

constexpr int queryCount = 200;

// The week or month grid of the n-th query, spread over the two years.
struct Range
{
    QDateTime start;
    QDateTime end;
    QString startKey;
    QString endKey;
};

Range rangeOf(int n, int days)
{
    const QDate first = firstDay.addDays(7 * ((n * 37) % 100));
    const QDate end = first.addDays(days);
    return {QDateTime(first, QTime(0, 0), Qt::UTC), QDateTime(end, QTime(0, 0), Qt::UTC),
            dayKey(first), dayKey(end)};
}

// The events of one range as the reload reads them: timed, then all-day.
qsizetype eventsOf(CalendarRangeIndex &index, const Range &range)
{
    return index.timedEvents(range.start, range.end).size() +
           index.allDayEvents(range.startKey, range.endKey).size();
}

// The same through a plain fetch of the context, for comparison.
qsizetype fetchedEventsOf(const ModelContext &context, const Range &range)
{
    FetchDescriptor<CalendarEventRecord> timed;
    timed.predicate = [&](const CalendarEventRecord &event) {
        return !event.isDeleted() && !event.localDeletedAt() && !event.isAllDay() &&
               event.startAt().value_or(range.end) < range.end &&
               event.endAt().value_or(range.start) > range.start;
    };
    FetchDescriptor<CalendarEventRecord> allDay;
    allDay.predicate = [&](const CalendarEventRecord &event) {
        return !event.isDeleted() && !event.localDeletedAt() && event.isAllDay() &&
               event.startDateKey().value_or(QString()) < range.endKey &&
               event.endDateKey().value_or(QString()) > range.startKey;
    };
    return context.fetch(timed).size() + context.fetch(allDay).size();
}

double medianOf(const std::function<void(int)> &query)
{
    QList<double> times;
    for (int n = 0; n < queryCount; ++n)
        times.append(millisecondsOf([&] { query(n); }));
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.sqlite"));
    BusyCalendar::fill(*ModelContext::openFile(path));
    auto context = ModelContext::openFile(path);

    std::unique_ptr<CalendarRangeIndex> index;
    print("index_build_ms",
          millisecondsOf([&] { index = std::make_unique<CalendarRangeIndex>(*context); }), "ms");
    print("index_rebuild_ms",
          millisecondsOf([&] { index = std::make_unique<CalendarRangeIndex>(*context); }), "ms");

    qsizetype weekEvents = 0;
    print("index_week_fetch_ms",
          medianOf([&](int n) { weekEvents += eventsOf(*index, rangeOf(n, 7)); }), "ms");
    print("index_week_tasks_ms", medianOf([&](int n) {
              const Range range = rangeOf(n, 7);
              index->tasksDue(range.startKey, range.endKey);
          }),
          "ms");
    print("index_month_grid_fetch_ms", medianOf([&](int n) { eventsOf(*index, rangeOf(n, 42)); }),
          "ms");
    print("plain_week_fetch_ms", medianOf([&](int n) { fetchedEventsOf(*context, rangeOf(n, 7)); }),
          "ms");

    // One event moved to another day before each query: the index refiles it first.
    const auto events = context->fetch<CalendarEventRecord>();
    print("index_week_fetch_after_an_edit_ms", medianOf([&](int n) {
              const auto &event = events.at((n * 7919) % events.size());
              if (event->startAt() && event->endAt()) {
                  event->setStartAt(event->startAt()->addDays(1));
                  event->setEndAt(event->endAt()->addDays(1));
              }
              eventsOf(*index, rangeOf(n, 7));
          }),
          "ms");

    std::fprintf(stderr, "(%.1f events in a week on average)\n", double(weekEvents) / queryCount);
    return 0;
}
