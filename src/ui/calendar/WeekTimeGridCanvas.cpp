#include "ui/calendar/WeekTimeGridCanvas.h"

#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/MenuPlacement.h"
#include "ui/calendar/BandedFill.h"
#include "ui/calendar/BlockGeometry.h"
#include "ui/calendar/CalendarGridAccessible.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/GridKeyboardFocus.h"
#include "ui/calendar/LaneGeometry.h"
#include "ui/calendar/QuarterHourSnap.h"
#include "ui/calendar/WeekTimeGridLayout.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int minuteMilliseconds = 60 * 1000;

const QStringList &hourLabels()
{
    static const QStringList labels = [] {
        QStringList texts;
        for (int hour = 0; hour < 24; ++hour)
            texts.append(QString::asprintf("%02d:00", hour));
        return texts;
    }();
    return labels;
}

QColor withAlphaFactor(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

} // namespace

WeekTimeGridCanvas::WeekTimeGridCanvas(Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_popovers(new CalendarDetailPopovers(this)),
      m_keyboard(new GridKeyboardFocus(*this, *this)), m_minuteTimer(new QTimer(this))
{
    CalendarGridAccessible::install();
    setObjectName(u"weekTimeGridCanvas"_s);
    setAccessibleName(u"週のカレンダー"_s);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFixedHeight(int(std::ceil(24 * m_hourHeight)));
    connect(this, &QWidget::customContextMenuRequested, this, &WeekTimeGridCanvas::showContextMenu);
    // Not aligned to minute boundaries: the line moves within a minute of the clock.
    m_minuteTimer->setObjectName(u"currentTimeTimer"_s);
    m_minuteTimer->setInterval(minuteMilliseconds);
    connect(m_minuteTimer, &QTimer::timeout, this, &WeekTimeGridCanvas::refreshCurrentTime);
    m_minuteTimer->start();
    relayout();
}

void WeekTimeGridCanvas::setData(const CalendarGridData &gridData)
{
    m_data = gridData;
    relayout();
    m_popovers->refresh(m_data, [](QDate) { return std::optional<QList<DayCalendarItem>>(); });
}

void WeekTimeGridCanvas::setActions(const CalendarGridActions &actions)
{
    m_actions = actions;
    m_popovers->setActions(actions);
}

void WeekTimeGridCanvas::setHourHeight(double hourHeight)
{
    if (!(hourHeight > 0) || hourHeight == m_hourHeight)
        return;
    m_hourHeight = hourHeight;
    setFixedHeight(int(std::ceil(24 * m_hourHeight)));
    relayout();
}

QRectF WeekTimeGridCanvas::columnRect(int column) const
{
    const Column &at = m_columns.at(column);
    return {at.x, 0, at.width, 24 * m_hourHeight};
}

int WeekTimeGridCanvas::columnAt(double x) const
{
    for (qsizetype index = 0; index < m_columns.size(); ++index) {
        const Column &column = m_columns[index];
        if (x >= column.x && x < column.x + column.width)
            return int(index);
    }
    return -1;
}

int WeekTimeGridCanvas::blockAt(const QPointF &point) const
{
    const QList<TimedEventBlock> &shown = blocks();
    for (qsizetype index = shown.size() - 1; index >= 0; --index) {
        if (shown[index].contains(point))
            return int(index);
    }
    return -1;
}

std::optional<AccessibleGridItems::Item> WeekTimeGridCanvas::accessibleItem(int index) const
{
    if (index < 0 || index >= blocks().size())
        return std::nullopt;
    const TimedEventBlock &block = blocks().at(index);
    Item item;
    item.rect = block.rect().toAlignedRect();
    item.column = columnAt(block.rect().center().x());
    const QDate day = item.column >= 0 ? m_columns.at(item.column).bounds.day() : QDate();
    item.name = block.accessibleName(day);
    // An event running past midnight has a block in each of its days.
    item.key = DayCalendarItem::idOf(*block.event()) + u'@' + QString::number(item.column);
    item.press = [this, event = block.event(), anchor = item.rect] {
        m_popovers->openEvent(event, anchor);
    };
    return item;
}

int WeekTimeGridCanvas::accessibleFocusedItem() const
{
    return m_keyboard->current();
}

bool WeekTimeGridCanvas::accessibleFocusIsOnMark() const
{
    return m_keyboard->isOnMark();
}

int WeekTimeGridCanvas::accessibleStartColumn() const
{
    const auto today =
        std::find_if(m_columns.cbegin(), m_columns.cend(),
                     [this](const Column &column) { return column.bounds.day() == m_today; });
    return today == m_columns.cend() ? -1 : int(today - m_columns.cbegin());
}

bool WeekTimeGridCanvas::moveKeyboardFocusTo(QStringView itemID)
{
    return m_keyboard->moveToItem(itemID);
}

void WeekTimeGridCanvas::returnKeyboardFocusToStart()
{
    m_keyboard->returnToStart();
}

// The columns and lines cost little; the blocks of a busy week cost much, and
// a change often comes with others in the same turn (a setting re-derives the
// screen twice): they are laid out once, when next painted or read.
void WeekTimeGridCanvas::relayout()
{
    m_today = LocalTimeResolver::dateIn(m_clock.now(), QTimeZone::systemTimeZone());
    layOutColumns();
    layOutGutterAndLines();
    m_blocksAreStale = true;
    layOutCurrentTime();
    update();
    m_keyboard->itemsChanged();
}

const QList<TimedEventBlock> &WeekTimeGridCanvas::blocks() const
{
    if (m_blocksAreStale)
        const_cast<WeekTimeGridCanvas *>(this)->layOutBlocks();
    return m_blocks;
}

void WeekTimeGridCanvas::layOutColumns()
{
    m_columns.clear();
    const qsizetype count = m_data.days.size();
    if (count == 0)
        return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const double width = std::max(double(this->width()) - gutterWidth, 0.0) / double(count);
    for (qsizetype index = 0; index < count; ++index)
        m_columns.append(
            {DayBounds::of(m_data.days[index], zone), gutterWidth + double(index) * width, width});
}

void WeekTimeGridCanvas::layOutGutterAndLines()
{
    const QPalette &colors = palette();
    const QColor secondary = DorvikPalette::secondaryText(colors);
    m_background = DorvikPalette::canvas(colors);
    m_labelColor = secondary;
    m_labelFont = DorvikTheme::font(DorvikTheme::TextStyle::caption2);
    m_hourLinePen = QPen(withAlphaFactor(secondary, 0.22), 0.5);
    m_separatorColor = withAlphaFactor(secondary, 0.2);

    const double height = 24 * m_hourHeight;
    const double lineHeight = QFontMetricsF(m_labelFont).height();
    m_hourLabelRects.clear();
    m_hourLines.clear();
    for (int hour = 0; hour <= 24; ++hour) {
        const double y = std::min(hour * m_hourHeight, height);
        if (hour < 24)
            m_hourLabelRects.append(QRectF(0, y, hourLabelWidth, lineHeight));
        m_hourLines.append(QLineF(gutterWidth, y, double(width()), y));
    }
    m_separators.clear();
    for (qsizetype index = 0; index + 1 < m_columns.size(); ++index) {
        const Column &column = m_columns[index];
        m_separators.append(QRectF(column.x + column.width - 1, 0, 1, height));
    }
}

TimedEventBlock::Appearance WeekTimeGridCanvas::blockAppearance() const
{
    return {m_data.displayStyle, m_data.colorOverrides, palette(),
            DorvikTheme::font(DorvikTheme::TextStyle::caption)};
}

void WeekTimeGridCanvas::layOutBlocks()
{
    m_blocksAreStale = false;
    ++m_blockLayoutsMade;
    m_blocks.clear();
    const TimedEventBlock::Appearance appearance = blockAppearance();
    const double columnHeight = 24 * m_hourHeight;
    for (const Column &column : std::as_const(m_columns)) {
        for (const TimedEventPlacement &placement :
             WeekTimeGridLayout::timedPlacements(m_data.events, column.bounds)) {
            const LaneGeometry lane =
                LaneGeometry::of(placement.lane, placement.laneCount, column.width);
            // Lanes too many for the column's width would reach into the next
            // column; they are cut at its edge, and those past it left out.
            const double width = std::min(lane.width, column.width - lane.x);
            if (width <= 0)
                continue;
            const BlockGeometry block =
                BlockGeometry::of(*placement.event, column.bounds, m_hourHeight);
            const TimedEventBlock::Frame frame{column.x + lane.x, width, block.y, block.height,
                                               columnHeight};
            m_blocks.append(TimedEventBlock(placement.event, m_data.isEditable(*placement.event),
                                            frame, appearance));
        }
    }
}

void WeekTimeGridCanvas::layOutCurrentTime()
{
    m_currentTime.reset();
    const QDateTime now = m_clock.now().toTimeZone(QTimeZone::systemTimeZone());
    for (const Column &column : std::as_const(m_columns)) {
        if (column.bounds.day() != m_today)
            continue;
        const int minutes = now.time().hour() * 60 + now.time().minute();
        m_currentTime.emplace(minutes, m_hourHeight, column.x, column.width,
                              DorvikPalette::errorRed());
        return;
    }
}

void WeekTimeGridCanvas::refreshCurrentTime()
{
    const QDate today = LocalTimeResolver::dateIn(m_clock.now(), QTimeZone::systemTimeZone());
    if (today != m_today) {
        relayout();
        return;
    }
    layOutCurrentTime();
    update();
}

bool WeekTimeGridCanvas::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    showToolTip(help->pos(), help->globalPos());
    return true;
}

void WeekTimeGridCanvas::showToolTip(const QPoint &position, const QPoint &globalPosition)
{
    const int index = blockAt(position);
    const std::optional<QString> text =
        index >= 0 ? blocks().at(index).toolTip() : std::optional<QString>();
    if (!text) {
        QToolTip::hideText();
        return;
    }
    // Titles are remote text: never let the tooltip read them as markup.
    QToolTip::showText(globalPosition, Qt::convertFromPlainText(*text), this,
                       blocks().at(index).rect().toAlignedRect());
}

void WeekTimeGridCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF exposed = event->rect();
    painter.fillRect(exposed, m_background);
    painter.setFont(m_labelFont);
    painter.setPen(m_labelColor);
    for (qsizetype hour = 0; hour < m_hourLabelRects.size(); ++hour) {
        if (m_hourLabelRects[hour].intersects(exposed))
            painter.drawText(m_hourLabelRects[hour], Qt::AlignRight | Qt::AlignTop,
                             hourLabels()[hour]);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_hourLinePen);
    // Line by line: together their spans are enough for the raster engine
    // to wake its thread pool, which costs more than drawing them.
    for (const QLineF &line : std::as_const(m_hourLines))
        painter.drawLine(line);
    for (const QRectF &separator : std::as_const(m_separators))
        BandedFill::fill(painter, separator, m_separatorColor);
    for (const TimedEventBlock &block : blocks()) {
        if (block.rect().intersects(exposed))
            block.paint(painter);
    }
    if (m_currentTime)
        m_currentTime->paint(painter);
    m_keyboard->paint(painter);
}

void WeekTimeGridCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WeekTimeGridCanvas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::PaletteChange || type == QEvent::FontChange || type == QEvent::StyleChange)
        relayout();
}

void WeekTimeGridCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Press press{event->position(), false, std::nullopt, false};
    const int block = blockAt(event->position());
    if (block >= 0) {
        press.onBlock = true;
        press.dragText = blocks()[block].dragText();
    }
    m_press = press;
}

void WeekTimeGridCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press || m_press->dragged || !(event->buttons() & Qt::LeftButton))
        return;
    const double distance = (event->position() - m_press->position).manhattanLength();
    if (distance < QApplication::startDragDistance())
        return;
    m_press->dragged = true;
    if (m_press->dragText)
        startDrag(*m_press->dragText, m_press->position);
}

void WeekTimeGridCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    const Press press = *m_press;
    m_press.reset();
    if (press.dragged) {
        refuseFixedDrag(press);
        return;
    }
    // A click on a block opens its details; one on free space adds there.
    if (!press.onBlock) {
        quickAddAt(press.position);
    } else if (const int block = blockAt(press.position); block >= 0) {
        const TimedEventBlock &shown = blocks().at(block);
        m_popovers->openEvent(shown.event(), shown.rect().toAlignedRect());
    }
}

// A block that took no drag stays; one of a read-only calendar says why.
void WeekTimeGridCanvas::refuseFixedDrag(const Press &press)
{
    const int block = press.onBlock && !press.dragText ? blockAt(press.position) : -1;
    if (block < 0 || blocks().at(block).isEditable() || !m_actions.refuseEventMove)
        return;
    const auto event = blocks().at(block).event();
    m_actions.refuseEventMove(event);
}

void WeekTimeGridCanvas::quickAddAt(const QPointF &point)
{
    const int column = columnAt(point.x());
    if (column < 0 || !m_actions.quickAddEvent)
        return;
    m_actions.quickAddEvent(
        QuarterHourSnap::time(point.y(), m_columns[column].bounds.day(), m_hourHeight));
}

void WeekTimeGridCanvas::startDrag(const QString &text, const QPointF &pressPosition)
{
    auto *mimeData = new QMimeData;
    mimeData->setText(text);
    auto *drag = new QDrag(this);
    // The block goes along under the pointer, held where it was taken; the
    // drop reads the same grab, so the block lands where its image shows it.
    if (const int index = blockAt(pressPosition);
        index >= 0 && blocks().at(index).dragText() == text) {
        const TimedEventBlock &block = blocks().at(index);
        const BlockDragGrab grab = grabOf(block, pressPosition);
        grab.writeTo(*mimeData);
        drag->setPixmap(block.dragImage(devicePixelRatioF()));
        drag->setHotSpot(grab.hotSpot);
    }
    drag->setMimeData(mimeData);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

BlockDragGrab WeekTimeGridCanvas::grabOf(const TimedEventBlock &block, const QPointF &press) const
{
    const QRectF rect = block.rect();
    const double topMinutes = rect.top() / m_hourHeight * 60;
    double startMinutes = topMinutes;
    const int column = columnAt(rect.center().x());
    if (const std::optional<QDateTime> &start = block.event()->startAt(); start && column >= 0) {
        const DayBounds &day = m_columns.at(column).bounds;
        // Before the day: as many minutes before its 00:00 as have passed.
        startMinutes = *start < day.start() ? -double(start->secsTo(day.start())) / 60
                                            : day.clockMinutes(*start);
    }
    return {(press - rect.topLeft()).toPoint(), rect.size(), startMinutes - topMinutes};
}

void WeekTimeGridCanvas::showContextMenu(const QPoint &position)
{
    const int index = blockAt(position);
    if (index < 0)
        return;
    const TimedEventBlock &block = blocks()[index];
    delete m_menu;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"timedEventBlockMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!block.isEditable()) {
        menu->addAction(u"読み取り専用"_s)->setEnabled(false);
    } else if (m_actions.deleteEvent) {
        connect(
            menu->addAction(u"削除"_s), &QAction::triggered, this,
            [deleteEvent = m_actions.deleteEvent, event = block.event()] { deleteEvent(event); });
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    m_menu = menu;
    MenuPlacement::popupAt(*menu, mapToGlobal(position));
}

std::optional<WeekTimeGridCanvas::DropTarget>
WeekTimeGridCanvas::dropTarget(const QPointF &pointer,
                               const std::optional<BlockDragGrab> &grab) const
{
    const int pointerColumn = columnAt(pointer.x());
    if (pointerColumn < 0)
        return std::nullopt;
    if (!grab) {
        const QDate day = m_columns.at(pointerColumn).bounds.day();
        return DropTarget{pointerColumn, QuarterHourSnap::time(pointer.y(), day, m_hourHeight)};
    }
    // The day the image mostly stands in, and the quarter hour nearest its top.
    const QRectF image = grab->imageRect(pointer);
    const int imageColumn = columnAt(image.center().x());
    const int column = imageColumn >= 0 ? imageColumn : pointerColumn;
    const double topMinutes = std::clamp(image.top() / m_hourHeight * 60, 0.0, 1425.0);
    const int minutes = QuarterHourSnap::nearestMinutes(topMinutes + grab->startBelowTopMinutes);
    const DayBounds &day = m_columns.at(column).bounds;
    return DropTarget{column, QuarterHourSnap::timeAt(minutes, day.day(), day.zone())};
}

std::optional<WeekTimeGridCanvas::DropTarget>
WeekTimeGridCanvas::dropTargetOf(const QDropEvent &event) const
{
    if (!event.mimeData() || !event.mimeData()->hasText())
        return std::nullopt;
    return dropTarget(event.position(), BlockDragGrab::readFrom(*event.mimeData()));
}

void WeekTimeGridCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (dropTargetOf(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WeekTimeGridCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropTargetOf(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WeekTimeGridCanvas::dropEvent(QDropEvent *event)
{
    const std::optional<DropTarget> target = dropTargetOf(*event);
    if (!target) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop is taken before it is resolved; the action runs once the drag
    // has finished, against the events and tasks shown when it was dropped.
    QTimer::singleShot(0, this,
                       [this, text = event->mimeData()->text(), time = target->time,
                        events = m_data.events,
                        tasks = m_data.tasks] { applyDrop(text, time, events, tasks); });
}

void WeekTimeGridCanvas::applyDrop(const QString &text, const QDateTime &time,
                                   const QList<CalendarGridData::EventPointer> &events,
                                   const QList<CalendarGridData::TaskPointer> &tasks) const
{
    if (text.startsWith(CalendarDragPayload::eventPrefix)) {
        const QString key = text.mid(CalendarDragPayload::eventPrefix.size());
        for (const CalendarGridData::EventPointer &event : events) {
            if (event->remoteKey() == key) {
                if (m_actions.moveEvent)
                    m_actions.moveEvent(event, time);
                return;
            }
        }
    }
    for (const CalendarGridData::TaskPointer &task : tasks) {
        if (task->remoteID() == text) {
            if (m_actions.scheduleTask)
                m_actions.scheduleTask(task, time);
            return;
        }
    }
}
