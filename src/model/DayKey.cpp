#include "model/DayKey.h"

#include "platform/StrictNumber.h"

#include <QList>

#include <iterator>
#include <limits>

namespace {

constexpr int lastYear = 9999;

} // namespace

// Written digit by digit: calendar layouts make tens of thousands of keys,
// and the formatted print costs many times more.
QString dayKey(QDate date)
{
    const int year = date.year();
    if (year < 0 || year > lastYear)
        return QString::asprintf("%04d-%02d-%02d", year, date.month(), date.day());
    const auto digit = [](int value) { return QChar(char16_t(u'0' + value % 10)); };
    const int month = date.month();
    const int day = date.day();
    const QChar key[] = {digit(year / 1000),
                         digit(year / 100),
                         digit(year / 10),
                         digit(year),
                         u'-',
                         digit(month / 10),
                         digit(month),
                         u'-',
                         digit(day / 10),
                         digit(day)};
    return QString(key, std::size(key));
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
