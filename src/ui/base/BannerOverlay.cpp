#include "ui/base/BannerOverlay.h"

#include "ui/base/DorvikPalette.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

BannerOverlay::BannerOverlay(QWidget &span, QWidget &content, QWidget &host)
    : QWidget(&host), m_span(span), m_content(content)
{
    setObjectName(QStringLiteral("bannerOverlay"));
    m_room = new QWidget(&host);
    m_room->setObjectName(QStringLiteral("bannerRoom"));
    m_room->setFixedHeight(0);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 1);
    m_stack->setSpacing(0);
    // The span moves within the host when anything around it does.
    for (QWidget *widget = &span; widget && widget != &host; widget = widget->parentWidget())
        widget->installEventFilter(this);
    m_room->installEventFilter(this);
    content.installEventFilter(this);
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
    case QEvent::Leave:
        // Once whatever took the pointer (a popover opening) has shown.
        if (watched == &m_content)
            QMetaObject::invokeMethod(this, &BannerOverlay::settleRoom, Qt::QueuedConnection);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

int BannerOverlay::bannersHeight() const
{
    const bool anyShown = std::any_of(m_banners.cbegin(), m_banners.cend(),
                                      [](const QWidget *banner) { return !banner->isHidden(); });
    if (!anyShown)
        return 0;
    const int width = m_span.width();
    return m_stack->hasHeightForWidth() ? m_stack->totalHeightForWidth(width)
                                        : m_stack->totalSizeHint().height();
}

void BannerOverlay::follow()
{
    const int height = bannersHeight();
    if (height == 0) {
        hide();
    } else {
        const QPoint top = m_room->mapTo(parentWidget(), QPoint(0, 0));
        const QPoint left = m_span.mapTo(parentWidget(), QPoint(0, 0));
        setGeometry(left.x(), top.y(), m_span.width(), height);
        show();
        raise();
    }
    settleRoom();
}

// The room changes only while nothing it would move is under the pointer.
// A popover or a dialog takes the pointer from the content, but the user
// comes back to what they aimed at before it opened.
void BannerOverlay::settleRoom()
{
    const int height = bannersHeight();
    if (m_room->minimumHeight() == height || m_content.underMouse() ||
        QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    m_room->setFixedHeight(height);
    update();
}

// Opaque; while it lies over the content, with the popovers' edge along the
// bottom, so that it reads as a layer and not as a row of the content.
void BannerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
    if (m_room->minimumHeight() >= height())
        return;
    painter.setPen(DorvikPalette::popoverEdge(palette()));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
