#pragma once

#include <QWidget>

// The empty stretch of the calendar header. A double click on it maximises
// the window, or restores it, as a double click on a title bar would.
class HeaderZoomArea : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderZoomArea(QWidget *parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
