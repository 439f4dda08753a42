#include "WindowOverlays.h"

#include "CompactSidebar.h"
#include "SeriesResultBanner.h"
#include "UndoNoticeBanner.h"
#include "ui/base/BannerOverlay.h"
#include "ui/base/PointerPlace.h"
#include "ui/base/SpokenMessage.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace {

constexpr int panelAnimationMilliseconds = 180;

} // namespace

WindowOverlays::WindowOverlays(QWidget &window, const QStackedWidget &screens, Actions actions)
    : QObject(&window), m_window(window), m_screens(screens)
{
    // Banners draw over the top and the bottom of the screen.
    m_seriesBannerSlot = makeBannerSlot(window, QStringLiteral("seriesResultBannerSlot"));
    m_seriesBanner =
        new SeriesResultBanner(std::move(actions.openSeriesResult), m_seriesBannerSlot);
    m_seriesBannerSlot->layout()->addWidget(m_seriesBanner);
    m_undoBannerSlot = makeBannerSlot(window, QStringLiteral("undoBannerSlot"));
    m_undoBanner = new UndoNoticeBanner(std::move(actions.undoFromNotice), m_undoBannerSlot);
    m_undoBannerSlot->layout()->addWidget(m_undoBanner);
    buildSidePanel(std::move(actions.sidePanel));
}

QWidget *WindowOverlays::makeBannerSlot(QWidget &window, const QString &name)
{
    auto *slot = new QWidget(&window);
    slot->setObjectName(name);
    slot->hide();
    auto *layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

void WindowOverlays::buildSidePanel(SidePanel::Actions actions)
{
    m_sidePanel = new SidePanel(std::move(actions), &m_window);
    auto *shadow = new QGraphicsDropShadowEffect(m_sidePanel);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    shadow->setBlurRadius(16);
    shadow->setOffset(5, 0);
    m_sidePanel->setGraphicsEffect(shadow);
    m_sidePanel->hide();
}

void WindowOverlays::place()
{
    const int width = m_window.width();
    m_sidePanel->setGeometry(CompactSidebar::fixedWidth, 0, SidePanel::fixedWidth,
                             m_window.height());
    const int screenLeft = CompactSidebar::fixedWidth;
    // The result banner hangs centred at the top.
    const QSize banner = m_seriesBannerSlot->isVisible() ? m_seriesBanner->sizeHint() : QSize(0, 0);
    m_seriesBannerSlot->setGeometry(screenLeft + (width - screenLeft - banner.width()) / 2, 0,
                                    banner.width(), banner.height());
    m_seriesBannerSlot->raise();
    placeUndoNotice();
    m_sidePanel->raise();
}

void WindowOverlays::setSidePanel(const std::optional<SidePanel::Contents> &contents)
{
    if (!contents) {
        if (!m_sidePanel->isHidden())
            m_sidePanel->hide();
        return;
    }
    m_sidePanel->setContents(*contents);
    if (!m_sidePanel->isHidden())
        return;
    place();
    m_sidePanel->show();
    m_sidePanel->raise();
    auto *slide = new QPropertyAnimation(m_sidePanel, "pos", m_sidePanel);
    slide->setDuration(panelAnimationMilliseconds);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(QPoint(CompactSidebar::fixedWidth - SidePanel::fixedWidth / 4, 0));
    slide->setEndValue(QPoint(CompactSidebar::fixedWidth, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void WindowOverlays::setSeriesResult(const std::optional<QString> &kind)
{
    if (kind)
        m_seriesBanner->setKind(*kind);
    m_seriesBannerSlot->setVisible(kind.has_value());
    place();
}

void WindowOverlays::setUndoNotice(const std::optional<QString> &text)
{
    if (text)
        m_undoBanner->setText(*text);
    m_undoBannerSlot->setVisible(text.has_value());
    SpokenMessage::announce(*m_undoBanner, QStringLiteral("undoNotice"), text.value_or(QString()));
    placeUndoNotice();
}

// The notice sits centred 18 px above the bottom edge, or as far above the
// screen's message banners, so that their retry stays in view and within
// reach. It waits while the pointer is on it: what the user aims at stays.
void WindowOverlays::placeUndoNotice()
{
    const QSize notice = m_undoBannerSlot->isVisible() ? m_undoBanner->sizeHint() : QSize(0, 0);
    const int bottomGap = 18 - UndoNoticeBanner::shadowMargin;
    int bottom = m_window.height() - bottomGap;
    for (BannerOverlay *banners : m_screens.currentWidget()->findChildren<BannerOverlay *>()) {
        connect(banners, &BannerOverlay::areaChanged, this, &WindowOverlays::placeUndoNotice,
                Qt::UniqueConnection);
        if (banners->isVisible())
            bottom = std::min(bottom, banners->mapTo(&m_window, QPoint(0, 0)).y() - bottomGap);
    }
    const QRect place(CompactSidebar::fixedWidth +
                          (m_window.width() - CompactSidebar::fixedWidth - notice.width()) / 2,
                      bottom - notice.height(), notice.width(), notice.height());
    if (place == m_undoBannerSlot->geometry())
        return;
    if (!notice.isEmpty() && m_undoBannerSlot->geometry().size() == notice &&
        PointerPlace::isOver(*m_undoBannerSlot)) {
        m_undoBannerSlot->installEventFilter(this);
        return;
    }
    m_undoBannerSlot->setGeometry(place);
    m_undoBannerSlot->raise();
}

bool WindowOverlays::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_undoBannerSlot && event->type() == QEvent::Leave) {
        m_undoBannerSlot->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &WindowOverlays::placeUndoNotice, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
