#pragma once

#include "ui/base/DorvikThemeAccent.h"

#include <QAbstractButton>

// One tab of the quick-capture switch: its label on a rounded background
// while selected, with a thin capsule of the accent gradient at its foot.
class QuickCaptureTabButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int tabWidth = 94;
    static constexpr int tabHeight = 32;

    QuickCaptureTabButton(const QString &label, QWidget *parent = nullptr);

    void setAccent(const DorvikThemeAccent &accent);
    QSize sizeHint() const override { return {tabWidth, tabHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
};
