#include "ui/events/EventEditorDates.h"

#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "model/TimeText.h"
#include "model/Weekday.h"
#include "ui/events/EventEditorState.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 oneHourMSecs = 3600 * 1000;

QString durationOfDays(const EventEditorState &state, const QTimeZone &zone)
{
    const QDate first = LocalTimeResolver::dateIn(state.start, zone);
    const QDate last = LocalTimeResolver::dateIn(state.end, zone);
    const qint64 days = (first.isValid() && last.isValid() ? first.daysTo(last) : 0) + 1;
    if (days < 1)
        return u"終了日をご確認ください"_s;
    return QString::number(days) + u"日間"_s;
}

// Minutes rounded to the nearest, halves away from zero.
qint64 roundedMinutes(qint64 msecs)
{
    constexpr qint64 minute = 60 * 1000;
    return msecs >= 0 ? (msecs + minute / 2) / minute : -((-msecs + minute / 2) / minute);
}

QString durationOfTime(const EventEditorState &state)
{
    const qint64 minutes = roundedMinutes(state.start.msecsTo(state.end));
    if (minutes < 1)
        return u"終了時刻をご確認ください"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"分"_s;
    QString text = QString::number(minutes / 60) + u"時間"_s;
    if (minutes % 60 != 0)
        text += QString::number(minutes % 60) + u"分"_s;
    return text;
}

// The same wall-clock time `days` days later in `zone`; unchanged when that
// day cannot be formed.
QDateTime shiftedByDays(const QDateTime &date, qint64 days, const QTimeZone &zone)
{
    const QDateTime local = date.toTimeZone(zone);
    const std::optional<QDateTime> shifted = LocalTimeResolver::resolve(
        local.date().addDays(days), local.time(), zone, LocalTimeResolver::Policy::nextExisting);
    return shifted.value_or(date);
}

} // namespace

namespace EventEditorDates {

QString dateLabel(const QDateTime &date, bool isLong, const QTimeZone &zone)
{
    return QLocale(QLocale::Japanese, QLocale::Japan)
        .toString(date.toTimeZone(zone), isLong ? u"yyyy年M月d日 dddd"_s : u"M月d日 (ddd)"_s);
}

QString durationText(const EventEditorState &state)
{
    return state.isAllDay ? durationOfDays(state, state.seriesCalendar()) : durationOfTime(state);
}

void setStart(EventEditorState &state, const QDateTime &start)
{
    const QDateTime old = state.start;
    state.start = start;
    if (old != start)
        startDidChange(state, old, start);
}

void setEnd(EventEditorState &state, const QDateTime &end)
{
    const bool changed = state.end != end;
    state.end = end;
    if (changed)
        endDidChange(state);
}

void startDidChange(EventEditorState &state, const QDateTime &oldStart, const QDateTime &newStart)
{
    const QTimeZone zone = state.seriesCalendar();
    if (state.isAllDay) {
        const qint64 days = LocalTimeResolver::dateIn(oldStart, zone)
                                .daysTo(LocalTimeResolver::dateIn(newStart, zone));
        if (days != 0)
            setEnd(state, shiftedByDays(state.end, days, zone));
    } else {
        const qint64 duration = oldStart.msecsTo(state.end);
        setEnd(state, newStart.addMSecs(duration > 0 ? duration : oneHourMSecs));
    }
    state.validationMessage.reset();
    if (!state.seriesWeekdays.isEmpty())
        state.seriesWeekdays.insert(sundayFirstWeekday(LocalTimeResolver::dateIn(newStart, zone)));
    if (LocalTimeResolver::dateIn(state.seriesUntil, zone) <
        LocalTimeResolver::dateIn(newStart, zone))
        state.seriesUntil = newStart;
}

void endDidChange(EventEditorState &state)
{
    state.validationMessage.reset();
}

void showSkippedTime(EventEditorState &state, bool isSkipped)
{
    if (isSkipped)
        state.validationMessage = skippedTimeMessage;
    else if (state.validationMessage == skippedTimeMessage)
        state.validationMessage.reset();
}

bool applyPickedDay(EventEditorState &state, const QDate &day)
{
    const bool editsEnd = state.datePickerSelection != 0;
    const QDateTime &edited = editsEnd ? state.end : state.start;
    const QTimeZone zone = state.seriesCalendar();
    std::optional<QDateTime> picked;
    if (state.isAllDay) {
        // An all-day date is a day: a day whose midnight is skipped starts
        // later, and no time of day is there to be refused.
        const QDateTime first = LocalTimeResolver::startOfDay(day, zone);
        if (first.isValid())
            picked = first;
    } else {
        const QTime time = edited.toTimeZone(zone).time();
        const QString text = QString::asprintf("%02d:%02d", time.hour(), time.minute());
        picked = parseTimeOfDay(text, LocalTimeResolver::startOfDay(day, zone), zone);
    }
    if (!picked) {
        state.validationMessage = skippedTimeMessage;
        return false;
    }
    if (editsEnd)
        setEnd(state, *picked);
    else
        setStart(state, *picked);
    state.activeDateField.reset();
    return true;
}

CalendarSeriesDraft seriesDraft(const EventEditorState &state)
{
    CalendarSeriesDraft draft;
    draft.frequency = state.seriesFrequency;
    draft.interval = state.seriesInterval;
    draft.count = state.seriesCount;
    draft.timeZoneID =
        state.isAllDay ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : state.seriesTimeZoneID;
    draft.ending = state.seriesEnding;
    if (state.seriesEnding == CalendarSeriesDraft::Ending::until)
        draft.untilDateKey =
            dayKey(LocalTimeResolver::dateIn(state.seriesUntil, state.seriesCalendar()));
    if (state.seriesFrequency == CalendarSeriesDraft::Frequency::weekly &&
        !state.seriesWeekdays.isEmpty()) {
        QList<qint64> weekdays(state.seriesWeekdays.begin(), state.seriesWeekdays.end());
        std::sort(weekdays.begin(), weekdays.end());
        draft.weekdays = weekdays;
    }
    return draft;
}

QDateTime newEventStart(const QDateTime &now)
{
    constexpr qint64 minuteMSecs = 60'000;
    const qint64 intoMinute = (now.toMSecsSinceEpoch() % minuteMSecs + minuteMSecs) % minuteMSecs;
    // Every zone in use is offset by whole minutes, so the UTC minute is the local one.
    return now.addMSecs(-intoMinute);
}

} // namespace EventEditorDates
