#include "ui/capture/MenuBarTodayDelegate.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"
#include "ui/capture/MenuBarTodayModel.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

using Style = DorvikTheme::TextStyle;

constexpr int headerHeight = 20;
constexpr int headerSpacing = 7;
constexpr int headerIconSize = 14;
constexpr int eventVerticalPadding = 8;
constexpr int taskVerticalPadding = 10;
constexpr int emptyVerticalPadding = 10;
constexpr int barHeight = 30;
constexpr int contentSpacing = 10;

QFont font(Style style, QFont::Weight weight = QFont::Normal)
{
    QFont chosen = DorvikTheme::font(style);
    chosen.setWeight(weight);
    return chosen;
}

int lineHeight(Style style)
{
    return QFontMetrics(font(style)).height();
}

void drawOneLine(QPainter &painter, const QRect &rect, const QFont &font, const QString &text,
                 int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.drawText(rect, flags | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

QRect MenuBarTodayDelegate::markRect(const QRect &rowRect)
{
    const int cardHeight = rowRect.height() - rowSpacing;
    return {rowRect.left() + horizontalPadding, rowRect.top() + (cardHeight - markSize) / 2,
            markSize, markSize};
}

QColor MenuBarTodayDelegate::cardColor(const QPalette &palette)
{
    return DorvikPalette::isDark(palette) ? QColor::fromRgbF(0.19f, 0.19f, 0.19f)
                                          : QColor(Qt::white);
}

QString MenuBarTodayDelegate::timeText(const CalendarEventRecord &event)
{
    if (event.isAllDay())
        return u"終日"_s;
    if (!event.startAt())
        return {};
    return QLocale(QLocale::Japanese, QLocale::Japan)
        .toString(event.startAt()->toLocalTime().time(), QLocale::ShortFormat);
}

QSize MenuBarTodayDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const auto *model = qobject_cast<const MenuBarTodayModel *>(index.model());
    int height = 0;
    switch (model->row(index.row()).kind) {
    case MenuBarTodayModel::Kind::header:
        height = headerHeight;
        break;
    case MenuBarTodayModel::Kind::emptyText:
        height = 2 * emptyVerticalPadding + lineHeight(Style::subheadline);
        break;
    case MenuBarTodayModel::Kind::event:
        height = 2 * eventVerticalPadding + std::max(barHeight, lineHeight(Style::caption) + 2 +
                                                                    lineHeight(Style::subheadline));
        break;
    case MenuBarTodayModel::Kind::task:
        height = 2 * taskVerticalPadding + std::max(markSize, lineHeight(Style::subheadline));
        break;
    }
    return {option.rect.width(), height + rowSpacing};
}

void MenuBarTodayDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto *model = qobject_cast<const MenuBarTodayModel *>(index.model());
    const MenuBarTodayModel::Row &row = model->row(index.row());
    const QRect card = option.rect.adjusted(0, 0, 0, -rowSpacing);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.kind == MenuBarTodayModel::Kind::header) {
        paintHeader(*painter, card, option.palette, row.symbol, row.text, row.count);
    } else {
        QPainterPath path;
        path.addRoundedRect(QRectF(card), cardRadius, cardRadius);
        painter->fillPath(path, cardColor(option.palette));
        if (row.kind == MenuBarTodayModel::Kind::emptyText)
            paintEmptyText(*painter, card, option.palette, row.text);
        else if (row.kind == MenuBarTodayModel::Kind::event)
            paintEvent(*painter, card, option.palette, *row.event);
        else
            paintTask(*painter, card, option.palette, *row.task);
    }
    painter->restore();
}

void MenuBarTodayDelegate::paintHeader(QPainter &painter, const QRect &rect,
                                       const QPalette &palette, const QString &symbol,
                                       const QString &title, qsizetype count) const
{
    const QRect icon(rect.left(), rect.center().y() - headerIconSize / 2 + 1, headerIconSize,
                     headerIconSize);
    paintHeaderSymbol(painter, icon, palette, symbol);

    const QFont countFont = font(Style::caption, QFont::Medium);
    const QString countText = QString::number(count);
    const int capsuleWidth = QFontMetrics(countFont).horizontalAdvance(countText) + 14;
    const int capsuleHeight = QFontMetrics(countFont).height() + 4;
    const QRectF capsule(rect.right() + 1 - capsuleWidth, rect.center().y() - capsuleHeight / 2.0,
                         capsuleWidth, capsuleHeight);
    QColor capsuleFill = palette.color(QPalette::WindowText);
    capsuleFill.setAlphaF(0.055f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsuleFill);
    painter.drawRoundedRect(capsule, capsuleHeight / 2.0, capsuleHeight / 2.0);
    painter.setPen(DorvikPalette::secondaryText(palette));
    painter.setFont(countFont);
    painter.drawText(capsule, Qt::AlignCenter, countText);

    painter.setPen(palette.color(QPalette::WindowText));
    const int titleLeft = icon.right() + 1 + headerSpacing;
    drawOneLine(painter,
                QRect(titleLeft, rect.top(), int(capsule.left()) - headerSpacing - titleLeft,
                      rect.height()),
                font(Style::subheadline, QFont::DemiBold), title);
}

// Breeze's check mark is a filled badge at this size, so the tasks' symbol is
// drawn as the open completion mark in the accent.
void MenuBarTodayDelegate::paintHeaderSymbol(QPainter &painter, const QRect &icon,
                                             const QPalette &palette, const QString &symbol) const
{
    const QColor accent =
        DorvikPalette::standingOut(m_accent, palette, DorvikPalette::minimumMarkContrast);
    if (symbol == u"checkmark.circle") {
        painter.setPen(QPen(accent, 1.4));
        painter.setBrush(Qt::NoBrush);
        const QRectF circle = QRectF(icon).adjusted(1, 1, -1, -1);
        painter.drawEllipse(circle);
        paintCheck(painter, circle, accent);
        return;
    }
    // The symbol takes the accent: its alpha is kept and its colour replaced.
    QPixmap pixmap =
        DorvikTheme::icon(symbol).pixmap(icon.size(), painter.device()->devicePixelRatioF());
    QPainter tint(&pixmap);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(pixmap.rect(), accent);
    tint.end();
    painter.drawPixmap(icon, pixmap);
}

void MenuBarTodayDelegate::paintCheck(QPainter &painter, const QRectF &circle, const QColor &ink)
{
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = circle.center();
    const double s = circle.width() / 4;
    painter.drawPolyline(QList<QPointF>{
        {c.x() - s, c.y()}, {c.x() - s / 3, c.y() + s * 0.8}, {c.x() + s * 1.1, c.y() - s * 0.8}});
}

void MenuBarTodayDelegate::paintEmptyText(QPainter &painter, const QRect &card,
                                          const QPalette &palette, const QString &text) const
{
    painter.setPen(DorvikPalette::secondaryText(palette));
    drawOneLine(painter, card.adjusted(horizontalPadding, 0, -horizontalPadding, 0),
                font(Style::subheadline), text);
}

void MenuBarTodayDelegate::paintEvent(QPainter &painter, const QRect &card, const QPalette &palette,
                                      const CalendarEventRecord &event) const
{
    const QRectF bar(card.left() + horizontalPadding, card.center().y() - barHeight / 2.0 + 0.5, 3,
                     barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HexColor::color(CalendarColorOverrides::displayColorHex(event, m_overrides)));
    painter.drawRoundedRect(bar, 1.5, 1.5);

    const int left = int(bar.right()) + contentSpacing;
    const int width = card.right() - horizontalPadding - left;
    const int timeHeight = lineHeight(Style::caption);
    const int titleHeight = lineHeight(Style::subheadline);
    const int top = card.center().y() - (timeHeight + 2 + titleHeight) / 2 + 1;
    painter.setPen(DorvikPalette::secondaryText(palette));
    drawOneLine(painter, QRect(left, top, width, timeHeight), font(Style::caption),
                timeText(event));
    painter.setPen(palette.color(QPalette::WindowText));
    drawOneLine(painter, QRect(left, top + timeHeight + 2, width, titleHeight),
                font(Style::subheadline, QFont::Medium), event.title());
}

void MenuBarTodayDelegate::paintTask(QPainter &painter, const QRect &card, const QPalette &palette,
                                     const TaskRecord &task) const
{
    const bool completed = task.status() == u"completed";
    const QRect mark = markRect(card.adjusted(0, 0, 0, rowSpacing));
    paintMark(painter, mark, palette, completed);
    QFont title = font(Style::subheadline, QFont::Medium);
    title.setStrikeOut(completed);
    const int left = mark.right() + 1 + contentSpacing;
    painter.setPen(palette.color(QPalette::WindowText));
    drawOneLine(painter,
                QRect(left, card.top(), card.right() - horizontalPadding - left, card.height()),
                title, task.title());
}

void MenuBarTodayDelegate::paintMark(QPainter &painter, const QRect &mark, const QPalette &palette,
                                     bool completed) const
{
    const QRectF circle = QRectF(mark).adjusted(1, 1, -1, -1);
    if (!completed) {
        painter.setPen(QPen(DorvikPalette::secondaryText(palette), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        return;
    }
    const QColor fill =
        DorvikPalette::standingOut(m_accent, palette, DorvikPalette::minimumMarkContrast);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    paintCheck(painter, circle, DorvikPalette::markPlate({fill}, palette).ink);
}
