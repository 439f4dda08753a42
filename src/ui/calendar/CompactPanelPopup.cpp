#include "ui/calendar/CompactPanelPopup.h"

#include "ui/base/ScreenPlacement.h"
#include "ui/calendar/DayTaskPanel.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int gapBelowAnchor = 6;

} // namespace

CompactPanelPopup::CompactPanelPopup(Settings &settings, const Clock &clock, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(u"compactDayPanel"_s);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new DayTaskPanel(settings, clock, this);
    m_panel->setFixedSize(panelSize);
    layout->addWidget(m_panel);
}

void CompactPanelPopup::showUnder(const QWidget *anchor)
{
    m_anchor = anchor;
    adjustSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    if (const std::optional<QRect> available =
            ScreenPlacement::availableAt(anchorRect.center(), anchor))
        move(ScreenPlacement::underTrailing(anchorRect, size(), *available, gapBelowAnchor));
    else
        move(anchorRect.right() + 1 - width(), anchorRect.bottom() + 1 + gapBelowAnchor);
    show();
}

// A press on the anchor closes the popup and stops there: passed on, it
// would click the button and open the popup again.
void CompactPanelPopup::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(global)))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

void CompactPanelPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}
