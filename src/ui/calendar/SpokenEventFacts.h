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

} // namespace SpokenEventFacts
