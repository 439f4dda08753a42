#pragma once

#include <QDate>
#include <QString>

class CalendarEventRecord;

// What assistive technology reads for an event shown on one day, so that the
// same title on several days or times can be told apart. Days and times are
// those of the system zone.
namespace SpokenEventFacts {

// "3月9日 月曜日"
QString dayText(QDate day);

// "10:00〜11:00", "10:00" without an end, or "終日"; with "、2日目/3日" on a
// day of an event that spans several.
QString timeText(const CalendarEventRecord &event, QDate day);

// "朝会、3月9日 月曜日、10:00〜11:00", with "、読み取り専用" for an event the
// user may not change.
QString name(const CalendarEventRecord &event, QDate day, bool isEditable);

// A task's title as it is read: "無題のタスク" for an empty one, which tells
// the listener what the unnamed item is.
QString taskTitle(const QString &title);

// "買い物、3月9日 月曜日、未完了": a task on the day it stands in, its title
// as taskTitle reads it.
QString taskName(const QString &title, QDate day, bool isCompleted);

// "買い物を完了にする": what the task's completion mark does, to which task.
QString taskMarkName(const QString &title, bool isCompleted);
// What a reader is told once that mark was pressed and the task is now
// `isCompleted`, or open again.
QString taskToggled(const QString &title, bool isCompleted);

// "ジム、3月9日 月曜日、繰り返しプレビュー、Googleには未作成".
QString previewName(const QString &title, QDate day);

// "ほか 6 件、3月9日 月曜日": a day's count of the items it has no room for.
QString overflowName(const QString &countText, QDate day);

} // namespace SpokenEventFacts
