#include "MonthCalendarGrid.h"

#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "platform/Clock.h"
#include "ui/base/MenuPlacement.h"
#include "ui/calendar/CalendarGridAccessible.h"
#include "ui/calendar/GridKeyboardFocus.h"
#include "ui/calendar/MonthDragOverlay.h"
#include "ui/calendar/SpokenEventFacts.h"

#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// A band shown where it would land is drawn a little lighter than a placed one.
constexpr double landingOpacity = 0.85;
} // namespace

MonthCalendarGrid::MonthCalendarGrid(Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock)
{
    CalendarGridAccessible::install();
    setObjectName(u"monthCalendarGrid"_s);
    setAccessibleName(u"月のカレンダー"_s);
    setAcceptDrops(true);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MonthCalendarGrid::showMenu);
    // Owned by the grid as its child; it follows the state on its own.
    new MonthDragOverlay(m_dragState, this);
    connect(&m_dragState, &MonthDragState::identifierChanged, this,
            &MonthCalendarGrid::followDragState);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    m_dragState.clear();
            });
    m_popovers = new CalendarDetailPopovers(this);
    m_keyboard = new GridKeyboardFocus(*this, *this);
    relayout();
}

int MonthCalendarGrid::accessibleItemCount() const
{
    int count = 0;
    for (const MonthGridLayout::Cell &cell : layout().cells())
        count += int(cell.rows.size()) + (cell.hiddenCount > 0 ? 1 : 0);
    return count;
}

std::optional<AccessibleGridItems::Item> MonthCalendarGrid::accessibleItem(int index) const
{
    using Region = MonthGridLayout::Hit::Region;
    const QList<MonthGridLayout::Cell> &cells = layout().cells();
    for (int cellIndex = 0; cellIndex < cells.size() && index >= 0; ++cellIndex) {
        const MonthGridLayout::Cell &cell = cells.at(cellIndex);
        const int shown = int(cell.rows.size()) + (cell.hiddenCount > 0 ? 1 : 0);
        if (index >= shown) {
            index -= shown;
            continue;
        }
        auto *self = const_cast<MonthCalendarGrid *>(this);
        Item item;
        item.column = cellIndex;
        if (index == cell.rows.size()) {
            item.name = SpokenEventFacts::overflowName(cell.overflowText.text(), cell.day);
            item.rect = cell.overflowRect.toAlignedRect();
            item.key = u"overflow@"_s + QString::number(cellIndex);
            item.press = [self, cellIndex] { self->click({Region::overflow, cellIndex, -1}); };
            return item;
        }
        const MonthItemRow &row = cell.rows.at(index);
        item.name = row.accessibleName();
        item.rect = row.rect().toAlignedRect();
        item.key = row.item().id() + u'@' + QString::number(cellIndex);
        item.press = [self, cellIndex, index] { self->click({Region::row, cellIndex, index}); };
        if (row.kind() == MonthItemRow::Kind::repeatPreview)
            item.description = row.toolTip();
        if (row.kind() == MonthItemRow::Kind::task) {
            item.description = u"クリックすると詳細を表示します"_s;
            item.role = QAccessible::Grouping;
            item.checkable = true;
            item.checked = row.isCompleted();
            item.markRect = row.checkCircle().toAlignedRect();
            item.toggleName = row.markName();
            if (const std::shared_ptr<TaskRecord> task = row.item().task())
                item.toggledMessage =
                    SpokenEventFacts::taskToggled(task->title(), !row.isCompleted());
            item.toggle = [self, cellIndex, index] {
                self->click({Region::checkbox, cellIndex, index});
            };
        }
        return item;
    }
    return std::nullopt;
}

int MonthCalendarGrid::accessibleFocusedItem() const
{
    return m_keyboard->current();
}

bool MonthCalendarGrid::accessibleFocusIsOnMark() const
{
    return m_keyboard->isOnMark();
}

int MonthCalendarGrid::accessibleStartColumn() const
{
    const QList<MonthGridLayout::Cell> &cells = layout().cells();
    const auto today = std::find_if(cells.cbegin(), cells.cend(),
                                    [](const MonthGridLayout::Cell &cell) { return cell.isToday; });
    return today == cells.cend() ? -1 : int(today - cells.cbegin());
}

bool MonthCalendarGrid::moveKeyboardFocusTo(QStringView itemID)
{
    return m_keyboard->moveToItem(itemID);
}

void MonthCalendarGrid::returnKeyboardFocusToStart()
{
    m_keyboard->returnToStart();
}

void MonthCalendarGrid::setData(const CalendarGridData &gridData)
{
    takeData(gridData);
    relayout();
}

void MonthCalendarGrid::takeData(const CalendarGridData &gridData)
{
    // A row lifted from another month's days has no day here to land on.
    if (gridData.days != m_data.days)
        m_dragState.clear();
    m_data = gridData;
}

void MonthCalendarGrid::setActions(const CalendarGridActions &actions)
{
    m_actions = actions;
    m_popovers->setActions(actions);
}

void MonthCalendarGrid::setMonth(const QDateTime &monthDate)
{
    const QDate month = LocalTimeResolver::dateIn(monthDate, QTimeZone::systemTimeZone());
    if (month == m_month)
        return;
    m_month = month;
    relayout();
}

void MonthCalendarGrid::showMonth(const QDateTime &monthDate, const CalendarGridData &gridData)
{
    m_month = LocalTimeResolver::dateIn(monthDate, QTimeZone::systemTimeZone());
    takeData(gridData);
    relayout();
}

void MonthCalendarGrid::setThemeAccent(const DorvikThemeAccent &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    m_popovers->setThemeAccent(accent);
    relayout();
}

QSize MonthCalendarGrid::sizeHint() const
{
    return {840, 720};
}

QSize MonthCalendarGrid::minimumSizeHint() const
{
    return {280, 240};
}

// A change of data, month, size or colours often comes with others in the
// same turn (a save re-derives the screen more than once), and in the week
// view the grid is a hidden page: the month is laid out once, when it is next
// painted or read.
void MonthCalendarGrid::relayout()
{
    m_layoutIsStale = true;
    // A press on the old rows lands on nothing in the new ones.
    m_hasPress = false;
    // A lifted row follows its item at once, or its drag ends with it.
    if (m_dragSource)
        layOut();
    update();
    m_keyboard->itemsChanged();
}

const MonthGridLayout &MonthCalendarGrid::layout() const
{
    if (m_layoutIsStale)
        const_cast<MonthCalendarGrid *>(this)->layOut();
    return m_layout;
}

void MonthCalendarGrid::layOut()
{
    m_layoutIsStale = false;
    ++m_layoutsMade;
    MonthGridLayout::Inputs inputs;
    inputs.size = size();
    inputs.data = m_data;
    inputs.month = m_month;
    inputs.now = m_clock.now();
    inputs.today = LocalTimeResolver::dateIn(inputs.now, QTimeZone::systemTimeZone());
    inputs.accent = m_accent;
    inputs.palette = palette();
    m_layout = MonthGridLayout(inputs);
    followDraggedRow();
    m_popovers->refresh(m_data, [this](QDate day) -> std::optional<QList<DayCalendarItem>> {
        for (const MonthGridLayout::Cell &cell : m_layout.cells()) {
            if (cell.day == day)
                return cell.items;
        }
        return std::nullopt;
    });
}

void MonthCalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    layout().paint(painter, m_dragState.identifier());
    if (m_dragState.showsLanding()) {
        painter.save();
        painter.setOpacity(landingOpacity);
        for (const MonthItemRow &piece : landingBand())
            piece.paint(painter);
        painter.restore();
    }
    m_keyboard->paint(painter, layout().grounds());
}

void MonthCalendarGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MonthCalendarGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::PaletteChange || type == QEvent::StyleChange || type == QEvent::FontChange)
        relayout();
}

bool MonthCalendarGrid::event(QEvent *event)
{
    // Leaving the window ends a drag: its release may never come back here.
    if (event->type() == QEvent::WindowDeactivate)
        m_dragState.clear();
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const MonthItemRow *row = layout().row(layout().hitTest(help->pos()));
    if (row && !row->toolTip().isEmpty())
        QToolTip::showText(help->globalPos(), row->toolTip().toHtmlEscaped(), this,
                           row->rect().toRect());
    else
        QToolTip::hideText();
    return true;
}

void MonthCalendarGrid::mousePressEvent(QMouseEvent *event)
{
    m_hasPress = event->button() == Qt::LeftButton;
    if (!m_hasPress)
        return;
    m_pressPosition = event->position().toPoint();
    m_press = layout().hitTest(event->position());
    beginGesture(event->position());
    updateHoverCursor(m_pressPosition);
}

void MonthCalendarGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        updateHoverCursor(position);
        return;
    }
    if (m_dragSource) {
        m_dragSource->move(event->position(), m_dragState, devicePixelRatioF());
        showLanding();
    }
    const bool isDrag = m_dragSource
                            ? m_dragSource->isDragging()
                            : MonthDragSource::isPastThreshold(m_pressPosition, event->position());
    if (isDrag)
        m_hasPress = false;
}

void MonthCalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    endGesture(event->position());
    if (!m_hasPress)
        return;
    m_hasPress = false;
    const MonthGridLayout::Hit hit = layout().hitTest(event->position());
    if (hit.cell == m_press.cell && hit.row == m_press.row && hit.region == m_press.region)
        click(hit);
}

void MonthCalendarGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only single clicks act; the second press of a double click does nothing
    // but may still start a drag.
    m_hasPress = false;
    if (event->button() == Qt::LeftButton)
        beginGesture(event->position());
}

bool MonthCalendarGrid::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool isEscape = (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
                          static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (!isEscape || !m_dragState.identifier())
        return QWidget::eventFilter(watched, event);
    // Taken before any shortcut or focused field can use it.
    event->accept();
    if (type == QEvent::KeyPress)
        m_dragState.clear();
    return true;
}

void MonthCalendarGrid::hideEvent(QHideEvent *event)
{
    endDrag();
    QWidget::hideEvent(event);
}

void MonthCalendarGrid::click(const MonthGridLayout::Hit &hit)
{
    using Region = MonthGridLayout::Hit::Region;
    const MonthItemRow *row = layout().row(hit);
    if (hit.region == Region::freeSpace && m_actions.quickAdd) {
        m_actions.quickAdd(layout().cells().at(hit.cell).day);
    } else if (hit.region == Region::checkbox && row && m_actions.toggle) {
        m_actions.toggle(row->item().task());
    } else if (hit.region == Region::row && row &&
               row->kind() == MonthItemRow::Kind::repeatPreview && m_actions.edit) {
        m_actions.edit(row->item().task());
    } else if (hit.region == Region::row && row) {
        openDetails(*row, layout().cells().at(hit.cell).rect.toAlignedRect());
    } else if (hit.region == Region::overflow) {
        const MonthGridLayout::Cell &cell = layout().cells().at(hit.cell);
        m_popovers->openDay(cell.day, cell.items, cell.overflowRect.toAlignedRect());
    }
}

// A row's details open beside its whole cell.
void MonthCalendarGrid::openDetails(const MonthItemRow &row, const QRect &cell)
{
    if (row.kind() == MonthItemRow::Kind::task)
        m_popovers->openTask(row.item().task(), cell);
    else if (row.kind() == MonthItemRow::Kind::event)
        m_popovers->openEvent(row.item().event(), cell);
}

void MonthCalendarGrid::beginGesture(QPointF position)
{
    endDrag();
    const MonthGridLayout::Hit hit = layout().hitTest(position);
    if (const MonthItemRow *row = layout().row(hit))
        m_dragSource.emplace(*row, layout().cells().at(hit.cell).day, position);
}

void MonthCalendarGrid::endGesture(QPointF position)
{
    if (!m_dragSource)
        return;
    const QDate takenDay = m_dragSource->day();
    const std::optional<QString> identifier = m_dragSource->release(position, m_dragState);
    const bool wasDragged = m_dragSource->isDragging();
    const MonthItemRow row = m_dragSource->row();
    m_dragSource.reset();
    if (identifier)
        dropLifted(*identifier, takenDay);
    else if (wasDragged && row.kind() == MonthItemRow::Kind::event && !row.isEditableEvent() &&
             m_actions.refuseEventMove)
        m_actions.refuseEventMove(row.item().event());
}

// The row lands where its image was let go: the cell under the image's
// centre, read from the same state the floating image is drawn from, not
// the pointer, which may hold the image near one of its ends.
void MonthCalendarGrid::dropLifted(const QString &identifier, QDate takenDay)
{
    if (const std::optional<QDate> target = dayUnderImage())
        applyDrop(identifier,
                  MonthGridRules::dropDay(identifier, takenDay, *target, m_data.events));
}

std::optional<QDate> MonthCalendarGrid::dayUnderImage() const
{
    const QPointF centre = QRectF(m_dragState.point(), m_dragState.sourceFrame().size()).center();
    // Over the header, on a separator line or outside the grid: no day, no move.
    const std::optional<int> index =
        MonthGridRules::dayIndex(centre.x(), centre.y(), width(), height());
    if (!index || *index >= m_data.days.size())
        return std::nullopt;
    return m_data.days.at(*index);
}

// The band lands as the drop would move it: its piece taken on a later day
// of its run lands under the image, the rest of the run around it.
QList<MonthItemRow> MonthCalendarGrid::landingBand() const
{
    if (!m_dragSource || m_dragState.identifier() != m_dragSource->identifier())
        return {};
    const DayCalendarItem &item = m_dragSource->row().item();
    const std::optional<int> days =
        item.isEvent() ? MonthGridRules::bandLength(*item.event()) : std::nullopt;
    const std::optional<QDate> target = dayUnderImage();
    if (!days || *days < 2 || !target)
        return {};
    const QDate first = MonthGridRules::dropDay(m_dragSource->identifier(), m_dragSource->day(),
                                                *target, m_data.events);
    double offsetY = 0;
    for (const MonthGridLayout::Cell &cell : layout().cells()) {
        if (cell.day == m_dragSource->day())
            offsetY = m_dragSource->row().rect().top() - cell.rect.top();
    }
    return layout().bandAt(item, first, *days, offsetY);
}

// Off the days a band lands nowhere: its image floats as any row's does.
void MonthCalendarGrid::showLanding()
{
    const bool shows = !landingBand().isEmpty();
    if (shows || m_dragState.showsLanding())
        update();
    m_dragState.setShowsLanding(shows);
}

void MonthCalendarGrid::followDraggedRow()
{
    if (!m_dragSource)
        return;
    for (const MonthGridLayout::Cell &cell : layout().cells()) {
        if (cell.day != m_dragSource->day())
            continue;
        for (const MonthItemRow &row : cell.rows) {
            if (row.dragPayload() == m_dragSource->identifier()) {
                m_dragSource->follow(row);
                return;
            }
        }
    }
    // The row is gone, and its drag with it.
    endDrag();
}

void MonthCalendarGrid::endDrag()
{
    m_dragSource.reset();
    m_dragState.clear();
}

void MonthCalendarGrid::followDragState()
{
    // While a row floats, Escape ends the drag wherever the focus is.
    if (m_dragState.identifier())
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    update();
}

void MonthCalendarGrid::updateHoverCursor(QPoint position)
{
    const MonthGridLayout::Hit hit = layout().hitTest(position);
    m_markCursor.follow(hit.region == MonthGridLayout::Hit::Region::checkbox);
}

QMenu *MonthCalendarGrid::menuAt(QPoint position)
{
    const MonthItemRow *row = layout().row(layout().hitTest(position));
    if (!row || row->kind() == MonthItemRow::Kind::repeatPreview)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"monthItemMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (row->kind() == MonthItemRow::Kind::task && m_actions.deleteTask) {
        const CalendarGridActions::TaskPointer task = row->item().task();
        QAction *remove = menu->addAction(u"削除"_s, this, [this, task] {
            if (m_actions.deleteTask)
                m_actions.deleteTask(task);
        });
        remove->setEnabled(!task->isAssigned());
    } else if (row->kind() == MonthItemRow::Kind::event && !row->isEditableEvent()) {
        menu->addAction(u"読み取り専用"_s)->setEnabled(false);
    } else if (row->kind() == MonthItemRow::Kind::event && m_actions.deleteEvent) {
        const CalendarGridActions::EventPointer event = row->item().event();
        menu->addAction(u"削除"_s, this, [this, event] {
            if (m_actions.deleteEvent)
                m_actions.deleteEvent(event);
        });
    }
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void MonthCalendarGrid::showMenu(QPoint position)
{
    if (QMenu *menu = menuAt(position)) {
        MenuPlacement::popupAt(*menu, mapToGlobal(position));
    }
}

bool MonthCalendarGrid::isOverCell(QPoint position) const
{
    const MonthGridLayout::Hit hit = layout().hitTest(position);
    return hit.cell >= 0;
}

void MonthCalendarGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void MonthCalendarGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && isOverCell(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MonthCalendarGrid::dropEvent(QDropEvent *event)
{
    const MonthGridLayout::Hit hit = layout().hitTest(event->position());
    const QString text = event->mimeData()->text();
    if (hit.cell < 0 || text.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QDate day = layout().cells().at(hit.cell).day;
    // The drop returns first; the move follows on the next turn of the loop.
    QTimer::singleShot(0, this, [this, text, day] { applyDrop(text, day); });
}

void MonthCalendarGrid::applyDrop(const QString &text, QDate day)
{
    const std::optional<MonthGridRules::Drop> drop = MonthGridRules::resolveDrop(
        text, day, m_data.events, m_data.tasks, m_data.writableCalendarIDs);
    if (!drop)
        return;
    if (drop->event && m_actions.moveEvent)
        m_actions.moveEvent(drop->event, drop->newStart);
    else if (drop->task && m_actions.moveDue)
        m_actions.moveDue(drop->task, drop->dayKey);
}
