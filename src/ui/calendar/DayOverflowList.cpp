#include "ui/calendar/DayOverflowList.h"

#include "ui/base/MenuPlacement.h"
#include "ui/calendar/CalendarGridAccessible.h"
#include "ui/calendar/GridKeyboardFocus.h"
#include "ui/calendar/WeekCardMenu.h"
#include "ui/calendar/WeekHeaderLook.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

DayOverflowList::DayOverflowList(QWidget *parent)
    : QWidget(parent), m_keyboard(new GridKeyboardFocus(*this, *this))
{
    CalendarGridAccessible::install();
    setObjectName(QStringLiteral("dayOverflowList"));
    setAccessibleName(QStringLiteral("この日の予定とタスク"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DayOverflowList::setItems(QDate day, const QList<DayCalendarItem> &items,
                               const CalendarGridData &gridData, const DorvikThemeAccent &accent)
{
    m_day = day;
    m_items = items;
    m_data = gridData;
    m_accent = accent;
    relayout();
}

void DayOverflowList::setActions(const CalendarGridActions &actions, OpenTask openTask,
                                 OpenEvent openEvent)
{
    m_actions = actions;
    m_openTask = std::move(openTask);
    m_openEvent = std::move(openEvent);
}

void DayOverflowList::relayout()
{
    const WeekHeaderLook look = WeekHeaderLook::make(palette(), m_accent, m_data.displayStyle,
                                                     m_data.colorOverrides, devicePixelRatioF());
    m_cards.clear();
    // The list's focus ring runs along its edges; the cards keep clear of
    // it, or the ring would cut the first and the last card's edge off.
    const double inset = GridKeyboardFocus::gridRingBand;
    double y = inset;
    for (const DayCalendarItem &item : m_items) {
        const QRectF rect(inset, y, width() - 2 * inset, WeekHeaderCard::height(item, look));
        m_cards.append(WeekHeaderCard::make(item, m_day, rect, m_data, look));
        y = rect.bottom() + spacing;
    }
    const double height = m_items.isEmpty() ? 0 : y - spacing + inset;
    if (height != m_height) {
        m_height = height;
        setFixedHeight(int(std::ceil(height)));
        updateGeometry();
    }
    m_pressedCard.reset();
    update();
    m_keyboard->itemsChanged();
}

int DayOverflowList::cardAt(const QPointF &point) const
{
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_cards.at(i).rect().contains(point))
            return int(i);
    }
    return -1;
}

std::optional<AccessibleGridItems::Item> DayOverflowList::accessibleItem(int index) const
{
    if (index < 0 || index >= m_cards.size())
        return std::nullopt;
    auto *self = const_cast<DayOverflowList *>(this);
    Item item = m_cards.at(index).accessibleItem();
    // Named by its day as in every grid, so that what the item shows is
    // the part before the last "@": an event's calendar may hold one too.
    item.key += u'@' + QString::number(item.column);
    item.press = [self, index] { self->clickCard(index, false); };
    if (m_cards.at(index).taskCard())
        item.toggle = [self, index] { self->clickCard(index, true); };
    return item;
}

int DayOverflowList::accessibleFocusedItem() const
{
    return m_keyboard->current();
}

bool DayOverflowList::accessibleFocusIsOnMark() const
{
    return m_keyboard->isOnMark();
}

void DayOverflowList::click(const QPointF &point)
{
    const int index = cardAt(point);
    if (index < 0)
        return;
    const WeekTaskCard *task = m_cards.at(index).taskCard();
    clickCard(index, task && task->checkboxRect().contains(point));
}

// Records are copied out first: an action may hand the list new items at once.
void DayOverflowList::clickCard(int index, bool onCheckbox)
{
    if (index < 0 || index >= m_cards.size())
        return;
    const WeekHeaderCard card = m_cards.at(index);
    const QRect global(mapToGlobal(card.rect().topLeft().toPoint()), card.rect().size().toSize());
    if (const WeekTaskCard *task = card.taskCard()) {
        if (onCheckbox) {
            if (m_actions.toggle)
                m_actions.toggle(task->task());
        } else if (m_openTask) {
            m_openTask(task->task(), global);
        }
    } else if (const AllDayEventCard *event = card.eventCard()) {
        if (m_openEvent)
            m_openEvent(event->event(), global);
    } else if (const RepeatTaskPreviewCard *preview = card.previewCard()) {
        if (m_actions.edit)
            m_actions.edit(preview->task());
    }
}

QMenu *DayOverflowList::contextMenuAt(const QPointF &point)
{
    const int index = cardAt(point);
    return index < 0 ? nullptr : WeekCardMenu::make(m_cards.at(index), m_actions, this);
}

QSize DayOverflowList::sizeHint() const
{
    return {width(), int(std::ceil(m_height))};
}

void DayOverflowList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const WeekHeaderCard &card : m_cards)
        card.paint(painter);
    m_keyboard->paint(painter);
}

void DayOverflowList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DayOverflowList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        relayout();
}

void DayOverflowList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = cardAt(event->position());
    m_pressedCard = index >= 0 ? std::optional<int>(index) : std::nullopt;
}

void DayOverflowList::mouseMoveEvent(QMouseEvent *event)
{
    const int index = cardAt(event->position());
    const WeekTaskCard *task = index >= 0 ? m_cards.at(index).taskCard() : nullptr;
    m_markCursor.follow(event->buttons() == Qt::NoButton && task &&
                        task->checkboxRect().contains(event->position()));
}

void DayOverflowList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressedCard)
        return;
    const int pressed = *m_pressedCard;
    m_pressedCard.reset();
    if (cardAt(event->position()) == pressed)
        click(event->position());
}

void DayOverflowList::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenuAt(event->pos());
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuPlacement::popupAt(*menu, event->globalPos());
}

bool DayOverflowList::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int index = cardAt(help->pos());
    const std::optional<QString> text = index >= 0 ? m_cards.at(index).toolTip() : std::nullopt;
    if (text)
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(*text), this,
                           m_cards.at(index).rect().toAlignedRect());
    else
        QToolTip::hideText();
    return true;
}
