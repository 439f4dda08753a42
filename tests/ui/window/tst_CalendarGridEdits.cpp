// Events and tasks dragged onto the calendar screen's real grids in the main
// window, end to end: the drop, the window's checks, the queued row, the
// repainted grid and Ctrl+Z, on a real store with FakeGoogle on loopback.

#include "CalendarEditFixture.h"

#include "model/CalendarRecurrenceError.h"
#include "model/LocalTimeResolver.h"
#include "sync/taskqueue/CompletionUndoCommand.h"
#include "ui/calendar/AllDayEventCard.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/MonthItemRow.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekHeaderCard.h"
#include "ui/calendar/WeekTaskCard.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/window/EditMenu.h"
#include "ui/window/EventActions.h"
#include "ui/window/TaskActions.h"
#include "ui/window/UndoHistory.h"

#include <QAction>
#include <QMessageBox>
#include <QMimeData>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// The instant of a wall-clock reading on `day` in the system zone; the first
// of two when the clocks repeat it.
QDateTime at(QDate day, QTime time)
{
    // The result is dereferenced without a check, so pass only readings that exist on that day. An
    // hour the clocks skip, such as 02:30 on a spring change day in New York, is not one of them.
    return *LocalTimeResolver::resolve(day, time, QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

// The prefix is what tells an event's payload from a task's: the task cases drop a bare remote ID
// with nothing in front of it.
QString eventPayload(const CalendarEventRecord &event)
{
    return CalendarDragPayload::eventPrefix + event.remoteKey();
}

// The pointer takes hold at `from`, is dragged to `to` and let go there.
void dragByPointer(QWidget &widget, QPointF from, QPointF to)
{
    // sendEvent delivers before it returns, so the event can live on the stack. The position goes
    // in twice, local and global, since a widget may read either one.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move carries NoButton as its cause while the left button still counts as held. The halfway
    // step gives the widget a move under way before the last position arrives, as a real pointer
    // would.
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    // Qt leaves the button being released out of the held set, hence NoButton in the last
    // argument.
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}

// As a real drag does: the widget takes the drag's entry, then the drop.
void sendDrop(QWidget &target, const QString &text, QPointF position)
{
    // The drag events keep a bare pointer to the mime data, so it has to outlive both of them.
    // Sending them synchronously from this scope ensures that.
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(position.toPoint(), Qt::MoveAction | Qt::CopyAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(position, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    // The grids act on the next turn of the event loop.
    QCoreApplication::processEvents();
}

} // namespace

// Each case opens a signed-in window through the fixture, stores records directly, and calls
// showStoredRecords() so that the screen loads them. The drop helpers then turn the screen to the
// right week or month, look up the target's geometry and send the drag events. The checks cover
// the queued rows, the record itself, the undo stack and the error text, and in some cases the
// painted block. The order matters: geometry read before the period is switched would belong to
// other days.
class tst_CalendarGridEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }

    void eventDropOnTheHourGrid_data();
    void eventDropOnTheHourGrid();
    void eventDropOnItsOwnStartChangesNothing();
    void refusedEventDrop_data();
    void refusedEventDrop();
    void readOnlyEventDragSaysWhy_data();
    void readOnlyEventDragSaysWhy();
    void eventDropOnAMonthCell_data();
    void eventDropOnAMonthCell();
    void taskDropOnADay_data();
    void taskDropOnADay();
    void taskCheckboxCompletesOnce_data();
    void taskCheckboxCompletesOnce();
    void undoAfterADropGuardsItsRecord_data();
    void undoAfterADropGuardsItsRecord();

private:
    // The screen is looked up on every call instead of being kept, and it is dereferenced at once.
    // A case must therefore have called signedInWindow() before it uses this or canvas().
    WeekCalendarView &screen() const { return *m_f->view->weekCalendarView(); }
    WeekTimeGridCanvas &canvas() const { return *screen().weekTimeGrid()->canvas(); }
    // Has the screen load what the cases stored, as a sync's end does.
    void showStoredRecords();
    void showWeekOf(QDate day);
    void showMonthOf(QDate day);

    // Where a clock reading lies down a day column of the hour grid.
    double yOf(QTime time) const;
    // The event's block in the day's column of the hour grid, or null.
    const TimedEventBlock *blockOn(QDate day, const CalendarEventRecord &event) const;

    void dropOnHourGrid(const QString &text, QDate day, QTime time);
    void dropOnAllDayRow(const QString &text, QDate day);
    void dropOnMonthCell(const QString &text, QDate day);

    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_CalendarGridEdits::init()
{
    // The zone is set before the fixture is built, so that nothing in it starts out under another
    // zone. Tokyo has no clock changes, which keeps the cases that don't name a zone free of them.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
}

void tst_CalendarGridEdits::showStoredRecords()
{
    // The cases insert records straight into the store, without a sync to announce them. Raising
    // the revision is the announcement, and the event loop turn lets queued reloads finish before
    // geometry is read.
    m_f->view->state().bumpCalendarDataRevision();
    QCoreApplication::processEvents();
}

void tst_CalendarGridEdits::showWeekOf(QDate day)
{
    screen().setDisplayMode(CalendarDisplayMode::week);
    const qint64 days = screen().navigation().weekStart.daysTo(day);
    // The screen moves by days, so the distance is rounded down to whole weeks, also for days in
    // the past. A day 17 ahead of the week's start gives 17 - 3 = 14. A day 3 before it gives a
    // remainder of 4, so -3 - 4 = -7. Plain % would leave -3 and round that to 0, which stays on
    // the wrong week.
    screen().shiftPeriod(int(days - (days % 7 + 7) % 7), 0);
    QVERIFY(screen().navigation().weekDays().contains(day));
    QCoreApplication::processEvents();
}

void tst_CalendarGridEdits::showMonthOf(QDate day)
{
    screen().setDisplayMode(CalendarDisplayMode::month);
    const QDate shown = screen().navigation().monthDate.date();
    // Counts months across year ends: from December 2025 to March 2026 it is 12 + 3 - 12 = 3. The
    // first argument, the shift in days, stays 0.
    screen().shiftPeriod(0, (day.year() - shown.year()) * 12 + day.month() - shown.month());
    QVERIFY(screen().visibleDays().contains(day));
    QCoreApplication::processEvents();
}

double tst_CalendarGridEdits::yOf(QTime time) const
{
    // Milliseconds become hours and then pixels: 14:15 is 51,300,000 ms, or 14.25 hour heights.
    // The scale follows the clock reading and not the time elapsed since midnight, so it is the
    // same on days when the clocks change.
    return time.msecsSinceStartOfDay() / 3'600'000.0 * canvas().hourHeight();
}

// Matching by key alone is not enough, because the cases ask on which day the block lies. The
// column is judged by the block's centre, so its exact width does not matter. The result points
// into the canvas's own blocks, so call this again after a repaint instead of keeping the pointer.
const TimedEventBlock *tst_CalendarGridEdits::blockOn(QDate day,
                                                      const CalendarEventRecord &event) const
{
    const int column = int(canvas().data().days.indexOf(day));
    for (const TimedEventBlock &block : canvas().blocks()) {
        if (block.event()->remoteKey() == event.remoteKey() &&
            canvas().columnAt(block.rect().center().x()) == column)
            return &block;
    }
    return nullptr;
}

void tst_CalendarGridEdits::dropOnHourGrid(const QString &text, QDate day, QTime time)
{
    showWeekOf(day);
    // The column index comes from the days now on show, so the week has to be switched before this
    // line.
    const QRectF column = canvas().columnRect(int(canvas().data().days.indexOf(day)));
    // A pixel inside the quarter hour, which the grid rounds down.
    sendDrop(canvas(), text, QPointF(column.center().x(), column.top() + yOf(time) + 1));
}

void tst_CalendarGridEdits::dropOnAllDayRow(const QString &text, QDate day)
{
    showWeekOf(day);
    // Stays empty when no column belongs to the day, so that the check below fails instead of a
    // drop landing at some default point.
    std::optional<QPointF> point;
    for (const WeekHeaderLayout::Column &column : screen().weekHeader()->layout().columns()) {
        if (column.day == day)
            point = column.rect.center();
    }
    QVERIFY(point);
    sendDrop(*screen().weekHeader(), text, *point);
}

void tst_CalendarGridEdits::dropOnMonthCell(const QString &text, QDate day)
{
    // Switching the month first gives the layout below a cell for the day. The centre of the cell
    // is used because a month drop names a day and no time.
    showMonthOf(day);
    std::optional<QPointF> point;
    for (const MonthGridLayout::Cell &cell : screen().monthGrid()->layout().cells()) {
        if (cell.day == day)
            point = cell.rect.center();
    }
    QVERIFY(point);
    sendDrop(*screen().monthGrid(), text, *point);
}

void tst_CalendarGridEdits::eventDropOnTheHourGrid_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("startDay");
    QTest::addColumn<QTime>("startTime");
    // The drop's day has to share a shown week with startDay, since the case looks for the block
    // on both days without paging.
    QTest::addColumn<QDate>("wednesday");

    QTest::newRow("Tokyo") << "Asia/Tokyo"_ba << QDate(2026, 3, 9) << QTime(9, 0)
                           << QDate(2026, 3, 11);
    // Sunday 01:00 in standard time; its 90 minutes end at 03:30 after the
    // clocks went forward.
    QTest::newRow("New York, clocks forward on Sunday")
        << "America/New_York"_ba << QDate(2026, 3, 8) << QTime(1, 0) << QDate(2026, 3, 11);
    // Sunday 00:30 in summer time; its 90 minutes end at the second 01:00.
    QTest::newRow("New York, clocks back on Sunday")
        << "America/New_York"_ba << QDate(2026, 11, 1) << QTime(0, 30) << QDate(2026, 11, 4);
}

void tst_CalendarGridEdits::eventDropOnTheHourGrid()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, startDay);
    QFETCH(QTime, startTime);
    QFETCH(QDate, wednesday);
    // Replaces the Tokyo zone from init(). It comes before the window opens and before at() reads
    // the system zone, so records and grid agree on it.
    CalendarEditFixture::useTimeZone(zone);
    ContentView &view = m_f->signedInWindow();
    m_f->addCalendar();
    const QDateTime start = at(startDay, startTime);
    // addSecs counts elapsed time, not clock readings, so the event lasts 90 minutes even where
    // the clocks change in between.
    const QDateTime end = start.addSecs(90 * 60);
    const auto event = m_f->addEvent(start, end);
    showStoredRecords();

    dropOnHourGrid(eventPayload(*event), wednesday, QTime(14, 15));

    const auto rows = m_f->calendarRows(PendingCalendarKind::update);
    // One update row, and one row in total: the move must not also queue a creation or a deletion.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(m_f->calendarRowCount(), 1);
    QCOMPARE(rows.first()->start(), at(wednesday, QTime(14, 15)));
    // Guards against taking the length from clock readings. In the March row 01:00 to 03:30 reads
    // as two and a half hours and would end the moved event at 16:45; in the November row 00:30 to
    // 01:00 reads as 30 minutes and would end it at 14:45. The right end is 15:45 in all rows.
    QCOMPARE(rows.first()->start().secsTo(rows.first()->end()), 90 * 60);
    QCOMPARE(view.undoHistory().stack().count(), 1);
    QVERIFY(!view.calendarWriteError());
    QTRY_VERIFY(blockOn(wednesday, *event));
    // The drop landed one pixel lower than this, so an exact match also shows that the start was
    // rounded down to the quarter hour.
    QCOMPARE(blockOn(wednesday, *event)->rect().top(), yOf(QTime(14, 15)));
    // The block has moved; a copy left on the old day would fail here.
    QVERIFY(!blockOn(startDay, *event));

    m_f->pressUndo();

    // QDateTime compares instants, so in the November row an end put back to the first 01:00
    // instead of the second fails the next check, although both read the same on a clock.
    QCOMPARE(event->startAt(), start);
    QCOMPARE(event->endAt(), end);
    QVERIFY(!view.undoHistory().stack().canUndo());
    QTRY_VERIFY(blockOn(startDay, *event));
    QCOMPARE(blockOn(startDay, *event)->rect().top(), yOf(startTime));
    QVERIFY(!blockOn(wednesday, *event));
}

void tst_CalendarGridEdits::eventDropOnItsOwnStartChangesNothing()
{
    ContentView &view = m_f->signedInWindow();
    m_f->addCalendar();
    const QDateTime start = at(QDate(2026, 3, 9), QTime(9, 0));
    const auto event = m_f->addEvent(start, start.addSecs(3600));
    showStoredRecords();

    // The extra pixel in the drop helper is rounded away, so the target is 09:00 again. A drop
    // that changes nothing must leave no row, no undo step and no error.
    dropOnHourGrid(eventPayload(*event), QDate(2026, 3, 9), QTime(9, 0));

    QCOMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(view.undoHistory().stack().count(), 0);
    QVERIFY(!view.calendarWriteError());
    QCOMPARE(event->startAt(), start);
}

void tst_CalendarGridEdits::refusedEventDrop_data()
{
    // The fixture supplies the rows, with the columns "situation" and "alert" that the case
    // fetches.
    CalendarEditFixture::addRefusedMoveRows();
}

void tst_CalendarGridEdits::refusedEventDrop()
{
    QFETCH(QString, situation);
    QFETCH(QString, alert);
    ContentView &view = m_f->signedInWindow();
    // The reader situation lies in the calendar's role, so it is set up here. The others start
    // from a calendar the user owns.
    m_f->addCalendar(situation == u"reader" ? u"reader"_s : u"owner"_s);
    const QDateTime start = at(QDate(2026, 3, 9), QTime(9, 0));
    const auto event = m_f->addEvent(start, start.addSecs(3600));
    m_f->makeUnmovable(situation, event);
    // Counted after makeUnmovable(), because a situation may itself consist of a queued row. The
    // drop is then measured against this number and not against zero.
    const int rowsBefore = m_f->calendarRowCount();
    showStoredRecords();

    // The drop is sent straight to the canvas, without first lifting the event there, so the
    // refusal has to come at the drop.
    dropOnHourGrid(eventPayload(*event), QDate(2026, 3, 11), QTime(14, 15));

    QCOMPARE(view.calendarWriteError(), std::optional(alert));
    QCOMPARE(m_f->calendarRowCount(), rowsBefore);
    // An equal count alone would miss a row swapped for an update, so updates are ruled out
    // separately.
    QVERIFY(m_f->calendarRows(PendingCalendarKind::update).isEmpty());
    QCOMPARE(event->startAt(), start);
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarGridEdits::readOnlyEventDragSaysWhy_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("hour grid") << u"hour grid"_s;
    QTest::newRow("all-day row") << u"all-day row"_s;
    QTest::newRow("month grid") << u"month grid"_s;
}

// The grids lift no event of a read-only calendar; dragging one is not
// silent: at the drop the window says why it stays, as for a refused move.
void tst_CalendarGridEdits::readOnlyEventDragSaysWhy()
{
    QFETCH(QString, grid);
    ContentView &view = m_f->signedInWindow();
    m_f->addCalendar(u"reader"_s);
    const QDate monday(2026, 3, 9);
    // The all-day row shows all-day events, so that grid needs one. The other two get a timed
    // event from 09:00 to 10:00.
    const auto event = grid == u"all-day row"
                           ? m_f->addAllDayEvent(monday, 1)
                           : m_f->addEvent(at(monday, QTime(9, 0)), at(monday, QTime(10, 0)));
    const std::optional<QDateTime> start = event->startAt();
    showStoredRecords();

    QWidget *widget = nullptr;
    // Left empty if the event is not found on its grid, which the isEmpty() check below turns into
    // a failure before anything is dragged.
    QRectF from;
    if (grid == u"hour grid") {
        showWeekOf(monday);
        widget = &canvas();
        // blockOn() may return null, so this check has to come before the dereference on the next
        // line.
        QVERIFY(blockOn(monday, *event));
        from = blockOn(monday, *event)->rect();
    } else if (grid == u"all-day row") {
        showWeekOf(monday);
        widget = screen().weekHeader();
        const WeekHeaderLayout &layout = screen().weekHeader()->layout();
        for (int index = 0; index < layout.cardCount(); ++index) {
            const WeekHeaderCard *card = layout.cardAt(index);
            // Header cards may hold a task instead of an event, in which case eventCard() is null
            // and must not be followed.
            if (card->eventCard() && card->eventCard()->event() == event)
                from = card->rect();
        }
    } else {
        showMonthOf(monday);
        widget = screen().monthGrid();
        for (const MonthGridLayout::Cell &cell : screen().monthGrid()->layout().cells()) {
            for (const MonthItemRow &row : cell.rows) {
                // The day is compared too, so that the pointer takes hold in Monday's own cell.
                if (cell.day == monday && row.kind() == MonthItemRow::Kind::event &&
                    row.item().event() == event)
                    from = row.rect();
            }
        }
    }
    QVERIFY(!from.isEmpty());
    // No error may be showing yet; otherwise the text checked after the drag could come from the
    // setup.
    QVERIFY(!view.calendarWriteError());

    // The halfway move already lies 60 pixels across and 45 down from the press, far beyond the
    // few pixels Qt normally asks before a press becomes a drag.
    dragByPointer(*widget, from.center(), from.center() + QPointF(120, 90));

    QCOMPARE(view.calendarWriteError(), std::optional(EventActions::readOnlyCalendarText));
    // The alert may open on a later turn of the event loop, so it is waited for, while the error
    // text itself must be there as soon as the drag is over.
    QTRY_VERIFY(view.findChild<QMessageBox *>(u"calendarWriteErrorAlert"_s));
    QCOMPARE(view.findChild<QMessageBox *>(u"calendarWriteErrorAlert"_s)->text(),
             EventActions::readOnlyCalendarText);
    QCOMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(event->startAt(), start);
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

void tst_CalendarGridEdits::eventDropOnAMonthCell_data()
{
    // Zero stands for a timed event; a larger number is the length of an all-day event in days.
    QTest::addColumn<int>("allDayDays");

    QTest::newRow("timed event keeps its clock time") << 0;
    QTest::newRow("three-day all-day event keeps its days") << 3;
}

void tst_CalendarGridEdits::eventDropOnAMonthCell()
{
    QFETCH(int, allDayDays);
    m_f->signedInWindow();
    m_f->addCalendar();
    const QDate monday(2026, 3, 9);
    const QDate target(2026, 3, 20);
    const auto event = allDayDays > 0
                           ? m_f->addAllDayEvent(monday, allDayDays)
                           : m_f->addEvent(at(monday, QTime(9, 30)), at(monday, QTime(10, 30)));
    showStoredRecords();

    dropOnMonthCell(eventPayload(*event), target);

    const auto rows = m_f->calendarRows(PendingCalendarKind::update);
    QCOMPARE(rows.size(), 1);
    if (allDayDays > 0) {
        QVERIFY(rows.first()->isAllDay());
        QCOMPARE(rows.first()->start(), at(target, QTime(0, 0)));
        // The end of an all-day event is exclusive. Three days from 20 March cover the 20th, 21st
        // and 22nd, so the row ends at midnight on the 23rd, and the event's end key below names
        // the 23rd as well.
        QCOMPARE(rows.first()->end(), at(target.addDays(allDayDays), QTime(0, 0)));
        QCOMPARE(event->startDateKey(), u"2026-03-20"_s);
        QCOMPARE(event->endDateKey(), u"2026-03-23"_s);
    } else {
        // A month cell supplies just the day, so 09:30 and 10:30 have to come from the event.
        QCOMPARE(rows.first()->start(), at(target, QTime(9, 30)));
        QCOMPARE(rows.first()->end(), at(target, QTime(10, 30)));
    }
}

void tst_CalendarGridEdits::taskDropOnADay_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QDate>("day");

    // The task is due Monday 9 March.
    for (const QString &grid : {u"all-day row"_s, u"month cell"_s}) {
        // newRow() copies the tag, so the temporary string behind qPrintable may go at the end of
        // the statement.
        QTest::newRow(qPrintable(grid + u", another day"_s)) << grid << QDate(2026, 3, 11);
        QTest::newRow(qPrintable(grid + u", its own day"_s)) << grid << QDate(2026, 3, 9);
    }
}

void tst_CalendarGridEdits::taskDropOnADay()
{
    QFETCH(QString, grid);
    QFETCH(QDate, day);
    ContentView &view = m_f->signedInWindow();
    const auto task = m_f->addTask(u"2026-03-09"_s);
    showStoredRecords();
    const QString dayKey = day.toString(Qt::ISODate);
    // Dropped on its own due day, the task must stay as it is: no row and no undo step, as for an
    // event dropped on its own start.
    const bool moves = dayKey != u"2026-03-09"_s;

    if (grid == u"all-day row")
        dropOnAllDayRow(task->remoteID(), day);
    else
        dropOnMonthCell(task->remoteID(), day);

    QCOMPARE(task->dueDateKey(), std::optional(dayKey));
    QCOMPARE(m_f->taskRowCount(), moves ? 1 : 0);
    QCOMPARE(view.undoHistory().stack().count(), moves ? 1 : 0);
    if (!moves)
        return;
    // first() needs a row to exist, which the count of 1 checked above ensures for the rows that
    // move.
    QCOMPARE(m_f->context->fetch<PendingTaskMutation>().first()->dueDateKey(), dayKey);
    QCOMPARE(view.undoHistory().stack().undoText(), TaskActions::dueMoveActionName);

    m_f->pressUndo();

    QCOMPARE(task->dueDateKey(), u"2026-03-09"_s);
    QVERIFY(!view.undoHistory().stack().canUndo());
}

void tst_CalendarGridEdits::taskCheckboxCompletesOnce_data()
{
    QTest::addColumn<QString>("grid");

    QTest::newRow("all-day row") << u"all-day row"_s;
    QTest::newRow("month cell") << u"month cell"_s;
}

void tst_CalendarGridEdits::taskCheckboxCompletesOnce()
{
    QFETCH(QString, grid);
    ContentView &view = m_f->signedInWindow();
    const auto task = m_f->addTask(u"2026-03-09"_s);
    showStoredRecords();
    const QDate day(2026, 3, 9);

    std::optional<QPointF> checkbox;
    QWidget *widget = nullptr;
    if (grid == u"all-day row") {
        showWeekOf(day);
        widget = screen().weekHeader();
        const WeekHeaderLayout &layout = screen().weekHeader()->layout();
        for (int index = 0; index < layout.cardCount(); ++index) {
            // taskCard() is null on an event's card, so it is tested before the task is compared.
            if (const WeekTaskCard *card = layout.cardAt(index)->taskCard();
                card && card->task() == task)
                checkbox = card->checkboxRect().center();
        }
    } else {
        showMonthOf(day);
        widget = screen().monthGrid();
        for (const MonthGridLayout::Cell &cell : screen().monthGrid()->layout().cells()) {
            for (const MonthItemRow &row : cell.rows) {
                if (row.item().task() == task)
                    checkbox = row.checkboxRect().center();
            }
        }
    }
    QVERIFY(checkbox);
    // A real click sends a press and a release. If both acted, the task would be toggled twice or
    // queue a second row, which the checks below would show.
    QTest::mouseClick(widget, Qt::LeftButton, {}, checkbox->toPoint());

    QCOMPARE(task->status(), TaskRecord::statusCompleted);
    const auto rows = m_f->context->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->status(), TaskRecord::statusCompleted);
    QCOMPARE(view.undoHistory().stack().count(), 1);
    QCOMPARE(view.undoHistory().stack().undoText(), CompletionUndoCommand::actionName);
}

void tst_CalendarGridEdits::undoAfterADropGuardsItsRecord_data()
{
    QTest::addColumn<bool>("otherAccount");

    QTest::newRow("under another account") << true;
    QTest::newRow("once the event left the store") << false;
}

void tst_CalendarGridEdits::undoAfterADropGuardsItsRecord()
{
    QFETCH(bool, otherAccount);
    ContentView &view = m_f->signedInWindow();
    m_f->addCalendar();
    const QDateTime start = at(QDate(2026, 3, 9), QTime(9, 0));
    const auto event = m_f->addEvent(start, start.addSecs(3600));
    showStoredRecords();
    dropOnHourGrid(eventPayload(*event), QDate(2026, 3, 11), QTime(14, 15));
    QCOMPARE(view.undoHistory().stack().count(), 1);
    // The queue is sending the change, so an undo could only add a row.
    QTRY_COMPARE(m_f->fake->heldCount(), 1);

    if (otherAccount) {
        // A failed check inside the fixture's method returns from that method alone, so the case
        // has to ask whether it failed and stop by itself.
        m_f->switchToAccountB();
        if (QTest::currentTestFailed())
            return;
    } else {
        // The local shared pointer keeps the record alive after it leaves the store, so its start
        // can still be read below.
        m_f->context->remove(event);
        m_f->context->save();
    }
    // Counted after the switch or removal, so that just the rows added by the undo would show.
    const int rows = m_f->calendarRowCount();

    view.editMenu().undoAction()->trigger();

    QCOMPARE(m_f->calendarRowCount(), rows);
    // The event keeps the dropped time: the undo must not write to a record that belongs to
    // another account or is no longer stored.
    QCOMPARE(event->startAt(), at(QDate(2026, 3, 11), QTime(14, 15)));
    // The step must be gone from the stack, not merely undone, or it could be offered again as a
    // redo.
    QCOMPARE(view.undoHistory().stack().count(), 0);
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below for
// the program to link.
QTEST_MAIN(tst_CalendarGridEdits)
#include "tst_CalendarGridEdits.moc"
