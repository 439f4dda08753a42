#include "ui/tasks/SheetText.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/StatusText.h"

#include <QLabel>

QFont sheetFont(int pixelSize, QFont::Weight weight)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *sheetLabel(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        DorvikTheme::makeSecondary(*label);
    return label;
}

void makeErrorText(QLabel &label)
{
    StatusText::apply(label, StatusText::Tone::error);
    // On a sheet filled with the text background, labels draw in the Text
    // role unless told otherwise.
    label.setForegroundRole(QPalette::WindowText);
}
