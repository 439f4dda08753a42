#include "ui/base/BannerOverlay.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/PointerPlace.h"
#include "ui/base/PointerPressHold.h"
#include "ui/base/SpokenValue.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

namespace {
// The edge along the top that sets the row off from the content it lies on.
constexpr int edge = 1;
constexpr int foldButtonMargin = 12;
} // namespace

BannerOverlay::BannerOverlay(QWidget &span, QWidget &content, QWidget &host)
    : QWidget(&host), m_span(span), m_content(content), m_hold(new PointerPressHold(this))
{
    setObjectName(QStringLiteral("bannerOverlay"));
    m_room = new QWidget(&host);
    m_room->setObjectName(QStringLiteral("bannerRoom"));
    m_room->setFixedHeight(0);
    m_foldButton = new QToolButton(this);
    m_foldButton->setObjectName(QStringLiteral("bannerFoldButton"));
    m_foldButton->setAutoRaise(true);
    m_foldButton->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    m_foldButton->hide();
    connect(m_foldButton, &QToolButton::clicked, this, [this] { setUnfolded(!m_unfolded); });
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
    if (!banner->isHidden())
        m_arrivals.append(banner);
    banner->installEventFilter(this);
    follow();
}

void BannerOverlay::setBottomEdgeFree(std::function<bool(int change)> isFree)
{
    m_bottomEdgeFree = std::move(isFree);
}

void BannerOverlay::retryRoom()
{
    settleRoom();
}

bool BannerOverlay::keepsScrolledContent(const QScrollBar &bar, int change)
{
    return change <= 0 || bar.value() <= std::max(bar.minimum(), bar.maximum() - change);
}

QList<QWidget *> BannerOverlay::shownBanners() const
{
    return m_arrivals;
}

void BannerOverlay::setUnfolded(bool unfolded)
{
    unfolded = unfolded && m_arrivals.size() > 1;
    if (unfolded == m_unfolded)
        return;
    m_unfolded = unfolded;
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
    auto *banner = qobject_cast<QWidget *>(watched);
    const bool isBanner = banner && m_banners.contains(banner);
    // The window is watched for the pointer only: its own showing, hiding
    // and closing say nothing of the room.
    const bool isWindow = watched == window();
    if (isWindow && event->type() != QEvent::Enter && event->type() != QEvent::Leave)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::Enter:
        // Once whatever took the pointer (a popover opening) has shown.
        if (watched == &m_content || watched == window())
            QMetaObject::invokeMethod(this, &BannerOverlay::settleRoom, Qt::QueuedConnection);
        break;
    case QEvent::ShowToParent:
        if (isBanner) {
            m_arrivals.removeOne(banner);
            m_arrivals.append(banner);
        }
        follow();
        break;
    case QEvent::HideToParent:
        if (isBanner)
            m_arrivals.removeOne(banner);
        follow();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A banner's own geometry is set here.
        if (!isBanner)
            follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Room for the count beside the newest banner when there are others.
int BannerOverlay::rowWidth() const
{
    const int width = m_span.width();
    if (m_arrivals.size() < 2)
        return width;
    return std::max(0, width - m_foldButton->sizeHint().width() - foldButtonMargin);
}

int BannerOverlay::bannerHeight(const QWidget &banner) const
{
    const int width = rowWidth();
    return banner.hasHeightForWidth() ? banner.heightForWidth(width) : banner.sizeHint().height();
}

// As tall as the tallest banner shown, so that the room keeps its height
// whichever of them is the newest.
int BannerOverlay::foldedHeight() const
{
    int height = 0;
    for (const QWidget *banner : m_arrivals)
        height = std::max(height, bannerHeight(*banner));
    return m_arrivals.isEmpty() ? 0 : edge + height;
}

int BannerOverlay::stackHeight() const
{
    if (!m_unfolded)
        return foldedHeight();
    int height = edge;
    for (const QWidget *banner : m_arrivals)
        height += bannerHeight(*banner);
    return height;
}

// Placed by hand rather than by a layout: a banner's size changes with its
// text, and the overlay's height must follow in the same pass. Unfolded,
// the newest stays at the bottom, where the folded row was.
void BannerOverlay::stackBanners()
{
    const int width = rowWidth();
    int y = height();
    for (qsizetype index = m_arrivals.size() - 1; index >= 0; --index) {
        QWidget *banner = m_arrivals[index];
        const bool inView = m_unfolded || index == m_arrivals.size() - 1;
        const int bannerHeight = m_unfolded ? this->bannerHeight(*banner) : height() - edge;
        // A folded banner stays shown to its owner, out of sight and out of
        // the keyboard's reach.
        banner->setEnabled(inView);
        if (!inView) {
            banner->setGeometry(0, height(), width, bannerHeight);
            continue;
        }
        y -= bannerHeight;
        banner->setGeometry(0, y, width, bannerHeight);
        // Its text takes the new width now, not a turn later, so that no
        // paint or reader meets the message at its old width.
        if (QLayout *layout = banner->layout())
            layout->activate();
    }
    placeFoldButton();
}

// The count of the others, or the way back to one row.
void BannerOverlay::nameFoldButton()
{
    const qsizetype others = m_arrivals.size() - 1;
    if (others < 1)
        return;
    m_foldButton->setText(m_unfolded ? QStringLiteral("たたむ")
                                     : QStringLiteral("ほか%1件").arg(others));
    // Called on every move and layout of the window: only a new count or
    // direction is news to a reader.
    SpokenValue::name(*m_foldButton,
                      m_unfolded ? QStringLiteral("メッセージをたたむ")
                                 : QStringLiteral("ほかのメッセージ%1件を表示").arg(others));
}

void BannerOverlay::placeFoldButton()
{
    if (m_arrivals.size() < 2) {
        m_foldButton->hide();
        return;
    }
    const QSize size = m_foldButton->sizeHint();
    const QWidget *newest = m_arrivals.last();
    m_foldButton->setGeometry(width() - size.width() - foldButtonMargin / 2,
                              newest->geometry().center().y() - size.height() / 2, size.width(),
                              size.height());
    m_foldButton->show();
    m_foldButton->raise();
}

void BannerOverlay::follow()
{
    if (m_arrivals.size() < 2)
        m_unfolded = false;
    nameFoldButton();
    // The window gets its own when the host was placed after construction.
    if (QWidget *top = window(); top != this)
        top->installEventFilter(this);
    const int height = stackHeight();
    const QRect area = isVisible() ? geometry() : QRect();
    if (height == 0) {
        hide();
    } else {
        const QPoint bottom = m_room->mapTo(parentWidget(), QPoint(0, m_room->height()));
        const QPoint left = m_span.mapTo(parentWidget(), QPoint(0, 0));
        setGeometry(left.x(), bottom.y() - height, m_span.width(), height);
        stackBanners();
        show();
        raise();
    }
    if (area != (isVisible() ? geometry() : QRect()))
        Q_EMIT areaChanged();
    settleRoom();
}

// The room changes only while that moves nothing the user aims at. A
// popover or a dialog takes the pointer from the content, but the user
// comes back to what they aimed at before it opened; so does one who went
// to another window.
bool BannerOverlay::roomMayChange(int change) const
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    if (m_bottomEdgeFree && m_bottomEdgeFree(-change))
        return true;
    return window()->underMouse() && !PointerPlace::isOver(m_content);
}

void BannerOverlay::settleRoom()
{
    const int height = stackHeight();
    const int change = height - m_room->minimumHeight();
    if (change == 0)
        return;
    // A press or a drag keeps everything where it is until it ends.
    if (m_hold->isHolding()) {
        m_hold->apply([this] { settleRoom(); });
        return;
    }
    if (!roomMayChange(change))
        return;
    m_room->setFixedHeight(height);
    // Laid out in the same pass, so that the room's bottom edge, where the
    // banners stand, stays put between the two.
    if (QLayout *layout = m_room->parentWidget()->layout())
        layout->activate();
    update();
}

// Opaque, with the popovers' edge along the top, so that it reads as a
// layer and not as a row of the content.
void BannerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
    painter.setPen(DorvikPalette::popoverEdge(palette()));
    painter.drawLine(0, 0, width() - 1, 0);
}
