#include "SeriesResultBanner.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int padding = 12;
constexpr qreal cornerRadius = 12;
constexpr int iconSize = 16;

} // namespace

SeriesResultBanner::SeriesResultBanner(std::function<void()> openResult, QWidget *parent)
    : QWidget(parent), m_openResult(std::move(openResult))
{
    setObjectName(QStringLiteral("seriesResultBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding + topGap, padding, padding);
    row->setSpacing(12);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("seriesResultBannerIcon"));
    DorvikTheme::setSymbol(*icon, QStringLiteral("exclamationmark.circle"), iconSize);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_label = DorvikTheme::plainLabel(QString(), DorvikTheme::TextStyle::callout, false, this);
    m_label->setObjectName(QStringLiteral("seriesResultBannerText"));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_button = new QPushButton(checkButtonText, this);
    m_button->setObjectName(QStringLiteral("seriesResultBannerButton"));
    m_button->setAutoDefault(false);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, [this] { m_openResult(); });
}

QString SeriesResultBanner::text(const QString &kind)
{
    if (kind == u"seriesSplit")
        return QStringLiteral("今回以降の編集結果を確認してください");
    if (kind == u"seriesTrim")
        return QStringLiteral("今回以降の削除結果を確認してください");
    if (kind == u"seriesUpdate")
        return QStringLiteral("シリーズ全体の編集結果を確認してください");
    return QStringLiteral("シリーズ全体の削除結果を確認してください");
}

void SeriesResultBanner::setKind(const QString &kind)
{
    m_label->setText(text(kind));
    adjustSize();
}

QString SeriesResultBanner::text() const
{
    return m_label->text();
}

void SeriesResultBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(DorvikPalette::softHairline(palette()), 1));
    painter.setBrush(DorvikPalette::surface(palette()));
    const QRectF plate = QRectF(rect()).adjusted(0.5, topGap + 0.5, -0.5, -0.5);
    painter.drawRoundedRect(plate, cornerRadius, cornerRadius);
}
