#include "UndoNoticeBanner.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Draws the capsule behind the notice's text and button.
class Capsule final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(DorvikPalette::softHairline(palette()), 1));
        painter.setBrush(DorvikPalette::surface(palette()));
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = shape.height() / 2;
        painter.drawRoundedRect(shape, radius, radius);
    }
};

} // namespace

UndoNoticeBanner::UndoNoticeBanner(std::function<void()> undo, QWidget *parent)
    : QWidget(parent), m_undo(std::move(undo))
{
    setObjectName(QStringLiteral("undoNoticeBanner"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);

    m_capsule = new Capsule(this);
    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    m_label = new QLabel(m_capsule);
    m_label->setObjectName(QStringLiteral("undoNoticeText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(DorvikTheme::font(DorvikTheme::TextStyle::body));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_button = new QPushButton(undoButtonText, m_capsule);
    m_button->setObjectName(QStringLiteral("undoNoticeUndoButton"));
    m_button->setFlat(true);
    m_button->setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    outer->addWidget(m_capsule);

    auto *shadow = new QGraphicsDropShadowEffect(m_capsule);
    shadow->setBlurRadius(shadowMargin * 2);
    shadow->setOffset(0, 0);
    shadow->setColor(DorvikPalette::softShadow(palette()));
    m_capsule->setGraphicsEffect(shadow);

    connect(m_button, &QPushButton::clicked, this, [this] { m_undo(); });
}

void UndoNoticeBanner::setText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
}

QString UndoNoticeBanner::text() const
{
    return m_label->text();
}
