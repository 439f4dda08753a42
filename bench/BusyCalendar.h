#pragma once

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/DayKey.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTimeZone>

#include <memory>

// A busy account for the calendar benchmarks: 50,000 events over two years in
// 3 calendars (some of them all-day, multi-day or months long) and 10,000
// tasks, always the same for the same seed.
namespace BusyCalendar {

constexpr int eventCount = 50'000;
constexpr int taskCount = 10'000;
constexpr int dayCount = 730;

inline const QDate firstDay(2025, 1, 1);
inline const QStringList calendars{QStringLiteral("work@example.com"),
                                   QStringLiteral("家族@group.example"),
                                   QStringLiteral("holidays@group.example")};

inline std::shared_ptr<CalendarEventRecord> makeEvent(int i, QRandomGenerator &random)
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
    auto event = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id,
        QStringLiteral("予定 %1").arg(i), start, end, startKey, endKey, !start, kind == 50,
        std::nullopt, QStringLiteral("2025-01-01T00:00:00.000Z"), std::nullopt);
    // Synced as single events, so that the window lets the user move them.
    event->setRecurrenceSynced(true);
    return event;
}

// The account's calendars, shown and writable, so that every seeded event is
// on screen and may be moved: the three above, then others up to `count`,
// each titled `titlePrefix` and its ID. Saves them.
inline void addCalendars(ModelContext &context, qsizetype count = calendars.size(),
                         const QString &titlePrefix = {})
{
    QStringList ids = calendars;
    for (qsizetype index = ids.size(); index < count; ++index)
        ids.append(QStringLiteral("team%1@group.example").arg(index));
    for (const QString &id : ids)
        context.insert(std::make_shared<CalendarRecord>(
            id, titlePrefix + id, QStringLiteral("#3F7FBF"), id == ids.first(), true,
            QStringLiteral("owner"), false, true, std::nullopt, std::nullopt));
    context.save();
}

// Adds the account to `context` and saves it.
inline void fill(ModelContext &context)
{
    QRandomGenerator random(7);
    for (int i = 0; i < eventCount; ++i)
        context.insert(makeEvent(i, random));
    for (int i = 0; i < taskCount; ++i) {
        std::optional<QString> due;
        if (random.bounded(100) < 80)
            due = dayKey(firstDay.addDays(random.bounded(dayCount)));
        context.insert(std::make_shared<TaskRecord>(
            QStringLiteral("task%1").arg(i), QStringLiteral("list%1").arg(i % 5),
            QStringLiteral("タスク %1").arg(i), std::nullopt, TaskRecord::statusNeedsAction, due,
            QStringLiteral("2025-01-01T00:00:00.000Z"), false, std::nullopt, std::nullopt));
    }
    context.save();
}

// A week far busier than any real one, Monday to Sunday: 500 timed events
// piled over each working day and 50 all-day events of one to three days.
inline const QDate crowdedWeekStart(2025, 6, 2);
constexpr int crowdedTimedCount = 500;
constexpr int crowdedAllDayCount = 50;

inline void addCrowdedWeek(ModelContext &context)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString calendar = calendars.first();
    const auto add = [&](const QString &id, const QString &title, std::optional<QDateTime> start,
                         std::optional<QDateTime> end, std::optional<QString> startKey,
                         std::optional<QString> endKey) {
        auto event = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, title, start, end,
            startKey, endKey, !start, false, std::nullopt,
            QStringLiteral("2025-01-01T00:00:00.000Z"), std::nullopt);
        event->setRecurrenceSynced(true);
        context.insert(event);
    };
    for (int i = 0; i < crowdedTimedCount; ++i) {
        const QDate day = crowdedWeekStart.addDays(i % 7);
        const QDateTime start(day, QTime(8 + (i / 7) % 10, 15 * (i % 4)), zone);
        add(QStringLiteral("crowded%1").arg(i), QStringLiteral("打ち合わせ %1").arg(i), start,
            start.addSecs(60 * (30 + 15 * (i % 8))), std::nullopt, std::nullopt);
    }
    for (int i = 0; i < crowdedAllDayCount; ++i) {
        const QDate day = crowdedWeekStart.addDays(i % 7);
        add(QStringLiteral("crowdedAllDay%1").arg(i), QStringLiteral("終日 %1").arg(i),
            std::nullopt, std::nullopt, dayKey(day), dayKey(day.addDays(1 + i % 3)));
    }
    context.save();
}

} // namespace BusyCalendar
