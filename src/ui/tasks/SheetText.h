#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The sheets' own text sizes, outside the shared text styles: the
// application font at `pixelSize` and `weight`.
QFont sheetFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// A wrapping plain-text label in that font; remote text is never read as markup.
QLabel *sheetLabel(const QString &text, const QFont &font, bool secondary, QWidget *parent);
// Shows the label's text in the error red of the theme.
void makeErrorText(QLabel &label);
