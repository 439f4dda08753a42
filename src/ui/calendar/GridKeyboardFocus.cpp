#include "ui/calendar/GridKeyboardFocus.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/FocusRing.h"
#include "ui/base/ItemFocusEvents.h"
#include "ui/base/ReaderEvents.h"
#include "ui/base/SpokenMessage.h"
#include "ui/calendar/CalendarGridAccessible.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Item = AccessibleGridItems::Item;

struct Placed
{
    int index;
    Item item;
};

std::vector<Placed> allItems(const AccessibleGridItems &items)
{
    std::vector<Placed> placed;
    const int count = items.accessibleItemCount();
    for (int index = 0; index < count; ++index) {
        if (auto item = items.accessibleItem(index))
            placed.push_back({index, std::move(*item)});
    }
    return placed;
}

// A day's items top to bottom, then left to right: time order in the hour
// grid, card order in a day's list.
std::vector<Placed> dayInOrder(const std::vector<Placed> &all, int column)
{
    std::vector<Placed> day;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(day),
                 [column](const Placed &placed) { return placed.item.column == column; });
    std::stable_sort(day.begin(), day.end(), [](const Placed &a, const Placed &b) {
        if (a.item.rect.top() != b.item.rect.top())
            return a.item.rect.top() < b.item.rect.top();
        return a.item.rect.left() < b.item.rect.left();
    });
    return day;
}

// What an item shows, whichever day it stands in: an event over several
// days has an item in each, all with the same identity.
QStringView identity(const Item &item)
{
    // A day's "ほか n 件" is that day's own.
    if (item.key.startsWith(u"overflow"))
        return item.key;
    const qsizetype at = item.key.lastIndexOf(u'@');
    return at < 0 ? QStringView(item.key) : QStringView(item.key).first(at);
}

bool continuesFromDayBefore(const std::vector<Placed> &all, const Placed &placed)
{
    return std::any_of(all.cbegin(), all.cend(), [&placed](const Placed &other) {
        return other.item.column == placed.item.column - 1 &&
               identity(other.item) == identity(placed.item);
    });
}

// Where the keys stop: an item shown on several days only on the first of
// them, whichever key goes there. `kept` stays a stop regardless, so that
// the keys can go on from an item that took a later day's place.
std::vector<Placed> keyStops(const std::vector<Placed> &all, int kept = -1)
{
    std::vector<Placed> stops;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(stops),
                 [&all, kept](const Placed &placed) {
                     return placed.index == kept || !continuesFromDayBefore(all, placed);
                 });
    return stops;
}

// A circle round the round mark, close to it: a title starts a few pixels
// after the mark and stays readable.
QRectF markRing(const QRect &mark)
{
    const qreal radius = std::max(mark.width(), mark.height()) / 2.0 + 2.5;
    return {QPointF(mark.center()) + QPointF(0.5, 0.5) - QPointF(radius, radius),
            QSizeF(2 * radius, 2 * radius)};
}

} // namespace

GridKeyboardFocus::GridKeyboardFocus(QWidget &grid, const AccessibleGridItems &items)
    : QObject(&grid), m_grid(grid), m_items(items)
{
    m_grid.setFocusPolicy(Qt::TabFocus);
    FocusRing::drawsOwnRing(m_grid);
    ItemFocusEvents::hearItemsOf(m_grid);
    m_grid.installEventFilter(this);
}

int GridKeyboardFocus::current() const
{
    const int count = m_items.accessibleItemCount();
    if (count == 0)
        return -1;
    if (!m_hasMoved)
        return startIndex();
    const auto atIndex = m_items.accessibleItem(m_index);
    if (atIndex && (m_key.isEmpty() || atIndex->key == m_key)) {
        stayAt(m_index, *atIndex);
        return m_index;
    }
    for (int index = 0; index < count; ++index) {
        const auto item = m_items.accessibleItem(index);
        if (item && item->key == m_key) {
            stayAt(index, *item);
            return index;
        }
    }
    // The item left the grid (a task completed there): the keys stay on its
    // day, on the item now nearest its place; only a day left empty sends
    // them to whatever now stands at their index.
    if (const std::optional<int> near = nearestOnDay(m_column, m_top)) {
        stayAt(*near, *m_items.accessibleItem(*near));
        return m_index;
    }
    m_index = std::clamp(m_index, 0, count - 1);
    m_key.clear();
    return m_index;
}

void GridKeyboardFocus::stayAt(int index, const Item &item) const
{
    m_index = index;
    m_key = item.key;
    m_column = item.column;
    m_top = item.rect.top();
}

std::optional<int> GridKeyboardFocus::nearestOnDay(int column, int top) const
{
    if (column < 0)
        return std::nullopt;
    const std::vector<Placed> day = dayInOrder(keyStops(allItems(m_items)), column);
    const auto nearest =
        std::min_element(day.cbegin(), day.cend(), [top](const Placed &a, const Placed &b) {
            return std::abs(a.item.rect.top() - top) < std::abs(b.item.rect.top() - top);
        });
    if (nearest == day.cend())
        return std::nullopt;
    return nearest->index;
}

int GridKeyboardFocus::startIndex() const
{
    const int column = m_items.accessibleStartColumn();
    if (column < 0)
        return 0;
    const std::vector<Placed> stops = keyStops(allItems(m_items));
    // The nearest day with items: from today on, or else the last before.
    std::optional<int> later;
    std::optional<int> earlier;
    for (const Placed &placed : stops) {
        const int day = placed.item.column;
        if (day >= column && (!later || day < *later))
            later = day;
        else if (day < column && (!earlier || day > *earlier))
            earlier = day;
    }
    const std::optional<int> day = later ? later : earlier;
    return day ? dayInOrder(stops, *day).front().index : 0;
}

bool GridKeyboardFocus::isOnMark() const
{
    const int index = current();
    const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt;
    return !m_onItself && item && !item->markRect.isEmpty();
}

bool GridKeyboardFocus::moveToItem(QStringView itemID)
{
    const std::vector<Placed> all = allItems(m_items);
    const Placed *first = nullptr;
    for (const Placed &placed : all) {
        if (identity(placed.item) == itemID && (!first || placed.item.column < first->item.column))
            first = &placed;
    }
    if (!first)
        return false;
    moveTo(first->index, false);
    return true;
}

void GridKeyboardFocus::paint(QPainter &painter, const QList<QColor> &grounds) const
{
    if (!m_grid.hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const QPalette &colors = m_grid.palette();
    const QColor ring = DorvikPalette::focusRing(colors);
    QRect visible = m_grid.visibleRegion().boundingRect();
    if (visible.isEmpty())
        visible = m_grid.rect();
    const QRectF inside = QRectF(visible).adjusted(1.25, 1.25, -1.25, -1.25);
    const int index = current();
    if (const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt) {
        if (isOnMark()) {
            // A small ring, bolder, so that as many of its pixels show as round an item.
            painter.setPen(QPen(ring, 3.5));
            painter.drawEllipse(markRing(item->markRect));
        } else {
            // Around the item, clear of its edges, but kept inside the grid:
            // a list's cards reach its edges, which would cut the ring off.
            // An item over several days is one stop: every day's part of it
            // is ringed, or the ring would seem to sit on its first day only.
            painter.setPen(QPen(ring, 2.5));
            for (const QRect &part : partsOf(*item))
                painter.drawRoundedRect(
                    QRectF(part).adjusted(-2.5, -2.5, 2.5, 2.5).intersected(inside), 5, 5);
        }
    }
    // The grid's own ring, lighter, on the part of it in view; lighter only
    // as far as it still stands out from the grid.
    painter.setPen(QPen(DorvikPalette::standingOutAt(ring, 0.55f, colors,
                                                     DorvikPalette::minimumMarkContrast, grounds),
                        2));
    painter.drawRect(QRectF(visible).adjusted(1, 1, -1, -1));
    painter.restore();
}

QList<QRect> GridKeyboardFocus::partsOf(const Item &item) const
{
    QList<QRect> parts;
    for (const Placed &placed : allItems(m_items)) {
        if (identity(placed.item) == identity(item))
            parts.append(placed.item.rect);
    }
    if (parts.isEmpty())
        parts.append(item.rect);
    return parts;
}

void GridKeyboardFocus::returnToStart()
{
    m_hasMoved = false;
    m_onItself = false;
    m_key.clear();
    m_index = 0;
    m_column = -1;
    announce();
    scrollIntoView();
    m_grid.update();
}

bool GridKeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_grid)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent *>(event));
    case QEvent::FocusIn:
        // Told once the grid is shown, a turn later: a grid handed the keys
        // as it first appears gets them before it is shown and has its size
        // only after, and what it showed before would be heard.
        m_focusUntold = true;
        queueTelling();
        scrollIntoView();
        m_grid.update();
        break;
    case QEvent::Show:
        if (m_focusUntold)
            queueTelling();
        break;
    case QEvent::FocusOut:
        m_grid.update();
        break;
    case QEvent::Move:
        // Scrolling moves the grid under its ring, which must stay at the
        // edges of what is in view.
        if (m_grid.hasFocus())
            m_grid.update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool GridKeyboardFocus::handleKey(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier) {
        openMenu();
        return true;
    }
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
        moveWithinDay(-1);
        return true;
    case Qt::Key_Down:
        moveWithinDay(1);
        return true;
    case Qt::Key_Left:
        if (const int index = current();
            index >= 0 && !isOnMark() && !m_items.accessibleItem(index)->markRect.isEmpty())
            moveTo(index, true);
        else
            moveAcrossDays(-1);
        return true;
    case Qt::Key_Right:
        if (isOnMark())
            moveTo(current(), false);
        else
            moveAcrossDays(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate(false);
        return true;
    case Qt::Key_Space:
        activate(true);
        return true;
    case Qt::Key_Menu:
        openMenu();
        return true;
    default:
        return false;
    }
}

// The grid's own context menu, as a right click on the item would open it.
void GridKeyboardFocus::openMenu()
{
    const int index = current();
    const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt;
    if (!item)
        return;
    const QPoint at = item->rect.center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, m_grid.mapToGlobal(at));
    QCoreApplication::sendEvent(&m_grid, &menu);
}

void GridKeyboardFocus::moveTo(int index, bool onMark)
{
    const auto item = m_items.accessibleItem(index);
    if (!item)
        return;
    stayAt(index, *item);
    m_hasMoved = true;
    m_onItself = !onMark;
    announce();
    scrollIntoView();
    m_grid.update();
}

void GridKeyboardFocus::moveWithinDay(int step)
{
    const int index = current();
    if (index < 0)
        return;
    const std::vector<Placed> day =
        dayInOrder(keyStops(allItems(m_items), index), m_items.accessibleItem(index)->column);
    const auto at = std::find_if(day.cbegin(), day.cend(),
                                 [index](const Placed &placed) { return placed.index == index; });
    const qsizetype next = (at - day.cbegin()) + step;
    if (next >= 0 && next < qsizetype(day.size()))
        moveTo(day[size_t(next)].index, true);
    else
        moveAcrossWeeks(step);
}

// Past a day's last item, to the first item of the same weekday in the next
// week that has one (the last item going up); only a grid of several weeks
// has one.
void GridKeyboardFocus::moveAcrossWeeks(int step)
{
    const int index = current();
    const std::vector<Placed> stops = keyStops(allItems(m_items));
    for (int column = m_items.accessibleItem(index)->column + step * daysPerWeek;
         column >= 0 && std::any_of(stops.cbegin(), stops.cend(),
                                    [column, step](const Placed &placed) {
                                        return (placed.item.column - column) * step >= 0;
                                    });
         column += step * daysPerWeek) {
        const std::vector<Placed> day = dayInOrder(stops, column);
        if (!day.empty()) {
            moveTo(step > 0 ? day.front().index : day.back().index, true);
            return;
        }
    }
}

// To the nearest day in that direction that shows items, onto the item
// nearest in height to the one left.
void GridKeyboardFocus::moveAcrossDays(int step)
{
    const int index = current();
    if (index < 0)
        return;
    const Item from = *m_items.accessibleItem(index);
    std::vector<Placed> stops;
    for (Placed &placed : keyStops(allItems(m_items))) {
        if (identity(placed.item) != identity(from))
            stops.push_back(std::move(placed));
    }
    std::optional<int> column;
    for (const Placed &placed : stops) {
        const int distance = (placed.item.column - from.column) * step;
        if (distance > 0 && (!column || distance < (*column - from.column) * step))
            column = placed.item.column;
    }
    if (!column)
        return;
    const std::vector<Placed> day = dayInOrder(stops, *column);
    const Placed *nearest = nullptr;
    for (const Placed &placed : day) {
        const int gap = std::abs(placed.item.rect.center().y() - from.rect.center().y());
        if (!nearest || gap < std::abs(nearest->item.rect.center().y() - from.rect.center().y()))
            nearest = &placed;
    }
    if (nearest)
        moveTo(nearest->index, true);
}

// The item is copied first: its action may hand the grid new data at once.
void GridKeyboardFocus::activate(bool fromSpace)
{
    const int index = current();
    const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt;
    if (!item)
        return;
    if (fromSpace && isOnMark() && item->toggle) {
        if (!item->toggledMessage.isEmpty())
            m_toggled = Toggled{item->key, item->checked, item->toggledMessage};
        item->toggle();
    } else if (item->press)
        item->press();
    m_grid.update();
}

// A turn later: a grid lays out several times in one change, and only what
// a reader can meet after it counts.
void GridKeyboardFocus::itemsChanged()
{
    queueTelling();
}

void GridKeyboardFocus::queueTelling()
{
    if (m_changesQueued)
        return;
    m_changesQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changesQueued = false;
            keepInView();
            tellToggled();
            if (!m_grid.isVisible())
                return;
            if (std::exchange(m_focusUntold, false))
                announce();
            else if (ReaderEvents::isListening())
                tellChanges();
            holdStart();
        },
        Qt::QueuedConnection);
}

// Once the grid shows the keys on an item, they stay on it: new data that
// puts another item first on the start day does not move them.
void GridKeyboardFocus::holdStart()
{
    if (m_hasMoved || !m_grid.hasFocus())
        return;
    const int index = current();
    if (index < 0)
        return;
    stayAt(index, *m_items.accessibleItem(index));
    m_hasMoved = true;
}

// New data can put the keys on another item (another week's, once the item
// they were on is gone), which may stand outside the hours in view.
void GridKeyboardFocus::keepInView()
{
    if (!m_grid.hasFocus())
        return;
    const int index = current();
    const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt;
    if (item && item->key != m_keyInView)
        scrollIntoView();
}

// Told once the grid shows what the toggle did: the mark changed, or the
// task left the grid, taking the object with the keys along. A toggle that
// did nothing (a second press at once) tells nothing.
void GridKeyboardFocus::tellToggled()
{
    if (!m_toggled)
        return;
    const Toggled toggled = *std::exchange(m_toggled, std::nullopt);
    for (const Placed &placed : allItems(m_items)) {
        if (placed.item.key == toggled.key && placed.item.checked == toggled.checked)
            return;
    }
    SpokenMessage::say(m_grid, toggled.message);
}

void GridKeyboardFocus::tellChanges()
{
    auto *grid =
        dynamic_cast<CalendarGridAccessible *>(QAccessible::queryAccessibleInterface(&m_grid));
    if (!grid)
        return;
    const int index = current();
    const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt;
    // The item told moved to another place (new items before it): its
    // object goes along, so that it is not told again as another one.
    if (item && item->key == m_toldKey)
        grid->keepObjectOnItem(m_toldStop, index);
    grid->announceChanges();
    // Another object or another item than the one told: another item took
    // its place.
    QAccessibleInterface *stop = grid->focusChild();
    if (stop && item && (QAccessible::uniqueId(stop) != m_toldStop || item->key != m_toldKey))
        announce();
}

// The stop itself: a task's mark or the task, else the item.
void GridKeyboardFocus::announce()
{
    const int index = current();
    // A grid can take the keys while its page is still hidden, as at sign-in,
    // laid out at no real size yet: the item told then is gone once it is
    // shown. It is told once shown instead.
    if (index < 0 || !m_grid.hasFocus() || !m_grid.isVisible() || !ReaderEvents::isListening())
        return;
    auto *grid =
        dynamic_cast<CalendarGridAccessible *>(QAccessible::queryAccessibleInterface(&m_grid));
    if (!grid)
        return;
    // Its objects stand for whatever item is at their place now: a reader
    // keeps what it last read of one, so what changed is told first. That
    // telling replaces the object at a place that now holds another kind of
    // item, so the stop is asked for only after it.
    grid->announceChanges();
    QAccessibleInterface *stop = grid->focusChild();
    if (!stop)
        return;
    m_toldStop = QAccessible::uniqueId(stop);
    m_toldKey = m_items.accessibleItem(index)->key;
    ReaderEvents::send(stop, QAccessible::Focus);
}

void GridKeyboardFocus::scrollIntoView()
{
    const int index = current();
    const auto item = index >= 0 ? m_items.accessibleItem(index) : std::nullopt;
    if (!item)
        return;
    m_keyInView = item->key;
    for (QWidget *parent = m_grid.parentWidget(); parent; parent = parent->parentWidget()) {
        auto *scrollArea = qobject_cast<QScrollArea *>(parent);
        if (!scrollArea || !scrollArea->widget())
            continue;
        const QPoint center = m_grid.mapTo(scrollArea->widget(), item->rect.center());
        scrollArea->ensureVisible(center.x(), center.y(), item->rect.width() / 2 + 8,
                                  item->rect.height() / 2 + 8);
        return;
    }
}
