/*
 * Lays out and paints the week's all-day row and handles its mouse, keyboard and drop input.
 * relayout() turns the data, accent, palette, size and today's date into m_layout, which painting,
 * hit tests, tooltips, drops and the accessible items then read. A left press stores the hit under
 * the pointer; moves may turn it into a drag, and a release on the same hit goes to activate(),
 * which the accessible items call too. A hit names its place by column and card index, so it is
 * good just for the layout it came from.
 */
#include "WeekHeader.h"

#include "ui/calendar/WeekHeaderLook.h"

#include "model/TaskRecord.h"
#include "ui/base/MenuPlacement.h"
#include "ui/calendar/CalendarGridAccessible.h"
#include "ui/calendar/GridKeyboardFocus.h"
#include "ui/calendar/SpokenEventFacts.h"
#include "ui/calendar/WeekCardMenu.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

WeekHeader::WeekHeader(Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_popovers(new CalendarDetailPopovers(this)),
      m_keyboard(new GridKeyboardFocus(*this, *this))
{
    setObjectName(QStringLiteral("weekHeader"));
    setMouseTracking(true);
    setFixedHeight(int(WeekHeaderLayout::rowHeight));
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("週の終日"));
    CalendarGridAccessible::install();
    // The coroutine runs at once up to its first sleep. It keeps its reference to the clock even
    // when the header is gone, so the clock must outlive that sleep too.
    followDayChanges(this, clock);
}

// Lists the cards column by column, with the overflow count after its column's cards; the position
// in this list is the index accessibleItem() takes. Two cards and a count in column 0 take indexes
// 0, 1 and 2, so the first card of column 1 gets 3.
QList<WeekHeaderLayout::Hit> WeekHeader::accessibleHits() const
{
    using Part = WeekHeaderLayout::Hit::Part;
    QList<WeekHeaderLayout::Hit> hits;
    const QList<WeekHeaderLayout::Column> &columns = m_layout.columns();
    for (int column = 0; column < columns.size(); ++column) {
        for (int card = 0; card < columns.at(column).cards.size(); ++card)
            hits.append({Part::card, column, card});
        if (columns.at(column).hiddenCount > 0)
            hits.append({Part::overflow, column, -1});
    }
    return hits;
}

std::optional<AccessibleGridItems::Item> WeekHeader::accessibleItem(int index) const
{
    using Part = WeekHeaderLayout::Hit::Part;
    const QList<WeekHeaderLayout::Hit> hits = accessibleHits();
    if (index < 0 || index >= hits.size())
        return std::nullopt;
    const WeekHeaderLayout::Hit hit = hits.at(index);
    auto *self = const_cast<WeekHeader *>(this);
    Item item;
    if (const WeekHeaderCard *card = m_layout.card(hit)) {
        item = card->accessibleItem();
        if (card->taskCard())
            item.toggle = [self, hit] { self->activate({Part::checkbox, hit.column, hit.card}); };
    } else {
        const WeekHeaderLayout::Column &column = m_layout.columns().at(hit.column);
        item.name = SpokenEventFacts::overflowName(column.overflowText, column.day);
        item.rect = column.overflowRect.toAlignedRect();
        item.key = u"overflow"_s;
    }
    item.column = hit.column;
    // Keys can repeat between columns, as every count has the key "overflow", so the column is
    // added: counts in columns 2 and 5 become overflow@2 and overflow@5.
    item.key += u'@' + QString::number(hit.column);
    item.press = [self, hit] { self->activate(hit); };
    return item;
}

int WeekHeader::accessibleFocusedItem() const
{
    return m_keyboard->current();
}

bool WeekHeader::accessibleFocusIsOnMark() const
{
    return m_keyboard->isOnMark();
}

int WeekHeader::accessibleStartColumn() const
{
    const QList<WeekHeaderLayout::Column> &columns = m_layout.columns();
    const auto today =
        std::find_if(columns.cbegin(), columns.cend(),
                     [](const WeekHeaderLayout::Column &column) { return column.isToday; });
    // Yields -1 when the shown week does not hold today; with today in the third column it yields
    // 2.
    return today == columns.cend() ? -1 : int(today - columns.cbegin());
}

bool WeekHeader::moveKeyboardFocusTo(QStringView itemID)
{
    return m_keyboard->moveToItem(itemID);
}

void WeekHeader::returnKeyboardFocusToStart()
{
    m_keyboard->returnToStart();
}

void WeekHeader::setData(const CalendarGridData &gridData)
{
    m_data = gridData;
    relayout();
}

void WeekHeader::setActions(const CalendarGridActions &actions)
{
    m_actions = actions;
    m_popovers->setActions(actions);
}

void WeekHeader::setThemeAccent(const DorvikThemeAccent &accent)
{
    // An equal accent must not reach relayout(), which would drop a press in progress and so lose
    // the click.
    if (m_accent == accent)
        return;
    m_accent = accent;
    m_popovers->setThemeAccent(accent);
    relayout();
}

// Sleeps until the next day begins and marks the new today. A clock's sleep
// cannot be cancelled, so a header gone meanwhile ends the loop on waking.
QCoro::Task<> WeekHeader::followDayChanges(QPointer<WeekHeader> self, Clock &clock)
{
    try {
        while (self) {
            // The zone is read anew on each pass, so a changed system zone counts from the next
            // wake on. startOfDay() gives the first valid moment of the day, which matters where a
            // clock change skips midnight.
            const QTimeZone zone = QTimeZone::systemTimeZone();
            const QDateTime now = clock.now();
            const QDateTime nextDay = now.toTimeZone(zone).date().addDays(1).startOfDay(zone);
            // At 23:59:30 the wait is 30000 ms. The floor of 1 ms keeps the loop from asking for a
            // zero or negative wait, and a sleep that ends early just leads to another short one.
            const qint64 wait = std::max<qint64>(now.msecsTo(nextDay), 1);
            co_await clock.sleep(std::chrono::milliseconds(wait));
            if (!self)
                co_return;
            self->relayout();
        }
    } catch (...) {
        // Nothing may escape a detached task; relayout reports nothing.
    }
}

QDate WeekHeader::today() const
{
    return m_clock.now().toTimeZone(QTimeZone::systemTimeZone()).date();
}

void WeekHeader::relayout()
{
    const WeekHeaderLook look = WeekHeaderLook::make(palette(), m_accent, m_data.displayStyle,
                                                     m_data.colorOverrides, devicePixelRatioF());
    m_layout = WeekHeaderLayout(m_data, size(), look, today());
    // m_pressHit indexes the layout just replaced, so the pending press is dropped and its release
    // activates nothing. m_fixedDrag stays, as it holds the event itself and its refusal is still
    // due on release.
    m_pressPosition.reset();
    // A day outside the shown columns gives no value, which differs from the empty list of a shown
    // day without items.
    m_popovers->refresh(m_data, [this](QDate day) -> std::optional<QList<DayCalendarItem>> {
        for (const WeekHeaderLayout::Column &column : m_layout.columns()) {
            if (column.day == day)
                return column.items;
        }
        return std::nullopt;
    });
    update();
    m_keyboard->itemsChanged();
}

QMenu *WeekHeader::contextMenuAt(const QPointF &point)
{
    const WeekHeaderCard *card = m_layout.card(m_layout.hitAt(point));
    return card ? WeekCardMenu::make(*card, m_actions, this) : nullptr;
}

bool WeekHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        showToolTip(help->pos(), help->globalPos());
        return true;
    }
    return QWidget::event(event);
}

void WeekHeader::showToolTip(const QPoint &position, const QPoint &globalPosition)
{
    const WeekHeaderCard *card = m_layout.card(m_layout.hitAt(position));
    const std::optional<QString> text = card ? card->toolTip() : std::nullopt;
    if (!text) {
        QToolTip::hideText();
        return;
    }
    // Titles are remote text: never let the tooltip read them as markup.
    QToolTip::showText(globalPosition, Qt::convertFromPlainText(*text), this,
                       card->rect().toAlignedRect());
}

void WeekHeader::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
        // The look is built in relayout() and not while painting, so a plain repaint would still
        // show the old one.
        relayout();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void WeekHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WeekHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_layout.paint(painter);
    m_keyboard->paint(painter, m_layout.grounds());
}

void WeekHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPosition = event->position();
    m_pressHit = m_layout.hitAt(event->position());
    m_fixedDrag.reset();
}

void WeekHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        updateHoverCursor(event->position());
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - *m_pressPosition;
    // Manhattan length adds both axes: with a drag distance of 10, a move of 6 across and 5 down
    // makes 11 and counts as a drag, while 5 and 4 can still end as a click.
    if (moved.manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag so that the release does not count as a click. The stored hit is
    // still good here, because a relayout since the press would have cleared the position.
    m_pressPosition.reset();
    const WeekHeaderCard *card = m_layout.card(m_pressHit);
    if (const auto payload = card ? card->dragPayload() : std::nullopt)
        startDrag(*payload);
    else if (const AllDayEventCard *fixed = card ? card->eventCard() : nullptr;
             fixed && !fixed->isEditable())
        m_fixedDrag = fixed->event();
}

void WeekHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // An event of a read-only calendar stays where it was dragged from, and
    // the window says why.
    if (const auto fixed = std::exchange(m_fixedDrag, nullptr); fixed && m_actions.refuseEventMove)
        m_actions.refuseEventMove(fixed);
    if (!m_pressPosition)
        return;
    m_pressPosition.reset();
    const WeekHeaderLayout::Hit hit = m_layout.hitAt(event->position());
    if (hit == m_pressHit)
        activate(hit);
}

// A click on a task card's title or on an event card opens its details, one
// on the count the day's full list. Records are copied out first: an action
// may hand the header new data at once.
void WeekHeader::activate(const WeekHeaderLayout::Hit &hit)
{
    using Part = WeekHeaderLayout::Hit::Part;
    const WeekHeaderCard *card = m_layout.card(hit);
    if (hit.part == Part::heading && m_actions.quickAdd) {
        const QDate day = m_layout.columns().at(hit.column).day;
        m_actions.quickAdd(day);
    } else if (hit.part == Part::checkbox && card && m_actions.toggle) {
        // A checkbox hit must belong to a task card, as taskCard() is used here without a null
        // test; accessibleItem() offers its toggle under the same condition.
        const auto task = card->taskCard()->task();
        m_actions.toggle(task);
    } else if (hit.part == Part::card && card && card->previewCard() && m_actions.edit) {
        const auto task = card->previewCard()->task();
        m_actions.edit(task);
    } else if (hit.part == Part::card && card && card->taskCard()) {
        m_popovers->openTask(card->taskCard()->task(), card->rect().toAlignedRect());
    } else if (hit.part == Part::card && card && card->eventCard()) {
        m_popovers->openEvent(card->eventCard()->event(), card->rect().toAlignedRect());
    } else if (hit.part == Part::overflow) {
        const WeekHeaderLayout::Column column = m_layout.columns().at(hit.column);
        m_popovers->openDay(column.day, column.items, column.overflowRect.toAlignedRect());
    }
}

void WeekHeader::updateHoverCursor(const QPointF &position)
{
    m_markCursor.follow(m_layout.hitAt(position).part == WeekHeaderLayout::Hit::Part::checkbox);
}

void WeekHeader::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenuAt(event->pos());
    if (!menu)
        return;
    // The menu is a child of the header, so without this each one opened would stay in memory
    // until the header goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuPlacement::popupAt(*menu, event->globalPos());
}

void WeekHeader::startDrag(const QString &payload)
{
    auto *mimeData = new QMimeData;
    mimeData->setText(payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData);
    // exec() returns when the drag has ended, and events can run meanwhile, so m_layout may be a
    // new one by then.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void WeekHeader::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText() && m_layout.columnAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void WeekHeader::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && m_layout.columnAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The drop is taken at once; the task is looked up among all shown tasks on
// the next turn of the event loop, after the drag source has finished.
// Anything that names no shown task, an event's payload included, does nothing.
void WeekHeader::dropEvent(QDropEvent *event)
{
    const int column = m_layout.columnAt(event->position());
    if (column < 0 || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Both strings are copied now, because the mime data and the layout may be gone when the timer
    // fires. With the header as context, the call is dropped if the header goes first.
    const QString text = event->mimeData()->text();
    const QString key = m_layout.columns().at(column).dayKey;
    QTimer::singleShot(0, this, [this, text, key] { moveDroppedTask(text, key); });
}

void WeekHeader::moveDroppedTask(const QString &remoteID, const QString &dayKey)
{
    if (!m_actions.moveDue)
        return;
    // Searches m_data as it stands now, which may be newer than at the drop, so a task removed in
    // between is not found and nothing moves.
    const auto found = std::find_if(m_data.tasks.cbegin(), m_data.tasks.cend(),
                                    [&](const auto &task) { return task->remoteID() == remoteID; });
    if (found == m_data.tasks.cend())
        return;
    // Copied out of the list, since moveDue may lead to setData(), which would replace the list
    // while its element is in use.
    const auto task = *found;
    m_actions.moveDue(task, dayKey);
}
