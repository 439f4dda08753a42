#include "ui/calendar/GlobalSearchResultDelegate.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/FocusRing.h"
#include "ui/calendar/GlobalSearchResultModel.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int insetMargin = 10;
constexpr int rowPadding = 10;
constexpr int symbolFrame = 20;
constexpr int symbolSize = 16;
constexpr int chevronSize = 10;
constexpr int spacing = 11;
constexpr int lineSpacing = 3;

using RowKind = GlobalSearchResultModel::RowKind;

RowKind kindOf(const QModelIndex &index)
{
    return RowKind(index.data(GlobalSearchResultModel::kindRole).toInt());
}

// Breeze's only checkmark at this size is a filled emblem, which a tint
// turns into a blot; the outline with its tick is drawn instead.
void paintCheckCircle(QPainter &painter, const QRect &rect)
{
    const QRectF circle = QRectF(rect).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(DorvikPalette::systemBlue(), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const QPointF tick[] = {
        circle.topLeft() + QPointF(circle.width() * 0.28, circle.height() * 0.52),
        circle.topLeft() + QPointF(circle.width() * 0.44, circle.height() * 0.68),
        circle.topLeft() + QPointF(circle.width() * 0.72, circle.height() * 0.34)};
    painter.drawPolyline(tick, 3);
}

} // namespace

GlobalSearchResultDelegate::GlobalSearchResultDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_titleFont(DorvikTheme::font(DorvikTheme::TextStyle::body)),
      m_dateFont(DorvikTheme::font(DorvikTheme::TextStyle::caption)),
      m_headingFont(DorvikTheme::font(DorvikTheme::TextStyle::headline))
{}

QSize GlobalSearchResultDelegate::sizeHint(const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    return QSize(option.rect.width(),
                 kindOf(index) == RowKind::heading ? headingHeight : resultHeight);
}

void GlobalSearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (kindOf(index) == RowKind::heading)
        paintHeading(*painter, option, index);
    else
        paintResult(*painter, option, index);
    painter->restore();
}

void GlobalSearchResultDelegate::paintHeading(QPainter &painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    const QRect area = option.rect.adjusted(insetMargin + rowPadding, 0, -insetMargin, -4);
    painter.setFont(m_headingFont);
    painter.setPen(DorvikPalette::secondaryText(option.palette));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                     index.data().toString());
}

void GlobalSearchResultDelegate::paintResult(QPainter &painter, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    const QRect plate = option.rect.adjusted(insetMargin, 1, -insetMargin, -1);
    QColor fill = option.palette.color(QPalette::Base);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
        fill = DorvikPalette::segmentFill(option.palette);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(plate), 8, 8);
    painter.fillPath(shape, fill);

    const QRect content = plate.adjusted(rowPadding, 0, -rowPadding, 0);
    const bool isEvent = kindOf(index) == RowKind::event;
    const QRect symbolRect(content.left() + (symbolFrame - symbolSize) / 2,
                           content.center().y() - symbolSize / 2 + 1, symbolSize, symbolSize);
    if (isEvent)
        painter.drawPixmap(symbolRect,
                           symbol(u"calendar"_s, DorvikPalette::systemBlue(), symbolSize));
    else
        paintCheckCircle(painter, symbolRect);

    const QColor tertiary = DorvikPalette::tertiaryText(option.palette);
    const QRect chevronRect(content.right() - chevronSize + 1,
                            content.center().y() - chevronSize / 2 + 1, chevronSize, chevronSize);
    painter.drawPixmap(chevronRect, symbol(u"chevron.right"_s, tertiary, chevronSize));

    const int textLeft = content.left() + symbolFrame + spacing;
    const int textWidth = std::max(0, chevronRect.left() - spacing - textLeft);
    const QFontMetrics titleMetrics(m_titleFont);
    const QFontMetrics dateMetrics(m_dateFont);
    const int textHeight = titleMetrics.height() + lineSpacing + dateMetrics.height();
    const int top = content.center().y() - textHeight / 2 + 1;

    painter.setFont(m_titleFont);
    painter.setPen(option.palette.color(QPalette::Text));
    painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    painter.setFont(m_dateFont);
    painter.setPen(DorvikPalette::secondaryText(option.palette));
    painter.drawText(
        QRect(textLeft, top + titleMetrics.height() + lineSpacing, textWidth, dateMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        index.data(GlobalSearchResultModel::dateTextRole).toString());

    // The keyboard's ring round the current row, kept inside the row so
    // that its neighbours do not paint over it.
    if ((option.state & QStyle::State_HasFocus) && option.widget &&
        FocusRing::showsOn(*option.widget)) {
        const int side = insetMargin - FocusRing::margin();
        FocusRing::paint(painter, option.rect.adjusted(side, 0, -side, 0));
    }
}

const QPixmap &GlobalSearchResultDelegate::symbol(const QString &name, const QColor &color,
                                                  int size) const
{
    const QString key = name + u'/' + color.name(QColor::HexArgb);
    auto found = m_symbols.find(key);
    if (found != m_symbols.end())
        return *found;
    QPixmap pixmap = DorvikTheme::icon(name).pixmap(size, size);
    QPainter tint(&pixmap);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(pixmap.rect(), color);
    tint.end();
    return *m_symbols.insert(key, pixmap);
}
