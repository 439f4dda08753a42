#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class CalendarEventRecord;
class TaskRecord;

// What the day panel lists, as pure functions over the values it holds: the
// overdue tasks, the sections of each mode, their orders and the header
// texts. Nothing here reads a store or a widget.
namespace DayPanelContent {

using TaskPointer = std::shared_ptr<TaskRecord>;
using EventPointer = std::shared_ptr<CalendarEventRecord>;

// 0 shows the panel's day, 1 the open tasks; other values show nothing.
enum PanelMode { dayMode = 0, taskMode = 1 };

inline const QString sortDueAscending = QStringLiteral("dueAscending");
inline const QString sortDueDescending = QStringLiteral("dueDescending");
inline const QString sortTitle = QStringLiteral("title");

struct Inputs
{
    int panelMode = dayMode;
    QDate day;
    // Whether `day` is the current day.
    bool isToday = false;
    // "yyyy-MM-dd" of the current day.
    QString todayKey;
    QList<TaskPointer> allTasks;
    QList<TaskPointer> tasks;
    QList<EventPointer> events;
    bool showOverdueTasks = true;
    QString taskSortMode = sortDueAscending;
    // Whether a completed task still shows as just completed; unset: never.
    std::function<bool(const TaskRecord &)> isShowingCompletionFeedback;
};

enum class SectionKind { overdue, incomplete, events, dayTasks, emptyDay };

struct Section
{
    SectionKind kind = SectionKind::emptyDay;
    QString title;
    QList<TaskPointer> tasks;
    QList<EventPointer> events;

    qsizetype count() const { return kind == SectionKind::events ? events.size() : tasks.size(); }
};

// Whether task a goes before b: settled completed tasks last, then by the
// sort mode (an unknown one sorts by due day ascending), then by title in
// the localized standard order. Equal tasks keep their arrival order under
// a stable sort.
bool taskOrder(const TaskRecord &a, const TaskRecord &b, const QString &sortMode,
               const std::function<bool(const TaskRecord &)> &isShowingCompletionFeedback);
// All-day events first, then by start, an absent start counting as the
// distant past.
bool eventOrder(const CalendarEventRecord &a, const CalendarEventRecord &b);

// The open tasks of allTasks (or those still showing their completion) whose
// due day lies before today, in task order. A task without a due day is never
// overdue.
QList<TaskPointer> overdueTasks(const Inputs &inputs);
// The sections of the current mode, in display order.
QList<Section> sections(const Inputs &inputs);

// "予定2件・未完了タスク1件": the day's events and open tasks.
QString daySummary(const QList<EventPointer> &events, const QList<TaskPointer> &tasks);
// "未完了 5件": every open task, overdue ones included.
QString openTaskCount(const QList<TaskPointer> &allTasks);

// The header's height for a panel this high, and whether it is compact
// (less than 135, a panel lower than 665).
double headerHeight(double panelHeight);
bool isCompactHeader(double panelHeight);

} // namespace DayPanelContent
