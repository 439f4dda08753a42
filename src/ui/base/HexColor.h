#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours kept as text: "#" and six hexadecimal digits for red, green and blue.
class HexColor
{
public:
    // The colour of `text` once "#" characters are stripped at both ends; any
    // text that is not exactly six hexadecimal digits then, or no text, gives
    // the system purple. Nothing is reported.
    static QColor color(const std::optional<QString> &text);
    // The red, green and blue of `text` read as color() reads it; none where
    // color() would give the system purple.
    static std::optional<QRgb> rgb(const std::optional<QString> &text);
    // "#RRGGBB" in upper-case digits, each channel truncated toward zero;
    // none for an invalid colour.
    static std::optional<QString> text(const QColor &color);
    // What unusable colour text is drawn in.
    static QColor systemPurple();
};
