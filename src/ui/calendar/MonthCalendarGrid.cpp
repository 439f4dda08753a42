#include "MonthCalendarGrid.h"

#include "model/DayKey.h"
#include "model/LocalTimeResolver.h"
#include "platform/Clock.h"
#include "ui/calendar/CalendarGridAccessible.h"

#include <QDrag>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace {

// A press that moves this far becomes a drag; less stays a click.
constexpr int dragDistance = 4;

} // namespace

MonthCalendarGrid::MonthCalendarGrid(Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock)
{
    CalendarGridAccessible::install();
    setObjectName(u"monthCalendarGrid"_s);
    setAcceptDrops(true);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MonthCalendarGrid::showMenu);
    m_popovers = new CalendarDetailPopovers(this);
    relayout();
}

int MonthCalendarGrid::accessibleItemCount() const
{
    int count = 0;
    for (const MonthGridLayout::Cell &cell : m_layout.cells())
        count += int(cell.rows.size());
    return count;
}

std::optional<AccessibleGridItems::Item> MonthCalendarGrid::accessibleItem(int index) const
{
    for (const MonthGridLayout::Cell &cell : m_layout.cells()) {
        if (index < 0)
            break;
        if (index < cell.rows.size()) {
            const MonthItemRow &row = cell.rows.at(index);
            Item item;
            item.name = row.accessibleName();
            item.rect = row.rect().toAlignedRect();
            if (row.kind() == MonthItemRow::Kind::task) {
                item.role = QAccessible::CheckBox;
                item.checkable = true;
                item.checked = row.isCompleted();
            }
            return item;
        }
        index -= int(cell.rows.size());
    }
    return std::nullopt;
}

void MonthCalendarGrid::setData(const CalendarGridData &gridData)
{
    m_data = gridData;
    relayout();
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

void MonthCalendarGrid::relayout()
{
    MonthGridLayout::Inputs inputs;
    inputs.size = size();
    inputs.data = m_data;
    inputs.month = m_month;
    inputs.now = m_clock.now();
    inputs.today = LocalTimeResolver::dateIn(inputs.now, QTimeZone::systemTimeZone());
    inputs.accent = m_accent;
    inputs.palette = palette();
    m_layout = MonthGridLayout(inputs);
    m_hasPress = false;
    m_popovers->refresh(m_data, [this](QDate day) -> std::optional<QList<DayCalendarItem>> {
        for (const MonthGridLayout::Cell &cell : m_layout.cells()) {
            if (cell.day == day)
                return cell.items;
        }
        return std::nullopt;
    });
    update();
}

void MonthCalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_layout.paint(painter);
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
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const MonthItemRow *row = m_layout.row(m_layout.hitTest(help->pos()));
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
    m_press = m_layout.hitTest(event->position());
    updateHoverCursor(m_pressPosition);
}

void MonthCalendarGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        updateHoverCursor(position);
        return;
    }
    if (!m_hasPress || (position - m_pressPosition).manhattanLength() < dragDistance)
        return;
    m_hasPress = false;
    if (const MonthItemRow *row = m_layout.row(m_press); row && row->dragPayload())
        startDrag(*row);
}

void MonthCalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_hasPress || event->button() != Qt::LeftButton)
        return;
    m_hasPress = false;
    const MonthGridLayout::Hit hit = m_layout.hitTest(event->position());
    if (hit.cell == m_press.cell && hit.row == m_press.row && hit.region == m_press.region)
        click(hit);
}

void MonthCalendarGrid::mouseDoubleClickEvent(QMouseEvent *)
{
    // Only single clicks act; the second press of a double click does nothing.
    m_hasPress = false;
}

void MonthCalendarGrid::click(const MonthGridLayout::Hit &hit)
{
    using Region = MonthGridLayout::Hit::Region;
    const MonthItemRow *row = m_layout.row(hit);
    if (hit.region == Region::freeSpace && m_actions.quickAdd) {
        m_actions.quickAdd(m_layout.cells().at(hit.cell).day);
    } else if (hit.region == Region::checkbox && row && m_actions.toggle) {
        m_actions.toggle(row->item().task());
    } else if (hit.region == Region::row && row &&
               row->kind() == MonthItemRow::Kind::repeatPreview && m_actions.edit) {
        m_actions.edit(row->item().task());
    } else if (hit.region == Region::row && row) {
        openDetails(*row, m_layout.cells().at(hit.cell).rect.toAlignedRect());
    } else if (hit.region == Region::overflow) {
        const MonthGridLayout::Cell &cell = m_layout.cells().at(hit.cell);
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

void MonthCalendarGrid::startDrag(const MonthItemRow &row)
{
    auto *mime = new QMimeData;
    mime->setText(*row.dragPayload());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect source = row.rect().toAlignedRect();
    drag->setPixmap(grab(source));
    drag->setHotSpot(m_pressPosition - source.topLeft());
    drag->exec(Qt::MoveAction);
}

void MonthCalendarGrid::updateHoverCursor(QPoint position)
{
    const MonthGridLayout::Hit hit = m_layout.hitTest(position);
    const bool overCheckbox = hit.region == MonthGridLayout::Hit::Region::checkbox;
    if (overCheckbox && !m_ownsCursor) {
        setCursor(Qt::PointingHandCursor);
        m_ownsCursor = true;
    } else if (!overCheckbox && m_ownsCursor) {
        unsetCursor();
        m_ownsCursor = false;
    }
}

QMenu *MonthCalendarGrid::menuAt(QPoint position)
{
    const MonthItemRow *row = m_layout.row(m_layout.hitTest(position));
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
    if (QMenu *menu = menuAt(position))
        menu->popup(mapToGlobal(position));
}

bool MonthCalendarGrid::isOverCell(QPoint position) const
{
    const MonthGridLayout::Hit hit = m_layout.hitTest(position);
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
    const MonthGridLayout::Hit hit = m_layout.hitTest(event->position());
    const QString text = event->mimeData()->text();
    if (hit.cell < 0 || text.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QDate day = m_layout.cells().at(hit.cell).day;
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
