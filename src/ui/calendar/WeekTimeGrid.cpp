#include "ui/calendar/WeekTimeGrid.h"

#include "model/LocalTimeResolver.h"
#include "platform/Clock.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/calendar/WeekTimeGridCanvas.h"

#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ease-in-out timing curve: slow start, slow end.
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

WeekTimeGrid::WeekTimeGrid(Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_scrollView(new DorvikOverlayScrollView(0, this)),
      m_canvas(new WeekTimeGridCanvas(clock)),
      m_scrollAnimation(new QPropertyAnimation(m_scrollView->verticalScrollBar(), "value", this))
{
    setObjectName(u"weekTimeGrid"_s);
    m_scrollView->setObjectName(u"weekTimeGridScrollView"_s);
    m_scrollView->setContent(m_canvas);
    // Tab goes straight to the hour grid's events; the scrolling frame round
    // them would be a stop that reads and does nothing.
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    m_scrollAnimation->setObjectName(u"scrollToNowAnimation"_s);
    m_scrollAnimation->setDuration(scrollAnimationMilliseconds);
    m_scrollAnimation->setEasingCurve(easeInOut());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);
}

void WeekTimeGrid::setData(const CalendarGridData &gridData)
{
    m_canvas->setData(gridData);
}

void WeekTimeGrid::setActions(const CalendarGridActions &actions)
{
    m_canvas->setActions(actions);
}

void WeekTimeGrid::setHourHeight(double hourHeight)
{
    m_canvas->setHourHeight(hourHeight);
}

void WeekTimeGrid::setScrollToNowRequest(int request)
{
    const bool isChange = m_scrollToNowRequest && *m_scrollToNowRequest != request;
    m_scrollToNowRequest = request;
    if (!isChange)
        return;
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(m_scrollView->verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(hourOffset(std::max(currentHour() - 1, 0)));
    m_scrollAnimation->start();
}

void WeekTimeGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every return to the week opens at the same hour; a window brought back
    // from the task bar is no return and keeps where the user scrolled.
    if (event->spontaneous())
        return;
    // The scroll range is known only once the scroll view has laid out its content.
    QTimer::singleShot(0, this, [this] {
        m_scrollView->verticalScrollBar()->setValue(hourOffset(initialHour()));
    });
}

int WeekTimeGrid::currentHour() const
{
    return m_clock.now().toTimeZone(QTimeZone::systemTimeZone()).time().hour();
}

int WeekTimeGrid::initialHour() const
{
    const QDate today = LocalTimeResolver::dateIn(m_clock.now(), QTimeZone::systemTimeZone());
    if (m_canvas->data().days.contains(today))
        return std::max(currentHour() - 1, 0);
    return hourWithoutToday;
}

int WeekTimeGrid::hourOffset(int hour) const
{
    // The hour's line, as the scroll bar counts whole pixels.
    return int(std::lround(hour * m_canvas->hourHeight()));
}
