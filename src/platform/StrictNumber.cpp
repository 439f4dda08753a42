#include "platform/StrictNumber.h"

#include <cmath>
#include <limits>

std::optional<qint64> parseAsciiDigits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < u'0' || unit > u'9')
            return std::nullopt;
        const int digit = unit - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<qint64> parseStrictInteger(QStringView text)
{
    if (text.startsWith(u'-')) {
        const auto magnitude = parseAsciiDigits(text.mid(1));
        if (!magnitude)
            return std::nullopt;
        return -*magnitude;
    }
    return parseAsciiDigits(text);
}

std::optional<double> parseStrictDecimal(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        const bool allowed = (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'.' ||
                             unit == u'e' || unit == u'E';
        if (!allowed)
            return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
