/*
 * Makes small widgets and drawing values from the theme and a widget's palette; rule() gets its
 * colour through faintInk(), and the other helpers work independently.
 */
#include "ui/events/EventFormParts.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/RoundedPanel.h"

#include <QBoxLayout>
#include <QLabel>

QFont EventFormParts::sizedFont(int pixelSize, QFont::Weight weight)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor EventFormParts::faintInk(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    // Replaces the palette colour's own alpha instead of scaling it; `opacity` runs from 0 to 1.
    color.setAlphaF(opacity);
    return color;
}

QWidget *EventFormParts::rule(QWidget *parent, int width, int height, float opacity)
{
    // `parent` must not be null: its current palette supplies the ink.
    auto *line = new RoundedPanel(faintInk(parent->palette(), opacity), 0, parent);
    line->setFixedSize(width, height);
    return line;
}

QLabel *EventFormParts::iconLabel(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    DorvikTheme::setSymbol(*label, symbol, size);
    return label;
}

void EventFormParts::tight(QBoxLayout *layout, int spacing)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
}
