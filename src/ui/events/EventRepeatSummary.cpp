/*
 * Builds the recurrence line from the form's state alone, keeping nothing between calls. The parts
 * come in a fixed order, frequency, interval and ending, and a weekly series also names its
 * weekdays in brackets after the frequency. A daily series with interval 2 and a count of 5 reads
 * 毎日 · 間隔2 · 5回.
 */
#include "ui/events/EventRepeatSummary.h"

#include "model/LocalTimeResolver.h"
#include "model/Weekday.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorState.h"

#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

QString frequencyText(CalendarSeriesDraft::Frequency frequency)
{
    switch (frequency) {
    case CalendarSeriesDraft::Frequency::daily:
        return u"毎日"_s;
    case CalendarSeriesDraft::Frequency::weekly:
        return u"毎週"_s;
    case CalendarSeriesDraft::Frequency::monthly:
        return u"毎月"_s;
    case CalendarSeriesDraft::Frequency::yearly:
        return u"毎年"_s;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new frequency has no case.
    return {};
}

// 1 = Sunday ... 7 = Saturday.
QString weekdayText(int weekday)
{
    static const std::array<QString, 7> names{u"日"_s, u"月"_s, u"火"_s, u"水"_s,
                                              u"木"_s, u"金"_s, u"土"_s};
    // The range is checked before the subtraction, so 0 or 8 gives an empty string instead of an
    // index outside the array; 2 reads names[1], 月.
    return weekday >= 1 && weekday <= 7 ? names[std::size_t(weekday - 1)] : QString();
}

QString endingText(const EventEditorState &state)
{
    switch (state.seriesEnding) {
    case CalendarSeriesDraft::Ending::count:
        return QString::number(state.seriesCount) + u"回"_s;
    case CalendarSeriesDraft::Ending::never:
        return u"終了なし"_s;
    case CalendarSeriesDraft::Ending::until:
        // The date comes from the series draft built from the state; a draft without one leaves
        // just まで.
        return EventEditorDates::seriesDraft(state).untilDateKey.value_or(QString()) + u"まで"_s;
    }
    return {};
}

QString weekdayNames(const EventEditorState &state)
{
    QList<int> weekdays(state.seriesWeekdays.begin(), state.seriesWeekdays.end());
    // Ascending numbers are Sunday first, so 4 and 2 come out as 月・水.
    std::sort(weekdays.begin(), weekdays.end());
    // With no weekday chosen, the weekday of the start stands in, taken in the series calendar
    // because the same instant can fall on another day elsewhere.
    if (weekdays.isEmpty())
        weekdays.append(
            sundayFirstWeekday(LocalTimeResolver::dateIn(state.start, state.seriesCalendar())));
    QStringList names;
    for (const int weekday : weekdays)
        names.append(weekdayText(weekday));
    return names.join(u'・');
}

} // namespace

namespace EventRepeatSummary {

QString text(const EventEditorState &state)
{
    if (!state.repeats)
        return u"繰り返さない"_s;
    QString summary = frequencyText(state.seriesFrequency);
    if (state.seriesFrequency == CalendarSeriesDraft::Frequency::weekly)
        summary += u"（"_s + weekdayNames(state) + u"）"_s;
    return summary + u" · 間隔"_s + QString::number(state.seriesInterval) + u" · "_s +
           endingText(state);
}

} // namespace EventRepeatSummary
