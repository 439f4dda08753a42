#pragma once

#include <QWidget>

// The 1-point edge around a popover. A popover shares the window's colour,
// so without an edge it melts into the grid or list under it. The edge lies
// over the popover's content, which may fill its own background to the
// border, and lets every click through.
class PopoverEdge : public QWidget
{
    Q_OBJECT

public:
    // Adds the edge to `popover`; it follows its size and stays on top.
    static PopoverEdge *install(QWidget &popover);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit PopoverEdge(QWidget &popover);
    void follow(const QRect &popoverRect);
};
