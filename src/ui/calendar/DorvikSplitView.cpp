#include "ui/calendar/DorvikSplitView.h"

#include "ui/calendar/SplitWidthCoordinator.h"

#include <QMouseEvent>
#include <QSplitterHandle>

#include <cmath>

// Draws nothing; drags through the view's constraint instead of the pane
// minimums alone.
class DorvikSplitView::Handle : public QSplitterHandle
{
public:
    explicit Handle(DorvikSplitView *view) : QSplitterHandle(Qt::Horizontal, view), m_view(view)
    {
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_grabOffset = int(std::lround(event->position().x()));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || m_view->hidesDividerHandle())
            return;
        const int proposed =
            m_view->mapFromGlobal(event->globalPosition().toPoint()).x() - m_grabOffset;
        m_view->placeDivider(m_view->constrainedPosition(proposed));
    }
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    DorvikSplitView *m_view;
    int m_grabOffset = 0;
};

DorvikSplitView::DorvikSplitView(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(dividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

void DorvikSplitView::setHidesDividerHandle(bool hides)
{
    m_hidesDividerHandle = hides;
    for (int i = 1; i < count(); ++i) {
        handle(i)->setEnabled(!hides);
        if (hides)
            handle(i)->unsetCursor();
        else
            handle(i)->setCursor(Qt::SizeHorCursor);
    }
    update();
}

int DorvikSplitView::constrainedPosition(int proposed) const
{
    return int(std::lround(
        SplitWidthCoordinator::constrainedDividerPosition(width(), dividerThickness, proposed)));
}

void DorvikSplitView::placeDivider(int position)
{
    if (count() < 2)
        return;
    const int trailing = std::max(0, width() - position - dividerThickness);
    setSizes({std::max(0, position), trailing});
}

QSplitterHandle *DorvikSplitView::createHandle()
{
    return new Handle(this);
}
