// Measures the local store at the size of a heavy account: 20 calendars,
// 50,000 events, 10,000 tasks and 1,000 pending rows of each pending model.
// Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int calendarCount = 20;
constexpr int eventCount = 50'000;
constexpr int taskListCount = 10;
constexpr int taskCount = 10'000;
constexpr int pendingCount = 1'000;

const QDateTime firstEventStart = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

QString calendarID(int i)
{
    return QStringLiteral("calendar-%1@group.example").arg(i);
}

void fillStore(const QString &path)
{
    auto context = ModelContext::openFile(path);
    for (int i = 0; i < calendarCount; ++i) {
        context->insert(std::make_shared<CalendarRecord>(
            calendarID(i), QStringLiteral("カレンダー %1").arg(i), QStringLiteral("#4285F4"),
            i == 0, true, QStringLiteral("owner"), i == 0, true, std::nullopt, std::nullopt));
    }
    for (int i = 0; i < eventCount; ++i) {
        const QString calendar = calendarID(i % calendarCount);
        const QString eventID = QStringLiteral("event%1").arg(i);
        // Spread the events over a year, several a day, an hour long.
        const QDateTime start = firstEventStart.addSecs(qint64(i) * 631);
        context->insert(std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendar, eventID), calendar, eventID,
            QStringLiteral("予定 %1").arg(i), start, start.addSecs(3600), std::nullopt,
            std::nullopt, false, false, std::nullopt, QStringLiteral("2026-01-01T00:00:00.000Z"),
            std::nullopt));
    }
    for (int i = 0; i < taskListCount; ++i) {
        context->insert(std::make_shared<TaskListRecord>(QStringLiteral("list%1").arg(i),
                                                         QStringLiteral("リスト %1").arg(i), true,
                                                         std::nullopt, std::nullopt));
    }
    for (int i = 0; i < taskCount; ++i) {
        context->insert(std::make_shared<TaskRecord>(
            QStringLiteral("task%1").arg(i), QStringLiteral("list%1").arg(i % taskListCount),
            QStringLiteral("タスク %1").arg(i), QStringLiteral("メモ"),
            TaskRecord::statusNeedsAction, std::nullopt, QStringLiteral("2026-01-01T00:00:00.000Z"),
            false, std::nullopt, std::nullopt));
    }
    for (int i = 0; i < pendingCount; ++i) {
        context->insert(std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, QStringLiteral("task%1").arg(i),
            QStringLiteral("list%1").arg(i % taskListCount), QStringLiteral("タスク"), std::nullopt,
            std::nullopt, false, std::nullopt, std::nullopt));
        const QDateTime start = firstEventStart.addSecs(qint64(i) * 631);
        context->insert(std::make_shared<PendingCalendarMutation>(
            PendingCalendarKind::update, calendarID(i % calendarCount),
            CalendarEventRecord::remoteKeyFor(calendarID(i % calendarCount),
                                              QStringLiteral("event%1").arg(i)),
            QStringLiteral("event%1").arg(i), QStringLiteral("予定"), start, start.addSecs(3600),
            false, std::nullopt));
    }
    context->save();
}

// Reads every row of every table through SQLite alone, touching each column,
// as the floor an open of the store can be compared with.
void rawSelect(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    qint64 bytes = 0;
    for (const char *table : {CalendarRecord::tableName, CalendarEventRecord::tableName,
                              TaskListRecord::tableName, TaskRecord::tableName,
                              PendingTaskMutation::tableName, PendingCalendarMutation::tableName}) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = QByteArray("SELECT * FROM ") + table;
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                bytes += sqlite3_column_bytes(statement, column);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    check(bytes > 0, "the raw read found nothing");
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.sqlite"));
    fillStore(path);

    const double rawSelectMs = millisecondsOf([&] { rawSelect(path); });
    std::unique_ptr<ModelContext> context;
    const double openMs = millisecondsOf([&] { context = ModelContext::openFile(path); });
    print("open_ms", openMs, "ms");
    print("raw_select_ms", rawSelectMs, "ms");
    // The open's own work beside the floor of reading the same rows.
    print("open_to_raw_select", openMs / rawSelectMs, "x", 2);
    print("rss_mb", residentMegabytes(), "MB");

    QElapsedTimer timer;
    constexpr int lookups = 10'000;
    timer.restart();
    int found = 0;
    for (int i = 0; i < lookups; ++i) {
        const int n = (i * 7919) % eventCount;
        found += bool(context->fetchByKey<CalendarEventRecord>(CalendarEventRecord::remoteKeyFor(
            calendarID(n % calendarCount), QStringLiteral("event%1").arg(n))));
    }
    print("fetch_by_key_us", timer.nsecsElapsed() / 1e3 / lookups, "us");

    const QDateTime weekStart = firstEventStart.addDays(120);
    const QDateTime weekEnd = weekStart.addDays(7);
    FetchDescriptor<CalendarEventRecord> weekOfEvents;
    weekOfEvents.predicate = [&](const CalendarEventRecord &event) {
        return event.startAt() && *event.startAt() < weekEnd && event.endAt() &&
               *event.endAt() > weekStart;
    };
    weekOfEvents.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return *a.startAt() < *b.startAt();
    };
    timer.restart();
    const auto week = context->fetch<CalendarEventRecord>(weekOfEvents);
    print("fetch_week_ms", timer.nsecsElapsed() / 1e6, "ms");

    const auto events = context->fetch<CalendarEventRecord>();
    events.first()->setTitle(QStringLiteral("変更した予定"));
    timer.restart();
    context->save();
    print("save_one_ms", timer.nsecsElapsed() / 1e6, "ms");

    for (const auto &event : events)
        event->setTitle(event->title() + QStringLiteral("*"));
    timer.restart();
    context->save();
    print("save_all_ms", timer.nsecsElapsed() / 1e6, "ms");

    std::fprintf(stderr, "(%d of %d keys found, %lld events in the week)\n", found, lookups,
                 static_cast<long long>(week.size()));
    return 0;
}
