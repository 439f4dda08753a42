#pragma once

#include "model/CalendarSeriesDraft.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

struct EventEditorState;

// The form's date rules. Every day, weekday and text is taken in the form's
// zone (EventEditorState::seriesCalendar).
namespace EventEditorDates {

inline const QString skippedTimeMessage =
    QStringLiteral("選択した日には、この時刻が存在しません。夏時間の切り替えをご確認ください。");

// "M月d日 (水)", or "yyyy年M月d日 水曜日" in the long form.
QString dateLabel(const QDateTime &date, bool isLong, const QTimeZone &zone);

// The footer's text: the day count of an all-day event, the length of a
// timed one, or a hint when the end does not follow the start.
QString durationText(const EventEditorState &state);

// The start or the end with the rules that follow a change: a new start
// carries the end along (its day span or duration), the series' weekdays and
// last day with it; either change clears the message line.
void setStart(EventEditorState &state, const QDateTime &start);
void setEnd(EventEditorState &state, const QDateTime &end);
void startDidChange(EventEditorState &state, const QDateTime &oldStart, const QDateTime &newStart);
void endDidChange(EventEditorState &state);

// A typed time that the day skips (a clock change) is refused, and the
// message line says why while such a time stays typed.
void showSkippedTime(EventEditorState &state, bool isSkipped);

// A day picked in the open date picker. A timed date keeps its hour and
// minute and is refused, with the message, on a day that skips that time;
// an all-day date takes the day's first instant. Applied, the picker closes.
// Whether the day was applied.
bool applyPickedDay(EventEditorState &state, const QDate &day);

// Where a new event starts when nothing proposes a time: the whole minute
// of `now`, as every time field shows and Google stores it, without the
// seconds of the moment the form opened.
QDateTime newEventStart(const QDateTime &now);

// The recurrence of a new series as the form holds it.
CalendarSeriesDraft seriesDraft(const EventEditorState &state);

} // namespace EventEditorDates
