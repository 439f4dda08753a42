#pragma once

#include <QFont>

class QBoxLayout;
class QColor;
class QLabel;
class QPalette;
class QString;
class QWidget;

// The small pieces the event editor's sections are drawn with, so that
// every section draws them alike.
namespace EventFormParts {
// The body font at `pixelSize`.
QFont sizedFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The window text of `palette` at `opacity`: the faint fills and rules.
QColor faintInk(const QPalette &palette, float opacity);
// A line of `width` × `height` in faint ink.
QWidget *rule(QWidget *parent, int width, int height, float opacity);
QLabel *iconLabel(const QString &symbol, int size, QWidget *parent);
// No margins, and `spacing` between items.
void tight(QBoxLayout *layout, int spacing);
} // namespace EventFormParts
