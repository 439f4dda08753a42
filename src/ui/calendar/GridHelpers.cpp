#include "ui/calendar/GridHelpers.h"

#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "platform/StrictNumber.h"
#include "ui/window/base/HexColor.h"

#include <QStringList>

#include <limits>

namespace {

// An integer with an optional sign; "+" is allowed where the strict reader takes only "-".
std::optional<int> keyPart(QStringView part)
{
    if (part.startsWith(u'+'))
        part = part.mid(1);
    if (part.startsWith(u'+'))
        return std::nullopt;
    const std::optional<qint64> value = parseStrictInteger(part);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

// A key in the canonical "yyyy-MM-dd" form of a real day, as nearly every key
// is, read without splitting it: the grids read keys for every event they lay out.
std::optional<QDate> dayOfCanonicalKey(const QString &key)
{
    if (key.size() != 10 || key[4] != u'-' || key[7] != u'-')
        return std::nullopt;
    const auto number = [&](qsizetype from, qsizetype length) -> std::optional<int> {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = key[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The day a key names, months and days rolling over as a calendar adds them.
std::optional<QDate> dayOfLenientKey(const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    if (const std::optional<QDate> day = dayOfCanonicalKey(*key))
        return day;
    QList<int> parts;
    for (const QString &text : key->split(u'-', Qt::SkipEmptyParts)) {
        if (const std::optional<int> value = keyPart(text))
            parts.append(*value);
    }
    if (parts.size() != 3)
        return std::nullopt;
    const QDate day = QDate(parts[0], 1, 1).addMonths(parts[1] - 1).addDays(parts[2] - 1);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

} // namespace

namespace GridHelpers {

QColor contrastingTextColor(const std::optional<QString> &backgroundHex)
{
    const std::optional<QRgb> value = HexColor::rgb(backgroundHex);
    if (!value)
        return Qt::white;
    const double red = ((*value >> 16) & 0xFF) / 255.0;
    const double green = ((*value >> 8) & 0xFF) / 255.0;
    const double blue = (*value & 0xFF) / 255.0;
    const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
    return luminance > 0.92 ? Qt::black : Qt::white;
}

std::optional<QDateTime> dateForDayKey(const std::optional<QString> &key)
{
    return dateForDayKey(key, QTimeZone::systemTimeZone());
}

std::optional<QDateTime> dateForDayKey(const std::optional<QString> &key, const QTimeZone &zone)
{
    const std::optional<QDate> day = dayOfLenientKey(key);
    if (!day)
        return std::nullopt;
    const QDateTime start = LocalTimeResolver::startOfDay(*day, zone);
    return start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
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

bool isMultiDayAllDay(const CalendarEventRecord &event)
{
    if (!event.isAllDay())
        return false;
    const std::optional<QDate> start = dayOfLenientKey(event.startDateKey());
    const std::optional<QDate> end = dayOfLenientKey(event.endDateKey());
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
