#include "DorvikOverlayScrollView.h"

#include "DorvikPalette.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

class DorvikOverlayScrollView::Thumb : public QWidget
{
public:
    explicit Thumb(DorvikOverlayScrollView &view) : QWidget(&view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("overlayScrollThumb"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DorvikPalette::scrollThumb(palette()));
        const QRectF thumb = m_view.thumbRect();
        painter.drawRoundedRect(QRectF(0, thumb.top(), thumb.width(), thumb.height()), 2, 2);
    }

private:
    DorvikOverlayScrollView &m_view;
};

DorvikOverlayScrollView::DorvikOverlayScrollView(int contentTrailingInset, QWidget *parent)
    : QScrollArea(parent), m_contentTrailingInset(contentTrailingInset),
      m_hideTimer(new QTimer(this)), m_thumb(new Thumb(*this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, m_contentTrailingInset, 0);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(hideDelayMilliseconds);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        m_showsIndicator = false;
        m_thumb->hide();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateMetrics(true); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateMetrics(false); });
    m_thumb->hide();
}

void DorvikOverlayScrollView::setContent(QWidget *content)
{
    setWidget(content);
    updateMetrics(false);
}

QRectF DorvikOverlayScrollView::thumbRect() const
{
    const double visible = viewport()->height();
    const double content = m_metrics.contentHeight;
    if (content <= visible + 1)
        return {};
    const double height = std::max(visible * visible / content, minimumThumbHeight);
    double progress = m_metrics.offset / std::max(content - visible, 1.0);
    if (std::isnan(progress) || progress < 0)
        progress = 0;
    progress = std::min(progress, 1.0);
    return {double(width() - 5), progress * std::max(visible - height, 0.0), 4, height};
}

void DorvikOverlayScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateMetrics(false);
}

void DorvikOverlayScrollView::updateMetrics(bool scrolled)
{
    const QWidget *content = widget();
    m_metrics = {double(std::max(0, verticalScrollBar()->value())),
                 content ? double(content->height()) : 0.0};
    placeThumb();
    if (!scrolled)
        return;
    m_showsIndicator = true;
    m_thumb->setVisible(!thumbRect().isEmpty());
    m_thumb->raise();
    m_hideTimer->start();
}

void DorvikOverlayScrollView::placeThumb()
{
    const QRectF thumb = thumbRect();
    m_thumb->setGeometry(QRect(int(thumb.left()), 0, 4, viewport()->height()));
    m_thumb->update();
}
