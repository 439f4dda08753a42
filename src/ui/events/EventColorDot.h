#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

// A dot in a calendar's or an event's colour, for the editor's buttons and
// lists; no colour paints the default one.
namespace EventColorDot {
QPixmap pixmap(const std::optional<QString> &hex, int size = 9);
}
