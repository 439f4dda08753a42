#pragma once

#include <QWidget>

// The shade over the window while a capture panel is up: black at alpha
// 0.15 over the whole window, taking every click so that nothing under it
// reacts. It follows the window's size.
class CaptureDimming : public QWidget
{
    Q_OBJECT

public:
    static constexpr double alpha = 0.15;

    explicit CaptureDimming(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
