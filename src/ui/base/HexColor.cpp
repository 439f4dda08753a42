#include "HexColor.h"

#include <cmath>

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QColor HexColor::color(const std::optional<QString> &text)
{
    const std::optional<QRgb> value = rgb(text);
    return value ? QColor::fromRgb(*value) : systemPurple();
}

std::optional<QRgb> HexColor::rgb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    qsizetype first = 0;
    qsizetype last = text->size();
    while (first < last && text->at(first) == u'#')
        ++first;
    while (last > first && text->at(last - 1) == u'#')
        --last;
    const QStringView digits = QStringView(*text).mid(first, last - first);
    if (digits.size() != 6)
        return std::nullopt;
    // Checked by hand: toUInt would accept a sign or a "0x" prefix.
    for (const QChar c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    return qRgb(0, 0, 0) | digits.toUInt(nullptr, 16);
}

std::optional<QString> HexColor::text(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    const auto channel = [](float value) {
        return QStringLiteral("%1").arg(int(std::trunc(value * 255.0f)), 2, 16, QLatin1Char('0'));
    };
    return (u'#' + channel(rgb.redF()) + channel(rgb.greenF()) + channel(rgb.blueF())).toUpper();
}

QColor HexColor::systemPurple()
{
    return QColor::fromRgb(175, 82, 222);
}
