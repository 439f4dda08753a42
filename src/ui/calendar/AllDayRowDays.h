#pragma once

#include <QList>
#include <QString>

#include <memory>

class CalendarEventRecord;
class TaskRecord;

// Which of the shown records stand in one day column of the week's all-day
// row. Both keep the order of the list they are given.
namespace AllDayRowDays {

// The tasks whose due day key equals `dayKey` as text; a task without a due
// day stands on no day.
QList<std::shared_ptr<TaskRecord>> tasksDue(const QList<std::shared_ptr<TaskRecord>> &tasks,
                                            const QString &dayKey);

// The all-day events whose keys hold `dayKey`: start <= day < end as texts,
// the end key being the day after the event's last day. A missing end key
// counts as the start key, so such an event stands on no day; a missing start
// key, too. Timed events belong to the hour grid and never stand here.
QList<std::shared_ptr<CalendarEventRecord>>
allDayEventsOn(const QList<std::shared_ptr<CalendarEventRecord>> &events, const QString &dayKey);

} // namespace AllDayRowDays
