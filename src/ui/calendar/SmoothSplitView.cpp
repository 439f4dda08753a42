#include "ui/calendar/SmoothSplitView.h"

#include "ui/calendar/DorvikSplitView.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

SmoothSplitView::SmoothSplitView(QWidget *leading, QWidget *trailing, double preferredTrailingWidth,
                                 QWidget *parent)
    : QWidget(parent), m_split(new DorvikSplitView(this)), m_trailing(trailing),
      m_coordinator(preferredTrailingWidth), m_preferredTrailingWidth(preferredTrailingWidth)
{
    m_split->setObjectName(u"dorvikSplitView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);
    m_split->addWidget(leading);
    m_split->addWidget(trailing);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    trailing->installEventFilter(this);

    // The first width can only be applied once the view has one.
    QTimer::singleShot(0, this, [self = QPointer<SmoothSplitView>(this)] {
        if (self && !self->m_coordinator.isCollapsed())
            self->setTrailingCollapsed(false);
    });
}

void SmoothSplitView::setTrailingCollapsed(bool collapsed)
{
    m_split->setHidesDividerHandle(collapsed);
    if (collapsed) {
        if (!m_coordinator.isCollapsed()) {
            const bool shown = m_trailing->isVisibleTo(this) && m_trailing->width() > 0;
            m_coordinator.collapse(shown ? std::optional<double>(m_trailing->width())
                                         : std::nullopt);
        }
        m_trailing->hide();
        return;
    }
    m_coordinator.expand();
    m_trailing->show();
    applyTrailingWidth();
}

void SmoothSplitView::setPreferredTrailingWidth(double width)
{
    m_preferredTrailingWidth = width;
    m_coordinator.setInitialWidth(width);
}

void SmoothSplitView::setResetRequest(int request)
{
    if (m_coordinator.takeResetRequest(request, m_preferredTrailingWidth) &&
        !m_coordinator.isCollapsed())
        applyTrailingWidth();
}

void SmoothSplitView::applyTrailingWidth()
{
    // Before it is shown the view has a made-up width; the first resize
    // after showing schedules the application instead.
    const double width = m_split->isVisible() ? m_split->width() : 0;
    const auto position = m_coordinator.beginApplying(width, DorvikSplitView::dividerThickness);
    if (!position)
        return;
    m_split->placeDivider(int(*position));
    ++m_applicationCount;
    m_coordinator.finishApplying();
}

void SmoothSplitView::scheduleApplication()
{
    QTimer::singleShot(0, this, [self = QPointer<SmoothSplitView>(this)] {
        if (!self)
            return;
        self->m_coordinator.abandonApplying();
        if (!self->m_coordinator.isCollapsed())
            self->applyTrailingWidth();
    });
}

bool SmoothSplitView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_trailing && event->type() == QEvent::Resize && !m_trailing->isHidden() &&
        m_coordinator.trailingResized(m_trailing->width()))
        scheduleApplication();
    return QWidget::eventFilter(watched, event);
}
