#include "ui/tasks/TaskCardDelegate.h"

#include "model/DisplayTitle.h"
#include "model/TaskRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/TaskCardModel.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int horizontalPadding = 11;
constexpr int rowSpacing = 9;
constexpr int markSize = 18;
constexpr int markHitMargin = 4;
constexpr int subtaskIconSize = 12;
constexpr int minimumSpacer = 8;
constexpr int verticalPadding = 7;

bool isCompleted(const TaskRecord &task)
{
    return task.status() == TaskRecord::statusCompleted;
}

// At most `maxLines` lines of `text` broken to `width`, the last one elided.
QStringList brokenLines(QString text, const QFont &font, int width, int maxLines)
{
    text.replace(u'\n', u' ');
    const QFontMetrics metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

} // namespace

TaskCardDelegate::TaskCardDelegate(QObject *parent) : QStyledItemDelegate(parent)
{}

QFont TaskCardDelegate::titleFont() const
{
    return DorvikTheme::font(m_compact ? DorvikTheme::TextStyle::callout
                                       : DorvikTheme::TextStyle::body);
}

int TaskCardDelegate::cardHeight() const
{
    const int lines = m_compact ? 1 : 2;
    const int text = lines * QFontMetrics(titleFont()).lineSpacing() + 2 * verticalPadding;
    return std::max(m_compact ? 38 : 48, text);
}

int TaskCardDelegate::itemHeight() const
{
    return cardHeight() + spacing();
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), itemHeight()};
}

QString TaskCardDelegate::completionLabel(const TaskRecord &task)
{
    return isCompleted(task) ? u"未完了に戻す"_s : u"完了にする"_s;
}

QRect TaskCardDelegate::completionRect(const QRect &itemRect) const
{
    const int top = itemRect.top() + spacing() / 2;
    const QRect mark(itemRect.left() + 1 + horizontalPadding, top + (cardHeight() - markSize) / 2,
                     markSize, markSize);
    return mark.adjusted(-markHitMargin, -markHitMargin, markHitMargin, markHitMargin);
}

TaskCardDelegate::CardLayout TaskCardDelegate::cardLayout(const QRect &itemRect,
                                                          const TaskRecord &task) const
{
    CardLayout layout;
    // Half the gap above each card, half below.
    layout.card = QRect(itemRect.left() + 1, itemRect.top() + spacing() / 2, itemRect.width() - 2,
                        cardHeight());
    const QRect &card = layout.card;
    layout.mark = completionRect(itemRect).adjusted(markHitMargin, markHitMargin, -markHitMargin,
                                                    -markHitMargin);
    const int left = layout.mark.right() + 1 + rowSpacing;
    int right = card.right() + 1 - horizontalPadding;
    if (const std::optional<QString> &due = task.dueDateKey()) {
        const int width = QFontMetrics(DorvikTheme::font(DorvikTheme::TextStyle::caption))
                              .horizontalAdvance(*due);
        layout.due = QRect(right - width, card.top(), width, card.height());
        right = layout.due.left();
    }
    right -= minimumSpacer;
    const bool subtask = task.parentTaskID().has_value();
    const int titleRoom = std::max(0, right - left - (subtask ? rowSpacing + subtaskIconSize : 0));
    // Rounded up: the line breaker measures in fractions, and a box cut to the
    // rounded advance broke "Milk" before its last letter.
    const int natural =
        int(std::ceil(
            QFontMetricsF(titleFont()).horizontalAdvance(DisplayTitle::of(task.title())))) +
        1;
    layout.title = QRect(left, card.top(), std::min(natural, titleRoom), card.height());
    if (subtask) {
        layout.subtask =
            QRect(layout.title.right() + 1 + rowSpacing, card.center().y() - subtaskIconSize / 2,
                  subtaskIconSize, subtaskIconSize);
    }
    return layout;
}

void TaskCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TaskCardModel *>(index.model());
    if (!model)
        return;
    const TaskRecord &task = *model->task(index.row());
    const QPalette &palette = option.palette;
    const CardLayout layout = cardLayout(option.rect, task);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(DorvikPalette::hairline(palette), 1));
    painter->setBrush(DorvikPalette::surface(palette));
    painter->drawRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    paintMark(*painter, layout.mark, palette, isCompleted(task));
    paintTitle(*painter, layout.title, palette, task);
    if (!layout.subtask.isNull())
        DorvikTheme::icon(u"arrow.turn.down.right"_s).paint(painter, layout.subtask);
    if (!layout.due.isNull()) {
        painter->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
        painter->setPen(DorvikPalette::secondaryText(palette));
        painter->drawText(layout.due, Qt::AlignRight | Qt::AlignVCenter, *task.dueDateKey());
    }
    painter->restore();
}

void TaskCardDelegate::paintMark(QPainter &painter, const QRect &mark, const QPalette &palette,
                                 bool completed) const
{
    const QColor accent = DorvikPalette::accentMark(palette);
    const QRectF circle = QRectF(mark).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(completed ? accent : Qt::transparent);
    painter.drawEllipse(circle);
    if (!completed)
        return;
    QPainterPath check;
    check.moveTo(circle.left() + circle.width() * 0.28, circle.center().y());
    check.lineTo(circle.left() + circle.width() * 0.44, circle.top() + circle.height() * 0.66);
    check.lineTo(circle.left() + circle.width() * 0.72, circle.top() + circle.height() * 0.34);
    painter.setPen(QPen(DorvikPalette::markPlate({accent}, palette).ink, 1.6, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

QStringList TaskCardDelegate::titleLines(const QRect &itemRect, const TaskRecord &task) const
{
    const QRect rect = cardLayout(itemRect, task).title;
    return brokenLines(DisplayTitle::of(task.title()), titleFont(), rect.width(), maxTitleLines());
}

void TaskCardDelegate::paintTitle(QPainter &painter, const QRect &rect, const QPalette &palette,
                                  const TaskRecord &task) const
{
    QFont font = titleFont();
    font.setStrikeOut(isCompleted(task));
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::WindowText));
    const QStringList lines =
        brokenLines(DisplayTitle::of(task.title()), font, rect.width(), maxTitleLines());
    const int lineHeight = painter.fontMetrics().lineSpacing();
    int top = rect.top() + (rect.height() - int(lines.size()) * lineHeight) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(rect.left(), top, rect.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += lineHeight;
    }
}

bool TaskCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *cards = qobject_cast<const TaskCardModel *>(model);
    if (!cards ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool onMark = completionRect(option.rect).contains(mouse->pos());
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedMark = onMark ? QPersistentModelIndex(index) : QPersistentModelIndex();
        // Taken, so that no drag starts from the mark.
        return onMark;
    }
    // Only a release on the mark that was pressed completes a task.
    const bool sameMark = onMark && m_pressedMark.isValid() && m_pressedMark == index;
    m_pressedMark = QPersistentModelIndex();
    if (!onMark)
        return false;
    if (sameMark && m_toggle) {
        // A copy: the action may change the list that holds the task.
        const TaskPointer task = cards->task(index.row());
        m_toggle(task);
    }
    return true;
}

bool TaskCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *model = qobject_cast<const TaskCardModel *>(index.model());
    if (!model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const TaskRecord &task = *model->task(index.row());
    const CardLayout layout = cardLayout(option.rect, task);
    QString text = DisplayTitle::of(task.title());
    if (completionRect(option.rect).contains(event->pos()))
        text = completionLabel(task);
    else if (layout.subtask.contains(event->pos()))
        text = u"サブタスク"_s;
    QToolTip::showText(event->globalPos(), text.toHtmlEscaped(), view);
    return true;
}
