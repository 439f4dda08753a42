#include "model/DayKey.h"

#include <iterator>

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

// Read digit by digit, without splitting or writing the key back: the range
// index reads two keys of every all-day event when the store opens, and the
// grids read them for every event they lay out. Ten characters with the dashes
// in place and a real day are exactly the canonical key of that day.
std::optional<QDate> dayOfKey(const QString &key)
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
