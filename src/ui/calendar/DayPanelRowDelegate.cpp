#include "ui/calendar/DayPanelRowDelegate.h"

#include "model/CalendarEventRecord.h"
#include "model/DisplayTitle.h"
#include "model/TaskRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"
#include "ui/calendar/DayPanelRowModel.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/PanelSectionTitle.h"
#include "ui/calendar/RepeatTaskPreviewCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int taskRowHeight = 36;
constexpr int emptyDayHeight = 110;

QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

QFont weighted(DorvikTheme::TextStyle style, QFont::Weight weight)
{
    QFont font = DorvikTheme::font(style);
    font.setWeight(weight);
    return font;
}

void drawElided(QPainter &painter, const QRect &rect, const QString &text, int flags)
{
    painter.drawText(rect, flags,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

// The title and the time line between 7 above and below.
int eventRowHeight()
{
    return 7 + QFontMetrics(weighted(DorvikTheme::TextStyle::callout, QFont::Medium)).height() + 2 +
           QFontMetrics(DorvikTheme::font(DorvikTheme::TextStyle::caption2)).height() + 7;
}

} // namespace

QColor DayPanelRowDelegate::eventAccent()
{
    return QColor::fromRgbF(1.0f, 0.392f, 0.133f);
}

QColor DayPanelRowDelegate::overdueAccent()
{
    return QColor::fromRgb(88, 86, 214);
}

bool DayPanelRowDelegate::hitsCompletionMark(int x)
{
    return x >= cardInset && x < cardInset + markWidth;
}

// The circle and a little room around it, clear of the title, so that a
// focus ring around it stays off the text.
QRect DayPanelRowDelegate::completionMarkRect(const QRect &rowRect)
{
    const int centreY = rowRect.top() + (rowRect.height() - 1) / 2;
    return {rowRect.left() + cardInset + 14 - 3, centreY - 10, 20, 20};
}

QRect DayPanelRowDelegate::taskCardRect(const QRect &rowRect)
{
    return rowRect.adjusted(cardInset, 0, 0, 0);
}

QSize DayPanelRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DayPanelRowModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    switch (model->row(index.row()).kind) {
    case DayPanelRowModel::Kind::sectionTitle:
        return {option.rect.width(), PanelSectionTitle::height()};
    case DayPanelRowModel::Kind::event:
        return {option.rect.width(), eventRowHeight()};
    case DayPanelRowModel::Kind::emptyDay:
        return {option.rect.width(), emptyDayHeight};
    default:
        return {option.rect.width(), taskRowHeight};
    }
}

void DayPanelRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DayPanelRowModel *>(index.model());
    if (!model)
        return;
    const DayPanelRowModel::Row &row = model->row(index.row());
    const QPalette &palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    using SectionKind = DayPanelContent::SectionKind;
    const QColor accent = row.section == SectionKind::events    ? eventAccent()
                          : row.section == SectionKind::overdue ? overdueAccent()
                                                                : m_inputs.themeAccent.color;
    if (row.section != SectionKind::events && row.kind != DayPanelRowModel::Kind::emptyDay)
        paintSectionRule(*painter, option.rect, row.kind == DayPanelRowModel::Kind::sectionTitle,
                         accent, palette);
    switch (row.kind) {
    case DayPanelRowModel::Kind::sectionTitle:
        PanelSectionTitle::paint(*painter, option.rect, row.title, row.count, accent, palette);
        break;
    case DayPanelRowModel::Kind::event:
        paintEvent(*painter, option.rect, palette, *row.event);
        break;
    case DayPanelRowModel::Kind::task:
        paintTask(*painter, option.rect, palette, *row.task);
        break;
    case DayPanelRowModel::Kind::repeatPreview:
        paintPreview(*painter, option.rect, palette, row.task);
        break;
    case DayPanelRowModel::Kind::emptyDay:
        paintEmptyDay(*painter, option.rect, palette);
        break;
    }
    painter->restore();
}

// A task section's hairline runs beside its rows from just below the
// header's dot; each row draws its part and the gap above it.
void DayPanelRowDelegate::paintSectionRule(QPainter &painter, const QRect &rect, bool header,
                                           const QColor &accent, const QPalette &palette)
{
    // A thin line, but a mark: it shows which rows the section holds, so it
    // stands out from the panel as any other mark does.
    const QColor rule =
        DorvikPalette::standingOut(accent, palette, DorvikPalette::minimumMarkContrast);
    const int top = header ? rect.top() + ruleTopInHeader : rect.top() - rowGap;
    // On one whole pixel column: a hairline laid between two columns would
    // be smoothed into two half-tone ones, neither standing out as a mark.
    painter.fillRect(QRect(rect.left() + int(ruleInset), top, 1, rect.bottom() + 1 - top), rule);
}

void DayPanelRowDelegate::paintEvent(QPainter &painter, const QRect &rect, const QPalette &palette,
                                     const CalendarEventRecord &event) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(palette, 0.035f));
    painter.drawRoundedRect(rect, 9, 9);
    const QRect content = rect.adjusted(10, 7, -10, -7);
    const QColor bar =
        HexColor::color(CalendarColorOverrides::displayColorHex(event, m_inputs.colorOverrides));
    painter.setBrush(bar);
    painter.drawRoundedRect(QRectF(content.left(), content.center().y() - 14 + 0.5, 4, 28), 2, 2);

    const QRect text = content.adjusted(4 + 9, 0, 0, 0);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.setFont(weighted(DorvikTheme::TextStyle::callout, QFont::Medium));
    const int titleHeight = painter.fontMetrics().height();
    drawElided(painter, QRect(text.left(), text.top(), text.width(), titleHeight), event.title(),
               Qt::AlignLeft | Qt::AlignTop);
    const QString time =
        event.isAllDay()
            ? u"終日"_s
            : GridHelpers::formatTimeHM(event.startAt().value_or(QDateTime::currentDateTime()),
                                        QTimeZone::systemTimeZone());
    painter.setPen(DorvikPalette::secondaryText(palette));
    painter.setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption2));
    painter.drawText(QRect(text.left(), text.top() + titleHeight + 2, text.width(),
                           text.bottom() - text.top() - titleHeight - 1),
                     Qt::AlignLeft | Qt::AlignTop, time);
}

void DayPanelRowDelegate::paintTask(QPainter &painter, const QRect &rect, const QPalette &palette,
                                    const TaskRecord &task) const
{
    const QRect card = taskCardRect(rect);
    painter.setPen(QPen(primary(palette, 0.055f), 1));
    painter.setBrush(DorvikPalette::canvas(palette));
    painter.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -1.5), 9, 9);

    const bool completed = task.status() == TaskRecord::statusCompleted;
    const bool preview = task.repeatPreviewSourceID().has_value();
    int left = card.left() + 14;
    if (!preview) {
        const QRectF mark(left, card.center().y() - 7, 14, 14);
        const QColor markColor =
            completed ? DorvikPalette::standingOut(m_inputs.themeAccent.color, palette,
                                                   DorvikPalette::minimumMarkContrast)
                      : palette.color(QPalette::WindowText);
        painter.setPen(QPen(markColor, 1.4));
        painter.setBrush(completed ? markColor : Qt::transparent);
        painter.drawEllipse(mark);
        left += 14 + 9;
    }
    QFont titleFont = DorvikTheme::font(DorvikTheme::TextStyle::callout);
    titleFont.setStrikeOut(completed);
    const QString due = task.dueDateKey().value_or(QString());
    painter.setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption2));
    const int dueWidth = due.isEmpty() ? 0 : painter.fontMetrics().horizontalAdvance(due);
    const QRect dueRect(card.right() - 14 - dueWidth, card.top(), dueWidth, card.height());
    painter.setPen(DorvikPalette::secondaryText(palette));
    painter.drawText(dueRect, Qt::AlignRight | Qt::AlignVCenter, due);

    painter.setFont(titleFont);
    painter.setPen(palette.color(QPalette::WindowText));
    const QString title = DisplayTitle::of(task.title());
    drawElided(painter, QRect(left, card.top(), dueRect.left() - 9 - left, card.height()), title,
               Qt::AlignLeft | Qt::AlignVCenter);
}

// The same card as in the grids, as wide as a task card: it exists only
// on screen, so it has no completion mark.
void DayPanelRowDelegate::paintPreview(QPainter &painter, const QRect &rect,
                                       const QPalette &palette,
                                       const std::shared_ptr<TaskRecord> &task) const
{
    const QRectF card(rect.adjusted(cardInset, 0, 0, -1));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    RepeatTaskPreviewCard(task, card, previewLook(palette, ratio)).paint(painter);
}

const WeekHeaderLook &DayPanelRowDelegate::previewLook(const QPalette &palette,
                                                       double devicePixelRatio) const
{
    if (!m_previewLook || m_previewPalette != palette.cacheKey() ||
        m_previewRatio != devicePixelRatio) {
        m_previewLook =
            WeekHeaderLook::make(palette, m_inputs.themeAccent, CalendarEventDisplayStyle::minimal,
                                 {}, devicePixelRatio);
        m_previewPalette = palette.cacheKey();
        m_previewRatio = devicePixelRatio;
    }
    return *m_previewLook;
}

void DayPanelRowDelegate::paintEmptyDay(QPainter &painter, const QRect &rect,
                                        const QPalette &palette) const
{
    const QRect area = rect.adjusted(0, 34, 0, 0);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.setFont(weighted(DorvikTheme::TextStyle::callout, QFont::Medium));
    const int titleHeight = painter.fontMetrics().height();
    painter.drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignHCenter,
                     u"予定はありません"_s);
    painter.setPen(DorvikPalette::secondaryText(palette));
    painter.setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    painter.drawText(QRect(area.left(), area.top() + titleHeight + 9, area.width(), titleHeight),
                     Qt::AlignHCenter, u"空いている一日です"_s);
}
