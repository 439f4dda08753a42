#include "model/EarliestDate.h"

#include <algorithm>

std::optional<QDateTime> earliestDate(const QList<QDateTime> &dates)
{
    if (dates.isEmpty())
        return std::nullopt;
    return *std::min_element(dates.cbegin(), dates.cend());
}
