#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The start of the local day that a day key names, read leniently: the text
// is split at "-", empty pieces and pieces that are not base-10 integers are
// dropped, and exactly three numbers (year, month, day) must remain. Months
// and days out of range roll over into the following months and years, as
// calendar arithmetic does ("2025-13-01" is 1 January 2026). No text, or a
// text without three numbers, gives no date.
std::optional<QDateTime> dateFromDateKey(const std::optional<QString> &key);
