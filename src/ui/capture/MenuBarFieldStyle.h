#pragma once

#include <QColor>
#include <QIcon>

class QAbstractButton;
class QPushButton;

// The look the tray window's small field buttons share: text-background fill,
// a faint outline and rounded corners, the text at the left, and a ring in
// the accent while the keyboard is on it. Tab reaches them; a click does not
// take the focus from the title field.
class MenuBarFieldStyle
{
public:
    static void apply(QPushButton &button, int fontSize, double radius, bool outlined);
    // A theme symbol tinted in one colour.
    static void setTintedIcon(QAbstractButton &button, const QString &symbol, const QColor &tint);
    static QIcon tintedIcon(const QString &symbol, const QColor &tint, qreal pixelRatio);
};
