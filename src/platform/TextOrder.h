#pragma once

#include <QString>

// Plain text order: Unicode scalar values after canonical (NFC) normalisation,
// so that canonically equivalent texts are equal and characters outside the
// Basic Multilingual Plane sort after every other one, unlike UTF-16 order.
bool canonicallyEqual(const QString &a, const QString &b);
bool scalarOrderLess(const QString &a, const QString &b);

// The order file browsers give names: the current locale's collation with case
// differences ignored and digit runs compared by value ("x2" before "x10").
// Negative, zero or positive like QString::compare. Distinct texts can compare
// equal ("a" and "A"), so a sort must break such ties itself.
int localizedStandardCompare(const QString &a, const QString &b);
