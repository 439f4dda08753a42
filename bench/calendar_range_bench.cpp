// Measures the calendar range index over a busy account: 50,000 events over
// two years in 3 calendars (some of them all-day, multi-day or months long)
// and 10,000 tasks. Prints "name: value unit" lines; each query figure is the
// median over many weeks or months.

#include "BenchSupport.h"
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

constexpr int eventCount = 50'000;
constexpr int taskCount = 10'000;
constexpr int dayCount = 730;
constexpr int queryCount = 200;

const QDate firstDay(2025, 1, 1);
const QStringList calendars{QStringLiteral("work@example.com"),
                            QStringLiteral("家族@group.example"),
                            QStringLiteral("holidays@group.example")};

std::shared_ptr<CalendarEventRecord> makeEvent(int i, QRandomGenerator &random)
{
    const QString calendar = calendars.at(i % calendars.size());
    const QString id = QStringLiteral("event%1").arg(i);
    const QDate day = firstDay.addDays(random.bounded(dayCount));
    const int kind = random.bounded(100);
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<QString> startKey;
    std::optional<QString> endKey;
    if (kind < 88) {
        start = QDateTime(day, QTime(7 + random.bounded(12), 15 * random.bounded(4)), Qt::UTC);
        end = start->addSecs(60 * 30 * (1 + random.bounded(6)));
        if (kind < 4)
            end = start->addDays(1 + random.bounded(6));
    } else {
        startKey = dayKey(day);
        int length = random.bounded(100) < 80 ? 1 : 2 + random.bounded(13);
        if (kind == 99)
            length = 60 + random.bounded(300);
        endKey = dayKey(day.addDays(length));
    }
    return std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id,
        QStringLiteral("予定 %1").arg(i), start, end, startKey, endKey, !start, kind == 50,
        std::nullopt, QStringLiteral("2025-01-01T00:00:00.000Z"), std::nullopt);
}

void fillStore(const QString &path)
{
    QRandomGenerator random(7);
    auto context = ModelContext::openFile(path);
    for (int i = 0; i < eventCount; ++i)
        context->insert(makeEvent(i, random));
    for (int i = 0; i < taskCount; ++i) {
        std::optional<QString> due;
        if (random.bounded(100) < 80)
            due = dayKey(firstDay.addDays(random.bounded(dayCount)));
        context->insert(std::make_shared<TaskRecord>(
            QStringLiteral("task%1").arg(i), QStringLiteral("list%1").arg(i % 5),
            QStringLiteral("タスク %1").arg(i), std::nullopt, TaskRecord::statusNeedsAction, due,
            QStringLiteral("2025-01-01T00:00:00.000Z"), false, std::nullopt, std::nullopt));
    }
    context->save();
}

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
    fillStore(path);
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
