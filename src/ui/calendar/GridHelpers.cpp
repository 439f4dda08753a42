#include "ui/calendar/GridHelpers.h"

#include "model/CalendarEventRecord.h"
#include "model/DisplayTitle.h"
#include "model/LenientDayKey.h"
#include "model/LocalTimeResolver.h"

#include <QStringList>

namespace GridHelpers {

std::optional<QDateTime> dateForDayKey(const std::optional<QString> &key)
{
    return dateForDayKey(key, QTimeZone::systemTimeZone());
}

std::optional<QDateTime> dateForDayKey(const std::optional<QString> &key, const QTimeZone &zone)
{
    return LenientDayKey::startOfDay(key, zone);
}

QString formatTimeHM(const QDateTime &instant, const QTimeZone &zone)
{
    return instant.toTimeZone(zone).time().toString(QStringLiteral("HH:mm"));
}

QString dayNumberLabel(QDate date)
{
    if (!date.isValid())
        return {};
    if (date.day() == 1)
        return QString::number(date.month()) + QStringLiteral("月1日");
    return QString::number(date.day());
}

QString spokenTitle(const QString &title)
{
    return DisplayTitle::of(title);
}

bool isMultiDayAllDay(const CalendarEventRecord &event)
{
    if (!event.isAllDay())
        return false;
    const std::optional<QDate> start = LenientDayKey::day(event.startDateKey());
    const std::optional<QDate> end = LenientDayKey::day(event.endDateKey());
    return start && end && start->daysTo(*end) >= 2;
}

bool spansMultipleDays(const CalendarEventRecord &event)
{
    return spansMultipleDays(event, QTimeZone::systemTimeZone());
}

bool spansMultipleDays(const CalendarEventRecord &event, const QTimeZone &zone)
{
    if (event.isAllDay())
        return isMultiDayAllDay(event);
    if (!event.startAt() || !event.endAt() || *event.endAt() <= *event.startAt())
        return false;
    return LocalTimeResolver::dateIn(*event.startAt(), zone) !=
           LocalTimeResolver::dateIn(event.endAt()->addMSecs(-1), zone);
}

} // namespace GridHelpers
