#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A day key is a calendar day written "yyyy-MM-dd" in the Gregorian calendar
// ("%04d-%02d-%02d"). Keys of four-digit years order like their days, so they
// may be compared as text.
QString dayKey(QDate date);

// The day of the canonical key of a real day of the years 1 to 9999; no value
// for anything else ("2025-02-30", "2025-3-5", "10000-01-01", signs, spaces).
std::optional<QDate> dayOfKey(const QString &key);
