#include "ui/base/BannerOverlay.h"

#include "ui/base/DorvikPalette.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>

BannerOverlay::BannerOverlay(QWidget &span, QWidget &content, QWidget &host)
    : QWidget(&host), m_span(span), m_content(content)
{
    setObjectName(QStringLiteral("bannerOverlay"));
    m_room = new QWidget(&host);
    m_room->setObjectName(QStringLiteral("bannerRoom"));
    m_room->setFixedHeight(0);
    // The span moves within the host when anything around it does.
    for (QWidget *widget = &span; widget && widget != &host; widget = widget->parentWidget())
        widget->installEventFilter(this);
    m_room->installEventFilter(this);
    content.installEventFilter(this);
    hide();
}

void BannerOverlay::addBanner(QWidget *banner)
{
    banner->setParent(this);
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

int BannerOverlay::bannerHeight(const QWidget &banner) const
{
    const int width = m_span.width();
    return banner.hasHeightForWidth() ? banner.heightForWidth(width) : banner.sizeHint().height();
}

// The banners shown, stacked, and a line below them for the edge.
int BannerOverlay::bannersHeight() const
{
    int height = 0;
    for (const QWidget *banner : m_banners) {
        if (!banner->isHidden())
            height += bannerHeight(*banner);
    }
    return height == 0 ? 0 : height + 1;
}

// Placed by hand rather than by a layout: a banner's size changes with its
// text, and the overlay's height must follow in the same pass.
void BannerOverlay::stackBanners()
{
    int y = 0;
    for (QWidget *banner : std::as_const(m_banners)) {
        if (banner->isHidden())
            continue;
        const int height = bannerHeight(*banner);
        banner->setGeometry(0, y, width(), height);
        // Its text takes the new width now, not a turn later, so that no
        // paint or reader meets the message at its old width.
        if (QLayout *layout = banner->layout())
            layout->activate();
        y += height;
    }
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
        stackBanners();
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
