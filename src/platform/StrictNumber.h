#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Number parsing without Qt's leniency: no surrounding spaces, no "+", no "0x".
// An optional leading "-" is the only sign accepted by the integer reader;
// parseAsciiDigits accepts nothing but the ASCII digits 0 to 9.
std::optional<qint64> parseStrictInteger(QStringView text);
std::optional<qint64> parseAsciiDigits(QStringView text);
std::optional<double> parseStrictDecimal(QStringView text);
