#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QToolButton>

// A swatch of a colour that opens a colour dialog without alpha. The colour
// chosen is reported when the dialog is confirmed; a cancelled dialog changes
// nothing. The dialog never blocks the window.
class ColorSwatchButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ColorSwatchButton(const QString &accessibleName, QWidget *parent = nullptr);

    // Shows `color`; emits nothing.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // The dialog while it is open, else null.
    QColorDialog *dialog() const { return m_dialog; }

Q_SIGNALS:
    void colorPicked(const QColor &color);

private:
    void openDialog();

    // What the swatch is for; a reader hears it with the colour.
    QString m_purpose;
    QColor m_color;
    QPointer<QColorDialog> m_dialog;
};
