#include "model/TextTrimming.h"

bool isLineBreak(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= 0x000A && unit <= 0x000D) || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

QStringView trimmedWhere(QStringView text, bool (*trims)(QChar))
{
    while (!text.isEmpty() && trims(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && trims(text.back()))
        text.chop(1);
    return text;
}
