#include "DayHelpers.h"

#include <QStringList>

#include <limits>

namespace {

// An optional sign and decimal digits only; QString::toInt would also take
// surrounding white space.
std::optional<int> strictInteger(QStringView piece)
{
    QStringView digits = piece;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return piece.toInt();
}

} // namespace

std::optional<QDateTime> dateFromDateKey(const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    QList<int> numbers;
    for (const QStringView piece : QStringView(*key).split(u'-', Qt::SkipEmptyParts)) {
        if (const auto number = strictInteger(piece))
            numbers.append(*number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate day = QDate(numbers[0], 1, 1).addMonths(numbers[1] - 1).addDays(numbers[2] - 1);
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = day.startOfDay();
    if (!start.isValid())
        return std::nullopt;
    return start;
}
