#pragma once

#include "DorvikThemeAccent.h"

#include <QPushButton>

// The primary action of a screen or sheet: white semibold text on the accent
// gradient, a soft blue shadow, faded while pressed and more when disabled.
class DorvikPrimaryButton : public QPushButton
{
    Q_OBJECT

public:
    explicit DorvikPrimaryButton(const QString &text, QWidget *parent = nullptr);

    void setThemeAccent(const DorvikThemeAccent &accent);
    const DorvikThemeAccent &themeAccent() const { return m_accent; }
    // 0.4 disabled, 0.72 pressed, 1 otherwise.
    double contentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
};
