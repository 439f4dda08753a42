#pragma once

#include "DorvikThemeAccent.h"

#include <QPushButton>

#include <optional>

// The primary action of a screen or sheet: white semibold text on the accent
// gradient (kept clear of the window, and dark text on a pale one), a soft blue shadow, faded while
// pressed and more when disabled.
class DorvikPrimaryButton : public QPushButton
{
    Q_OBJECT

public:
    explicit DorvikPrimaryButton(const QString &text, QWidget *parent = nullptr);

    // Without an accent of its own the button shows the application's.
    void setThemeAccent(const DorvikThemeAccent &accent);
    const DorvikThemeAccent &themeAccent() const;
    // 0.4 disabled, 0.72 pressed, 1 otherwise.
    double contentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<DorvikThemeAccent> m_accent;
};
