#include "ui/base/BannerOverlay.h"

#include "ui/base/DorvikPalette.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

BannerOverlay::BannerOverlay(QWidget &content, QWidget &host, int topReach)
    : QWidget(&host), m_content(content), m_topReach(topReach)
{
    setObjectName(QStringLiteral("bannerOverlay"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 1);
    m_stack->setSpacing(0);
    // The content moves within the host when anything around it does.
    for (QWidget *widget = &content; widget && widget != &host; widget = widget->parentWidget())
        widget->installEventFilter(this);
    hide();
}

void BannerOverlay::addBanner(QWidget *banner)
{
    m_stack->addWidget(banner);
    m_banners.append(banner);
    banner->installEventFilter(this);
    follow();
}

bool BannerOverlay::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A banner's text changed its height.
    if (event->type() == QEvent::LayoutRequest)
        follow();
    return handled;
}

bool BannerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (watched != this)
            follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BannerOverlay::follow()
{
    const bool anyShown = std::any_of(m_banners.cbegin(), m_banners.cend(),
                                      [](QWidget *b) { return !b->isHidden(); });
    if (!anyShown) {
        hide();
        return;
    }
    m_stack->invalidate();
    const int width = m_content.width();
    const int height = m_stack->hasHeightForWidth() ? m_stack->totalHeightForWidth(width)
                                                    : m_stack->totalSizeHint().height();
    const QPoint origin = m_content.mapTo(parentWidget(), QPoint(0, -m_topReach));
    setGeometry(origin.x(), origin.y(), width, height);
    show();
    raise();
}

// Opaque, with the popovers' edge along the bottom: it reads as a layer over
// the content, not as a row of it.
void BannerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
    painter.setPen(DorvikPalette::popoverEdge(palette()));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
