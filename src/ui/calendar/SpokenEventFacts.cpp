#include "ui/calendar/SpokenEventFacts.h"

#include "model/CalendarEventRecord.h"
#include "model/LenientDayKey.h"
#include "model/LocalTimeResolver.h"
#include "ui/base/CompletionMarkName.h"
#include "ui/calendar/GridHelpers.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace SpokenEventFacts {
namespace {

struct DaySpan
{
    QDate first;
    QDate last;
};

std::optional<DaySpan> daySpan(const CalendarEventRecord &event, const QTimeZone &zone)
{
    if (event.isAllDay()) {
        const std::optional<QDate> start = LenientDayKey::day(event.startDateKey());
        const std::optional<QDate> end = LenientDayKey::day(event.endDateKey());
        if (!start || !end || start->daysTo(*end) < 1)
            return std::nullopt;
        return DaySpan{*start, end->addDays(-1)};
    }
    if (!event.startAt() || !event.endAt() || *event.endAt() <= *event.startAt())
        return std::nullopt;
    // An event ending at midnight ends on the day before.
    return DaySpan{LocalTimeResolver::dateIn(*event.startAt(), zone),
                   LocalTimeResolver::dateIn(event.endAt()->addMSecs(-1), zone)};
}

} // namespace

QString dayText(QDate day)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return u"%1月%2日 %3"_s.arg(day.month())
        .arg(day.day())
        .arg(japanese.dayName(day.dayOfWeek(), QLocale::LongFormat));
}

QString timeText(const CalendarEventRecord &event, QDate day)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QString text = u"終日"_s;
    if (!event.isAllDay() && event.startAt()) {
        text = GridHelpers::formatTimeHM(*event.startAt(), zone);
        if (event.endAt() && *event.endAt() > *event.startAt())
            text += u'〜' + GridHelpers::formatTimeHM(*event.endAt(), zone);
    }
    const std::optional<DaySpan> span = daySpan(event, zone);
    if (span && span->first < span->last && day >= span->first && day <= span->last) {
        text += u"、%1日目/%2日"_s.arg(span->first.daysTo(day) + 1)
                    .arg(span->first.daysTo(span->last) + 1);
    }
    return text;
}

QString name(const CalendarEventRecord &event, QDate day, bool isEditable)
{
    QString spoken = GridHelpers::spokenTitle(event.title()) + u'、';
    if (day.isValid())
        spoken += dayText(day) + u'、';
    spoken += timeText(event, day);
    if (!isEditable)
        spoken += u"、読み取り専用"_s;
    return spoken;
}

namespace {

QString withDay(QString spoken, QDate day)
{
    if (day.isValid())
        spoken += u'、' + dayText(day);
    return spoken;
}

} // namespace

QString taskTitle(const QString &title)
{
    return title.isEmpty() ? u"無題のタスク"_s : title;
}

QString taskMarkName(const QString &title, bool isCompleted)
{
    return CompletionMarkName::of(taskTitle(title), isCompleted);
}

QString taskToggled(const QString &title, bool isCompleted)
{
    return CompletionMarkName::toggled(taskTitle(title), isCompleted);
}

QString taskName(const QString &title, QDate day, bool isCompleted)
{
    return withDay(taskTitle(title), day) + u'、' + (isCompleted ? u"完了"_s : u"未完了"_s);
}

QString previewName(const QString &title, QDate day)
{
    return withDay(GridHelpers::spokenTitle(title), day) +
           u"、繰り返しプレビュー、Googleには未作成"_s;
}

QString overflowName(const QString &countText, QDate day)
{
    return withDay(countText, day);
}

} // namespace SpokenEventFacts
