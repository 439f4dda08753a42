#include "model/DayKey.h"

#include "platform/StrictNumber.h"

#include <QList>

#include <limits>

namespace {

constexpr int lastYear = 9999;

} // namespace

QString dayKey(QDate date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

std::optional<QDate> dayOfKey(const QString &key)
{
    QList<int> numbers;
    for (const QStringView part : QStringView(key).split(u'-', Qt::SkipEmptyParts)) {
        const auto number = parseAsciiDigits(part);
        if (number && *number <= std::numeric_limits<int>::max())
            numbers.append(int(*number));
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate date(numbers[0], numbers[1], numbers[2]);
    // Only the canonical text of a real day reads back to itself. Years past
    // four digits would break the keys' text order, and no time holds them.
    if (!date.isValid() || date.year() > lastYear || dayKey(date) != key)
        return std::nullopt;
    return date;
}
