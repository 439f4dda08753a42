/*
 * Lays out, paints and hit-tests the task rows as cards. The geometry comes from buttonRect, which
 * painting, the text width, clicks and tooltips share, so a control reacts exactly where it is
 * drawn. A click takes two events: the press is remembered in the delegate, and a release on the
 * same button of the same row emits buttonClicked. The delegate changes no task; the slot behind
 * the signal decides what happens. Rows are read through casts to TaskRowModel, so the view has to
 * use that model directly, without a proxy.
 */
#include "TaskRowDelegate.h"

#include "model/DisplayTitle.h"
#include "model/ShownText.h"
#include "model/TaskRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int cardRadius = 12;
// Used under the title and between caption lines. cardHeight and paintTexts both count with it, so
// the reserved height and the drawn lines stay in step.
constexpr int titleSpacing = 3;
constexpr int captionIconSize = 11;
constexpr int captionIconGap = 4;
constexpr int moveButtonGap = 2;

bool isCompleted(const TaskRecord &task)
{
    return task.status() == TaskRecord::statusCompleted;
}

// The text colour at 6% opacity, so the outline follows a light or dark palette by itself.
QColor outlineColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(0.06f);
    return color;
}

} // namespace

TaskRowDelegate::TaskRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_titleFont(DorvikTheme::font(DorvikTheme::TextStyle::body)),
      m_captionFont(DorvikTheme::font(DorvikTheme::TextStyle::caption))
{
    // The weight is set before measuring, because the heights and the edit button's width below
    // must match the font that is painted. They are measured once here, so a later font change
    // does not reach them.
    m_titleFont.setWeight(QFont::Medium);
    m_titleHeight = QFontMetrics(m_titleFont).height();
    m_captionHeight = QFontMetrics(m_captionFont).height();
    // The 8 extra pixels leave about 4 on each side of the centred label and widen the click
    // target.
    m_editWidth = QFontMetrics(m_titleFont).horizontalAdvance(editText) + 8;
}

int TaskRowDelegate::indent(int depth)
{
    // Deeper levels share the last indent, so a long chain of subtasks cannot push the card off
    // the row.
    return std::min(depth, maximumIndentLevels) * indentPerLevel;
}

QRect TaskRowDelegate::cardRect(const QRect &rowRect, const TaskRow &row)
{
    // The gap between cards is cut from the bottom of each row. It belongs to the row but holds no
    // button.
    return rowRect.adjusted(indent(row.depth), 0, 0, -rowSpacing);
}

int TaskRowDelegate::cardHeight(const TaskRow &row) const
{
    // Must add up the same lines as paintTexts. With a title height of 20 and a caption height of
    // 15, the text takes 20 + 3 + 15 = 38 pixels, and 56 when the task has a parent, since the
    // subtask line adds another 18.
    int height = 2 * cardPadding + m_titleHeight + titleSpacing + m_captionHeight;
    if (row.task->parentTaskID())
        height += titleSpacing + m_captionHeight;
    return height;
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const TaskRowModel *>(index.model());
    return {option.rect.width(), rowHeight(model->row(index.row()))};
}

// Returns an empty rectangle for a button the row does not show; callers test for that. The mark's
// place does not depend on manualOrder.
QRect TaskRowDelegate::buttonRect(const QRect &rowRect, const TaskRow &row, bool manualOrder,
                                  Button button) const
{
    const QRect card = cardRect(rowRect, row);
    const int centreY = card.center().y();
    if (button == Button::complete)
        return {card.left() + cardPadding, centreY - markSize / 2, markSize, markSize};
    // From the trailing edge: 編集, then the add-subtask button, then the moves.
    int right = card.right() - cardPadding + 1;
    // Cuts a button off the trailing edge and moves that edge left past it, so the order of the
    // calls is the layout. For example, with the edge at 400, widths of 40 and 24 and a spacing of
    // 8, edit covers 360 to 399, add 328 to 351 and down 296 to 319.
    const auto take = [&](int width) {
        const QRect rect(right - width, centreY - iconButtonSize / 2, width, iconButtonSize);
        right -= width + contentSpacing;
        return rect;
    };
    const QRect edit = take(m_editWidth);
    if (button == Button::edit)
        return edit;
    // A row without this button takes no space for it, so the arrows move right into its place.
    const QRect add = row.showsAddSubtask ? take(iconButtonSize) : QRect();
    if (button == Button::addSubtask)
        return add;
    if (!manualOrder)
        return {};
    const QRect down = take(iconButtonSize);
    if (button == Button::moveDown)
        return down;
    // The two arrows sit close together, as one control.
    return down.translated(-iconButtonSize - moveButtonGap, 0);
}

// Only the arrows can be disabled. Whether a button is there at all is answered by buttonRect, not
// here.
bool TaskRowDelegate::isEnabled(const TaskRow &row, Button button) const
{
    switch (button) {
    case Button::moveUp:
        return row.canMoveUp;
    case Button::moveDown:
        return row.canMoveDown;
    default:
        return true;
    }
}

QString TaskRowDelegate::buttonLabel(Button button, const TaskRow &row)
{
    const QString title = DisplayTitle::of(row.task->title());
    switch (button) {
    case Button::complete:
        return isCompleted(*row.task) ? QStringLiteral("未完了に戻す") : QStringLiteral("完了");
    case Button::moveUp:
        return title + QStringLiteral("を上へ");
    case Button::moveDown:
        return title + QStringLiteral("を下へ");
    case Button::addSubtask:
        return title + QStringLiteral("にサブタスクを追加");
    case Button::edit:
        return editText;
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a new button has no label.
    return {};
}

std::optional<TaskRowDelegate::Button> TaskRowDelegate::buttonAt(const QPoint &point,
                                                                 const QRect &rowRect,
                                                                 const TaskRow &row,
                                                                 bool manualOrder) const
{
    // If a very narrow card makes the rectangles overlap, the first match in this order wins, so
    // the completion mark comes before the trailing buttons.
    for (const Button button :
         {Button::complete, Button::moveUp, Button::moveDown, Button::addSubtask, Button::edit}) {
        const QRect rect = buttonRect(rowRect, row, manualOrder, button);
        if (!rect.isEmpty() && rect.contains(point))
            return button;
    }
    return std::nullopt;
}

bool TaskRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The second press of a double click arrives as a different event type and is not recorded, so
    // a quick double click on a button emits once.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const auto *rows = static_cast<const TaskRowModel *>(model);
    const TaskRow &row = rows->row(index.row());
    const auto button =
        buttonAt(mouse->position().toPoint(), option.rect, row, rows->isManualOrder());
    if (event->type() == QEvent::MouseButtonPress) {
        // A press beside the buttons stores an empty button, which also clears what an earlier
        // press left behind.
        m_pressedIndex = index;
        m_pressedButton = button;
        return button.has_value();
    }
    const bool sameButton = button && m_pressedButton == button && m_pressedIndex == index;
    // Cleared before the signal goes out, so one press can lead to at most one click.
    m_pressedButton.reset();
    // A disabled arrow, or a release on another button than the pressed one, still consumes the
    // event but emits nothing.
    if (!sameButton || !isEnabled(row, *button))
        return button.has_value();
    // A copy: the action may change the rows under this handler.
    const std::shared_ptr<TaskRecord> task = row.task;
    Q_EMIT buttonClicked(task, *button);
    return true;
}

bool TaskRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto *rows = static_cast<const TaskRowModel *>(index.model());
    const TaskRow &row = rows->row(index.row());
    if (const auto button = buttonAt(event->pos(), option.rect, row, rows->isManualOrder())) {
        QString label = buttonLabel(*button, row);
        // The plus button explains itself with a fixed help text; the label with the task's title
        // is replaced here.
        if (*button == Button::addSubtask)
            label = addSubtaskHelp;
        QToolTip::showText(event->globalPos(), label.toHtmlEscaped(), view);
        return true;
    }
    // Away from the buttons the tooltip gives the whole title, which the row may have elided.
    QToolTip::showText(event->globalPos(), row.task->title().toHtmlEscaped(), view);
    return true;
}

void TaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const auto *rows = static_cast<const TaskRowModel *>(index.model());
    const TaskRow &row = rows->row(index.row());
    const QPalette &palette = option.palette;
    const QRect card = cardRect(option.rect, row);
    // The view hands the same painter to every row, so the fonts, pens and render hint set below
    // must not leak into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintCard(*painter, card, palette);
    paintMark(*painter, buttonRect(option.rect, row, false, Button::complete), palette,
              isCompleted(*row.task));
    paintTexts(*painter, card, option.rect, row, rows->isManualOrder(), palette);
    paintButtons(*painter, option.rect, row, rows->isManualOrder(), palette);
    painter->restore();
}

void TaskRowDelegate::paintCard(QPainter &painter, const QRect &card, const QPalette &palette) const
{
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres: it stays sharp and inside
    // the card.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    painter.fillPath(path, DorvikPalette::surface(palette));
    painter.setPen(QPen(outlineColor(palette), 1));
    painter.drawPath(path);
}

void TaskRowDelegate::paintMark(QPainter &painter, const QRect &rect, const QPalette &palette,
                                bool completed) const
{
    const QColor accent = DorvikPalette::accentMark(palette);
    // The inset leaves room for the pen, which reaches 0.75 pixels outside the circle and would
    // otherwise be drawn past the rectangle.
    const QRectF circle = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
    if (!completed) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(circle);
    QPen check(DorvikPalette::markPlate({accent}, palette).ink, 1.8);
    check.setCapStyle(Qt::RoundCap);
    check.setJoinStyle(Qt::RoundJoin);
    painter.setPen(check);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = circle.center();
    // The tick scales with the circle. For a width of 15, s is 3.75 and the points lie at (-3.75,
    // 0), (-1.25, 3) and (4.125, -3) from the centre, with y growing downwards.
    const double s = circle.width() / 4;
    painter.drawPolyline(QList<QPointF>{
        {c.x() - s, c.y()}, {c.x() - s / 3, c.y() + s * 0.8}, {c.x() + s * 1.1, c.y() - s * 0.8}});
}

void TaskRowDelegate::paintTexts(QPainter &painter, const QRect &card, const QRect &rowRect,
                                 const TaskRow &row, bool manualOrder,
                                 const QPalette &palette) const
{
    const TaskRecord &task = *row.task;
    const int left = card.left() + cardPadding + markSize + contentSpacing;
    // The text ends before the leftmost trailing control: the up arrow in manual order, otherwise
    // the plus button if shown, otherwise edit.
    int right = buttonRect(rowRect, row, manualOrder, Button::edit).left() - contentSpacing;
    if (manualOrder)
        right = buttonRect(rowRect, row, manualOrder, Button::moveUp).left() - contentSpacing;
    else if (row.showsAddSubtask)
        right = buttonRect(rowRect, row, manualOrder, Button::addSubtask).left() - contentSpacing;
    const int width = std::max(0, right - left);
    int y = card.top() + cardPadding;

    // A copy, because the strike-out belongs to this task alone and the member font also draws the
    // other rows and the edit label.
    QFont title = m_titleFont;
    title.setStrikeOut(isCompleted(task));
    painter.setFont(title);
    painter.setPen(palette.color(QPalette::Text));
    const QString text = ShownText::oneLine(DisplayTitle::of(task.title()));
    painter.drawText(QRect(left, y, width, m_titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(title).elidedText(text, Qt::ElideRight, width));
    y += m_titleHeight + titleSpacing;

    painter.setFont(m_captionFont);
    const QFontMetrics caption(m_captionFont);
    // Draws one icon and text line at y and then moves y down, so the calls below stack in the
    // order they are made.
    const auto captionLine = [&](const QString &symbol, const QString &line) {
        const QRect iconRect(left, y + (m_captionHeight - captionIconSize) / 2, captionIconSize,
                             captionIconSize);
        DorvikTheme::icon(symbol).paint(&painter, iconRect);
        const int textLeft = left + captionIconSize + captionIconGap;
        const int textWidth = std::max(0, left + width - textLeft);
        painter.setPen(DorvikPalette::secondaryText(palette));
        painter.drawText(QRect(textLeft, y, textWidth, m_captionHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         caption.elidedText(line, Qt::ElideRight, textWidth));
        y += m_captionHeight + titleSpacing;
    };
    // A task can have a parent and still sit at depth 0; it then gets the orphan text instead of
    // the subtask one. The test on the parent is the one cardHeight uses to reserve this line.
    if (task.parentTaskID())
        captionLine(QStringLiteral("arrow.turn.down.right"),
                    row.depth > 0 ? subtaskText : orphanSubtaskText);
    captionLine(QStringLiteral("calendar"), task.dueDateKey().value_or(noDueText));
}

void TaskRowDelegate::paintButtons(QPainter &painter, const QRect &rowRect, const TaskRow &row,
                                   bool manualOrder, const QPalette &palette) const
{
    const auto paintIcon = [&](Button button, const QString &symbol) {
        const QRect rect = buttonRect(rowRect, row, manualOrder, button);
        if (rect.isEmpty())
            return;
        const QIcon::Mode mode = isEnabled(row, button) ? QIcon::Normal : QIcon::Disabled;
        // The icon is drawn 3 pixels inside its rectangle, so the clickable area is larger than
        // the picture. A disabled arrow stays visible in its disabled look.
        DorvikTheme::icon(symbol).paint(&painter, rect.adjusted(3, 3, -3, -3), Qt::AlignCenter,
                                        mode);
    };
    paintIcon(Button::moveUp, QStringLiteral("chevron.up"));
    paintIcon(Button::moveDown, QStringLiteral("chevron.down"));
    paintIcon(Button::addSubtask, QStringLiteral("plus.circle"));
    painter.setFont(m_titleFont);
    painter.setPen(DorvikPalette::accentText(palette));
    // No check for an empty rectangle is needed, since buttonRect gives every row an edit button.
    painter.drawText(buttonRect(rowRect, row, manualOrder, Button::edit), Qt::AlignCenter,
                     editText);
}
