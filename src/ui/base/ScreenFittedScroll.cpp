#include "ui/base/ScreenFittedScroll.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>

#include <algorithm>

ScreenFittedScroll::ScreenFittedScroll(QWidget &window)
    : DorvikOverlayScrollView(0, &window), m_window(window)
{
    m_window.installEventFilter(this);
}

int ScreenFittedScroll::heightFor(int contentHeight, int room)
{
    return std::min(contentHeight, std::max(room, minimumHeight));
}

QSize ScreenFittedScroll::sizeHint() const
{
    return {DorvikOverlayScrollView::sizeHint().width(), fittedHeight()};
}

// Never squeezed below the fitted height, nor stretched above it: the
// window's layout gives the view exactly what it fits.
QSize ScreenFittedScroll::minimumSizeHint() const
{
    return {DorvikOverlayScrollView::minimumSizeHint().width(), fittedHeight()};
}

int ScreenFittedScroll::fittedHeight() const
{
    const int content = contentHeight();
    return m_room ? heightFor(content, *m_room) : content;
}

int ScreenFittedScroll::contentHeight() const
{
    const QWidget *content = widget();
    if (!content)
        return 0;
    const int frame = 2 * frameWidth();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width() - frame)
                                                    : content->sizeHint().height();
    return height + frame;
}

// The window polishes its widgets as it first shows, and their style may
// change their size; what was measured before is measured again when the
// window's layout first sizes it, not a turn too late.
bool ScreenFittedScroll::event(QEvent *event)
{
    const bool handled = DorvikOverlayScrollView::event(event);
    if (event->type() == QEvent::Polish) {
        fit();
        updateGeometry();
    }
    return handled;
}

bool ScreenFittedScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        contentChanged();
        return DorvikOverlayScrollView::eventFilter(watched, event);
    }
    // The window manager adds its frame, and the window may move to another
    // screen, only once the window shows; and embedded in another window's
    // form, the window no longer fits the screen by itself.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::ParentChange:
    case QEvent::LayoutRequest:
        if (watched == &m_window)
            fit();
        break;
    default:
        break;
    }
    return DorvikOverlayScrollView::eventFilter(watched, event);
}

// The content's layout settles on a new height: the window's layout takes
// it in the same turn, as it would a field of its own, instead of a turn
// later through the view.
void ScreenFittedScroll::contentChanged()
{
    updateGeometry();
    QLayout *layout = m_window.layout();
    if (layout && m_window.isVisible())
        layout->activate();
}

void ScreenFittedScroll::fit()
{
    if (QWidget *content = widget())
        content->installEventFilter(this);
    std::optional<int> room;
    const std::optional<int> rest = restOfWindow();
    if (m_window.isWindow() && rest && m_window.screen()) {
        const int frame = m_window.frameGeometry().height() - m_window.height();
        room = m_window.screen()->availableGeometry().height() - frame - *rest;
    }
    if (room == m_room)
        return;
    m_room = room;
    updateGeometry();
}

// What the window's layout gives besides the view; none while the window's
// own layout does not hold it.
std::optional<int> ScreenFittedScroll::restOfWindow() const
{
    QLayout *layout = m_window.layout();
    const int index = layout ? layout->indexOf(this) : -1;
    if (index < 0)
        return std::nullopt;
    return layout->totalSizeHint().height() - layout->itemAt(index)->sizeHint().height();
}
