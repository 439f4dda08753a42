#include "ui/base/ScreenFittedScroll.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

ScreenFittedScroll *ScreenFittedScroll::install(QScrollArea &area)
{
    auto *fitting = new ScreenFittedScroll(area);
    fitting->fit();
    return fitting;
}

ScreenFittedScroll::ScreenFittedScroll(QScrollArea &area)
    : QObject(&area), m_area(area), m_content(area.widget()), m_window(area.window())
{
    if (m_content)
        m_content->installEventFilter(this);
    m_window->installEventFilter(this);
}

int ScreenFittedScroll::height(int contentHeight, int rest, int available)
{
    return std::min(contentHeight, std::max(available - rest, minimumHeight));
}

bool ScreenFittedScroll::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by the pointers kept: the area may be partly destroyed while
    // its content still reports.
    const bool contentChanged = watched == m_content && event->type() == QEvent::LayoutRequest;
    // A window manager adds its frame, and a window may move to another
    // screen, only once the window shows.
    const bool windowPlaced =
        watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Move);
    if (contentChanged || windowPlaced)
        fit();
    return QObject::eventFilter(watched, event);
}

void ScreenFittedScroll::fit()
{
    const QWidget *window = m_area.window();
    const QScreen *screen = window->screen();
    if (!m_area.widget() || !screen)
        return;
    const int frame = window->frameGeometry().height() - window->height();
    const int available = screen->availableGeometry().height() - frame;
    const int fitted = height(contentHeight(), restOfWindow(), available);
    if (m_area.minimumHeight() != fitted || m_area.maximumHeight() != fitted)
        m_area.setFixedHeight(fitted);
}

int ScreenFittedScroll::contentHeight() const
{
    const QWidget *content = m_area.widget();
    const int frame = 2 * m_area.frameWidth();
    const int height = content->hasHeightForWidth()
                           ? content->heightForWidth(m_area.width() - frame)
                           : content->sizeHint().height();
    return height + frame;
}

// What the window takes besides the area, as its layout sizes it.
int ScreenFittedScroll::restOfWindow() const
{
    const int area =
        std::clamp(m_area.sizeHint().height(), m_area.minimumHeight(), m_area.maximumHeight());
    return m_area.window()->sizeHint().height() - area;
}
