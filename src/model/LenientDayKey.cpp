#include "model/LenientDayKey.h"

#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "platform/StrictNumber.h"

#include <QList>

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

} // namespace

namespace LenientDayKey {

std::optional<QDate> day(const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    // Nearly every key is canonical; the grids read keys for every event they lay out.
    if (const std::optional<QDate> canonical = dayOfKey(*key))
        return canonical;
    QList<int> parts;
    for (const QString &text : key->split(u'-', Qt::SkipEmptyParts)) {
        if (const std::optional<int> value = keyPart(text))
            parts.append(*value);
    }
    if (parts.size() != 3)
        return std::nullopt;
    // Months and days roll over as a calendar adds them.
    const QDate date = QDate(parts[0], 1, 1).addMonths(parts[1] - 1).addDays(parts[2] - 1);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDateTime> startOfDay(const std::optional<QString> &key, const QTimeZone &zone)
{
    const std::optional<QDate> date = day(key);
    if (!date)
        return std::nullopt;
    const QDateTime start = LocalTimeResolver::startOfDay(*date, zone);
    return start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
}

} // namespace LenientDayKey
