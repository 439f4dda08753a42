/*
 * Drives a month calendar widget with made-up tasks and events and checks what it lays out, what
 * it asks its window to do, what it tells a screen reader and when it lays out again. A test edits
 * the fixture's data, hands it to the grid, then reads the cells and their rows back from the
 * grid's layout. Clicks and drops go to the widget as events, and the requests they cause come
 * back as lines of text that are compared whole, so an extra or repeated request fails too.
 * Requests from a drop arrive after another turn of the event loop, so those tests must process
 * events before they compare. The time zone and the clock are fixed, which keeps dates, labels and
 * "today" the same on each run.
 */
#include "CalendarTestDays.h"
#include "CalendarTestRecords.h"

#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/MonthGridDays.h"

#include <QAccessible>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using EventPointer = CalendarGridData::EventPointer;
using TaskPointer = CalendarGridData::TaskPointer;
using Cell = MonthGridLayout::Cell;

namespace {

// Builds an event in the calendar "cal", the one the fixture lists as writable. Its first argument
// joins calendar and id, so the id "meeting" gives "cal|meeting", the same text the drop rows put
// after "calendar-event:" to name this event.
EventPointer timedEvent(const QString &id, const QString &title, const QDateTime &start,
                        const QDateTime &end)
{
    auto record = std::make_shared<CalendarEventRecord>(
        u"cal|"_s + id, u"cal"_s, id, title, start, end, std::nullopt, std::nullopt, false, false,
        std::nullopt, std::nullopt, u"#3D7BE0"_s);
    record->setRecurrenceSynced(true);
    return record;
}

// What the grid asked of the window, one line per call.
struct Calls
{
    // Grows in the order the requests come. Tests compare the whole list, so a request made twice,
    // or one nobody expected, fails as surely as a missing one.
    QStringList lines;
    // The returned functions hold a pointer to this object and write into its `lines`, so it must
    // stay at the same address for as long as they may be called. Nothing is carried out: a
    // toggled task keeps its status and a moved one its day, and the request is just noted.
    CalendarGridActions actions()
    {
        CalendarGridActions actions;
        actions.toggle = [this](const TaskPointer &task) {
            lines << u"toggle "_s + task->remoteID();
        };
        actions.edit = [this](const TaskPointer &task) { lines << u"edit "_s + task->remoteID(); };
        actions.deleteTask = [this](const TaskPointer &task) {
            lines << u"deleteTask "_s + task->remoteID();
        };
        actions.moveDue = [this](const TaskPointer &task, const QString &key) {
            lines << u"moveDue %1 %2"_s.arg(task->remoteID(), key);
        };
        // The start is turned into the system's zone before it is written, so the expected lines
        // can give wall-clock times such as 09:30 whatever zone the value carries.
        actions.moveEvent = [this](const EventPointer &event, const QDateTime &start) {
            lines << u"moveEvent %1 %2"_s.arg(
                event->remoteID(),
                start.toTimeZone(QTimeZone::systemTimeZone()).toString(u"yyyy-MM-dd HH:mm"_s));
        };
        actions.deleteEvent = [this](const EventPointer &event) {
            lines << u"deleteEvent "_s + event->remoteID();
        };
        actions.quickAdd = [this](const QDate &date) {
            lines << u"quickAdd "_s + date.toString(Qt::ISODate);
        };
        return actions;
    }
};

// May 2026, weeks from `firstWeekday`, today Tuesday 12 May at noon in Tokyo.
struct Fixture
{
    // Sets up the grid but gives it no tasks or events yet: a test changes `data` first and then
    // calls show() below. `firstWeekday` counts from 1 for Sunday, so 2 starts the weeks on
    // Monday.
    explicit Fixture(int firstWeekday = 1, QSize size = QSize(840, 720))
        : clock(at(u"2026-05-12"_s, u"12:00"_s)), grid(clock)
    {
        // For weeks from Sunday this starts at 26 April, since 1 May 2026 is a Friday, and runs
        // for six weeks, 42 days in all. Days of April and June are therefore in the grid as well.
        data.days = monthGridDays(day(u"2026-05-01"_s), firstWeekday);
        // An event counts as read-only in these tests when its calendar is missing from this list,
        // which is why they move such events to "holidays".
        data.writableCalendarIDs = {u"cal"_s};
        grid.resize(size);
        grid.setMonth(at(u"2026-05-15"_s, u"00:00"_s));
        grid.setActions(calls.actions());
        grid.show();
    }

    // Hands the data over; the widget itself was already made visible by the constructor. Call it
    // after filling `data`, as the tests do, or the cells will lack what was added.
    void show() { grid.setData(data); }

    // Reading the layout also carries out a layout that is still pending, so this call can raise
    // the grid's layout count. The reference points into the grid's own cells: look the cell up
    // again after new data, a resize or a palette change instead of keeping an old one. A day
    // outside the grid ends the whole test program, so a test without days must not call this.
    const Cell &cellOf(const QString &key) const
    {
        for (const Cell &cell : grid.layout().cells()) {
            if (cell.day == day(key))
                return cell;
        }
        qFatal("no cell for the day");
    }

    // Must stay above `grid`: members are built in the order they are declared, and the grid takes
    // the clock in its constructor. Tests later move this same clock to change which day is today.
    ManualClock clock;
    MonthCalendarGrid grid;
    CalendarGridData data;
    Calls calls;
};

// Sends the two events straight to the widget, with no real drag or pointer involved. The mime
// data lives on this function's stack and is gone at its return, while the request follows in a
// later turn of the event loop, so the grid has to take the text out during the drop itself.
void dropText(QWidget &target, const QString &text, QPointF position)
{
    QMimeData mime;
    mime.setText(text);
    // A widget hears of a drop only after it took the drag's entry.
    QDragEnterEvent enter(position.toPoint(), Qt::MoveAction | Qt::CopyAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(position, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
}

} // namespace

// A slot ending in _data fills the table for the slot it is named after, which then runs once per
// row. Since the tests build their Fixture inside the slot, rows share no grid, data or recorded
// calls.
class tst_MonthCalendarGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saturdayToMondayBand();
    void threeDayEventSegments();
    void cellLimitAndOverflowCount();
    void drops_data();
    void drops();
    void dropOutsideCellsDoesNothing();
    void checkboxTogglesOnce();
    void clicks_data();
    void clicks();
    void firstWeekdayOrdersTheHeader_data();
    void firstWeekdayOrdersTheHeader();
    void hostileTitlesStayVerbatim_data();
    void hostileTitlesStayVerbatim();
    void colorStyleTimedRowHasPrimaryTextAndNoFill();
    void todayAndOtherMonths();
    void contextMenus();
    void dragPayloads();
    void accessibleRows();
    void fewerDaysBuildFewerCells();
    void rendersLightAndDark();
    void changesTogetherLayOutOnce();
};

// Runs once, ahead of the tests, so the zone is in place before a date is made or turned into
// text.
void tst_MonthCalendarGrid::initTestCase()
{
    useZone("Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

// The end date is exclusive: 9 May to 12 May covers Saturday, Sunday and Monday. With weeks from
// Sunday, Saturday is the last column (6) and Sunday the first (0), so the band breaks after one
// day and goes on for two in the next row. Each of the two pieces has to open with the title and
// be closed at its own ends.
void tst_MonthCalendarGrid::saturdayToMondayBand()
{
    Fixture fixture;
    fixture.data.events = {allDayEvent(u"trip"_s, u"週末旅行"_s, u"2026-05-09"_s, u"2026-05-12"_s)};
    fixture.show();

    const Cell &saturday = fixture.cellOf(u"2026-05-09"_s);
    const Cell &sunday = fixture.cellOf(u"2026-05-10"_s);
    const Cell &monday = fixture.cellOf(u"2026-05-11"_s);
    // Columns are counted from the left of the grid, starting at 0, so these two values also prove
    // that the week breaks between the two days.
    QCOMPARE(saturday.weekdayIndex, 6);
    QCOMPARE(sunday.weekdayIndex, 0);
    QCOMPARE(saturday.rows.size(), 1);
    QCOMPARE(sunday.rows.size(), 1);
    QCOMPARE(monday.rows.size(), 1);

    // Saturday: the label, closed on both sides, inside its cell's padding.
    const MonthItemRow &first = saturday.rows.first();
    QCOMPARE(first.shownText(), u"週末旅行"_s);
    QVERIFY(!first.segment().continuesFromPrevious);
    QVERIFY(!first.segment().continuesToNext);
    // A closed side stops 7 px short of the cell's edge, while a side that runs on into the next
    // day has no gap, as the checks for Sunday and Monday show.
    QCOMPARE(first.rect().right(), saturday.rect.right() - 7);
    QVERIFY(first.card().hasAccentBar());
    // Sunday starts the next row: the label again, running on to the right edge.
    const MonthItemRow &again = sunday.rows.first();
    QCOMPARE(again.shownText(), u"週末旅行"_s);
    QVERIFY(!again.segment().continuesFromPrevious);
    QVERIFY(again.segment().continuesToNext);
    QCOMPARE(again.rect().right(), sunday.rect.right());
    QCOMPARE(again.rect().left(), sunday.rect.left() + 7);
    // Monday: a blank band from the left edge.
    const MonthItemRow &last = monday.rows.first();
    QCOMPARE(last.shownText(), u" "_s);
    QVERIFY(last.segment().continuesFromPrevious);
    QVERIFY(!last.segment().continuesToNext);
    QCOMPARE(last.rect().left(), monday.rect.left());
    QVERIFY(!last.card().hasAccentBar());
    // Nothing past Monday.
    QVERIFY(fixture.cellOf(u"2026-05-12"_s).rows.isEmpty());
}

// Covers Tuesday 19 to Thursday 21 May, all in one week, so unlike the weekend band it never
// breaks: one opening day, one middle day and one closing day.
void tst_MonthCalendarGrid::threeDayEventSegments()
{
    Fixture fixture;
    fixture.data.events = {allDayEvent(u"camp"_s, u"開発合宿"_s, u"2026-05-19"_s, u"2026-05-22"_s)};
    fixture.show();

    const MonthItemRow &first = fixture.cellOf(u"2026-05-19"_s).rows.first();
    const MonthItemRow &middle = fixture.cellOf(u"2026-05-20"_s).rows.first();
    const MonthItemRow &last = fixture.cellOf(u"2026-05-21"_s).rows.first();
    // The flags are: continues from the day before, continues to the next, and a third that goes
    // with the title, true on the 19th, which shows it, and false on the 20th, which is blank. The
    // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(first.segment(), (MonthGridRules::Segment{false, true, true}));
    QCOMPARE(middle.segment(), (MonthGridRules::Segment{true, true, false}));
    QCOMPARE(last.segment(), (MonthGridRules::Segment{true, false, false}));
    QVERIFY(first.card().hasAccentBar());
    QVERIFY(!middle.card().hasAccentBar());
    QVERIFY(!last.card().hasAccentBar());
    QCOMPARE(first.shownText(), u"開発合宿"_s);
    QCOMPARE(middle.shownText(), u" "_s);
    // A continuing band is tinted with the event colour, not the canvas.
    const QColor canvas = DorvikPalette::canvas(fixture.grid.palette());
    for (const MonthItemRow *row : {&first, &middle, &last})
        QVERIFY(row->card().fillColor() != canvas);
    // The three bands meet: each continuing side reaches the cell's edge.
    QCOMPARE(first.rect().right(), fixture.cellOf(u"2026-05-19"_s).rect.right());
    QCOMPARE(middle.rect().left(), fixture.cellOf(u"2026-05-20"_s).rect.left());
    QCOMPARE(middle.rect().right(), fixture.cellOf(u"2026-05-20"_s).rect.right());
    QCOMPARE(last.rect().left(), fixture.cellOf(u"2026-05-21"_s).rect.left());
}

void tst_MonthCalendarGrid::cellLimitAndOverflowCount()
{
    Fixture fixture;
    // Six tasks on one day are more than its cell can hold. The single task added for the next day
    // shows that rows and counts are worked out per cell.
    for (int i = 0; i < 6; ++i)
        fixture.data.tasks.append(makeTask(u"t%1"_s.arg(i), u"タスク%1"_s.arg(i), u"2026-05-13"_s));
    fixture.data.tasks.append(makeTask(u"other"_s, u"別の日"_s, u"2026-05-14"_s));
    fixture.show();

    // 720 high: cells of 114 px hold four rows, or three and the count.
    const Cell &busy = fixture.cellOf(u"2026-05-13"_s);
    // Of the four places the last goes to the count, so three tasks are shown and 6 - 3 = 3 are
    // hidden. Had there been four tasks, all four places could have held rows.
    QCOMPARE(busy.rows.size(), 3);
    QCOMPARE(busy.hiddenCount, 3);
    QCOMPARE(busy.overflowText.text(), u"ほか 3 件"_s);
    QVERIFY(busy.overflowRect.bottom() <= busy.rect.bottom());
    // Tasks keep the order in which they were added, so the ones hidden are those at the end of
    // the list.
    QCOMPARE(busy.rows.at(0).item().task()->remoteID(), u"t0"_s);
    const Cell &quiet = fixture.cellOf(u"2026-05-14"_s);
    QCOMPARE(quiet.rows.size(), 1);
    QCOMPARE(quiet.hiddenCount, 0);

    // The count is drawn but does nothing yet; the free space below adds.
    QTest::mouseClick(&fixture.grid, Qt::LeftButton, {}, busy.overflowRect.center().toPoint());
    QCOMPARE(fixture.calls.lines, QStringList());

    // A smaller grid shows fewer rows and a larger count at once.
    fixture.grid.resize(840, 420);
    // Looked up anew because the resize calls for another layout. Less the 30 px header, 420 px
    // leave about 65 px for each of the six weeks: room for one row and the count, which becomes 6
    // - 1 = 5.
    const Cell &smaller = fixture.cellOf(u"2026-05-13"_s);
    QCOMPARE(smaller.rows.size(), 1);
    QCOMPARE(smaller.overflowText.text(), u"ほか 5 件"_s);
}

// A task is dropped as its bare id, an event as "calendar-event:" followed by its key. The
// expected calls show what the grid passes on: a day for a task, and for an event a full start
// time made of the target day and the event's own clock time.
void tst_MonthCalendarGrid::drops_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("targetKey");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("task") << u"task1"_s << u"2026-05-20"_s
                          << QStringList{u"moveDue task1 2026-05-20"_s};
    QTest::newRow("task on its own day: the window decides")
        << u"task1"_s << u"2026-05-13"_s << QStringList{u"moveDue task1 2026-05-13"_s};
    // The event starts on 13 May at 09:30; dropped on the 28th, it keeps 09:30 and changes its
    // date.
    QTest::newRow("timed event keeps its clock time")
        << u"calendar-event:cal|meeting"_s << u"2026-05-28"_s
        << QStringList{u"moveEvent meeting 2026-05-28 09:30"_s};
    QTest::newRow("timed event on its own day: the window decides")
        << u"calendar-event:cal|meeting"_s << u"2026-05-13"_s
        << QStringList{u"moveEvent meeting 2026-05-13 09:30"_s};
    // The event's first day moves to the day it was dropped on, whichever of its days was dragged:
    // camp starts on the 19th and now starts on the 26th at midnight. Its length is not part of
    // the request.
    QTest::newRow("three-day all-day event starts the new day")
        << u"calendar-event:cal|camp"_s << u"2026-05-26"_s
        << QStringList{u"moveEvent camp 2026-05-26 00:00"_s};
    QTest::newRow("read-only event")
        << u"calendar-event:holidays|showa"_s << u"2026-05-26"_s << QStringList{};
    // Has the right form and a writable calendar, but no event in the data carries this key, so
    // nothing is asked of the window.
    QTest::newRow("unknown event")
        << u"calendar-event:cal|gone"_s << u"2026-05-26"_s << QStringList{};
    QTest::newRow("unknown payload") << u"<b>x</b>"_s << u"2026-05-26"_s << QStringList{};
}

void tst_MonthCalendarGrid::drops()
{
    QFETCH(QString, payload);
    QFETCH(QString, targetKey);
    QFETCH(QStringList, calls);

    Fixture fixture;
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s)};
    auto readOnly = allDayEvent(u"showa"_s, u"祝日"_s, u"2026-05-05"_s, u"2026-05-06"_s);
    readOnly->setCalendarID(u"holidays"_s);
    // The key has to match the one in the payload. Otherwise the event would not be found, and the
    // row would repeat the unknown event's case instead of showing that a known one in a calendar
    // that cannot be written is refused.
    readOnly->setRemoteKey(u"holidays|showa"_s);
    fixture.data.events = {timedEvent(u"meeting"_s, u"定例"_s, at(u"2026-05-13"_s, u"09:30"_s),
                                      at(u"2026-05-13"_s, u"10:30"_s)),
                           allDayEvent(u"camp"_s, u"開発合宿"_s, u"2026-05-19"_s, u"2026-05-22"_s),
                           readOnly};
    fixture.show();

    const QRectF target = fixture.cellOf(targetKey).rect;
    dropText(fixture.grid, payload, target.center());
    // The drop has returned before anything moves.
    QCOMPARE(fixture.calls.lines, QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(fixture.calls.lines, calls);
}

// Positions are worked out from the 30 px header and the height of a row. With rows of about 114
// px, the line under the first week lies near y = 144.5 and y = 147 is already in the second week;
// x = 100 is in the first column, which makes that cell Sunday 3 May.
void tst_MonthCalendarGrid::dropOutsideCellsDoesNothing()
{
    Fixture fixture;
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s)};
    fixture.show();
    const double rowHeight = fixture.grid.layout().rowHeight();
    // Over the header, and on the line below the first row.
    dropText(fixture.grid, u"task1"_s, QPointF(100, 10));
    // Half a pixel past the row's end falls between two cells and must not be given to either
    // neighbour.
    dropText(fixture.grid, u"task1"_s, QPointF(100, 30 + rowHeight + 0.5));
    QCoreApplication::processEvents();
    QCOMPARE(fixture.calls.lines, QStringList());
    // Inside a cell it moves, once.
    dropText(fixture.grid, u"task1"_s, QPointF(100, 30 + rowHeight + 3));
    QTRY_COMPARE(fixture.calls.lines, QStringList{u"moveDue task1 2026-05-03"_s});
}

void tst_MonthCalendarGrid::checkboxTogglesOnce()
{
    Fixture fixture;
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s)};
    fixture.show();

    const MonthItemRow &row = fixture.cellOf(u"2026-05-13"_s).rows.first();
    QVERIFY(!row.checkboxRect().isEmpty());
    // The box lies inside the task's row, so the single expected line also shows that the click is
    // not taken for one on the row or on the day. The request comes during the click, with no
    // event loop turn needed.
    QTest::mouseClick(&fixture.grid, Qt::LeftButton, {}, row.checkboxRect().center().toPoint());
    QCOMPARE(fixture.calls.lines, QStringList{u"toggle task1"_s});
}

void tst_MonthCalendarGrid::clicks_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("task title: its popover is not built yet") << u"title"_s << QStringList{};
    QTest::newRow("event row: its popover is not built yet") << u"event"_s << QStringList{};
    // The request names the preview's own id, not "weekly", the task it was derived from.
    QTest::newRow("repeat preview edits it")
        << u"preview"_s << QStringList{u"edit preview-repeat-1"_s};
    QTest::newRow("free space adds on the day")
        << u"free"_s << QStringList{u"quickAdd 2026-05-13"_s};
    QTest::newRow("day label adds on the day")
        << u"label"_s << QStringList{u"quickAdd 2026-05-13"_s};
    QTest::newRow("header does nothing") << u"header"_s << QStringList{};
}

// The row's name picks one point out of a table made from the laid-out cell. Rows come in a fixed
// order, the tasks as they were added and then the event, and the places 0 to 2 below depend on
// it.
void tst_MonthCalendarGrid::clicks()
{
    QFETCH(QString, where);
    QFETCH(QStringList, calls);

    Fixture fixture;
    auto preview = makeTask(u"preview-repeat-1"_s, u"週報"_s, u"2026-05-13"_s);
    preview->setRepeatPreviewSourceID(u"weekly"_s);
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s), preview};
    fixture.data.events = {timedEvent(u"meeting"_s, u"定例"_s, at(u"2026-05-13"_s, u"09:30"_s),
                                      at(u"2026-05-13"_s, u"10:30"_s))};
    fixture.show();

    const Cell &cell = fixture.cellOf(u"2026-05-13"_s);
    // Three rows leave the fourth place of the cell empty, so a point 4 px above its bottom edge
    // is free space and not a row or a count.
    QCOMPARE(cell.rows.size(), 3);
    const QHash<QString, QPointF> points{
        {u"title"_s, cell.rows.at(0).rect().center()},
        {u"preview"_s, cell.rows.at(1).rect().center()},
        {u"event"_s, cell.rows.at(2).rect().center()},
        {u"free"_s, QPointF(cell.rect.center().x(), cell.rect.bottom() - 4)},
        {u"label"_s, cell.labelRect.center()},
        {u"header"_s, QPointF(cell.rect.center().x(), 10)},
    };
    QTest::mouseClick(&fixture.grid, Qt::LeftButton, {}, points.value(where).toPoint());
    QCOMPARE(fixture.calls.lines, calls);
}

void tst_MonthCalendarGrid::firstWeekdayOrdersTheHeader_data()
{
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("firstDay");

    QTest::newRow("Sunday") << 1 << u"日月火水木金土"_s << u"2026-04-26"_s;
    QTest::newRow("Monday") << 2 << u"月火水木金土日"_s << u"2026-04-27"_s;
}

// Joins the header's labels from left to right into one text, so a wrong order, a missing day or a
// doubled one all show in a single comparison.
void tst_MonthCalendarGrid::firstWeekdayOrdersTheHeader()
{
    QFETCH(int, firstWeekday);
    QFETCH(QString, header);
    QFETCH(QString, firstDay);

    Fixture fixture(firstWeekday);
    fixture.show();
    QString texts;
    for (const MonthGridLayout::HeaderLabel &label : fixture.grid.layout().header())
        texts += label.text.text();
    QCOMPARE(texts, header);
    // Six full weeks are expected for either first weekday. From Monday the last one, 1 to 7 June,
    // has no day of May in it.
    QCOMPARE(fixture.grid.layout().cells().size(), 42);
    QCOMPARE(fixture.grid.layout().cells().first().day, day(firstDay));
    // Sunday is red wherever it stands: the red as it shows on the header,
    // kept readable there.
    const int sundayColumn = firstWeekday == 2 ? 6 : 0;
    const QPalette palette = fixture.grid.palette();
    const QColor sunday = fixture.grid.layout().header().at(sundayColumn).color;
    // Compared without alpha. This ties the label to the palette's rule for red text; the contrast
    // check after it measures the result against the window colour by itself, so it would still
    // catch a rule that gave an unreadable red.
    QCOMPARE(sunday.rgb(), DorvikPalette::standingOutAt(DorvikPalette::errorRed(), 0.75f, palette,
                                                        DorvikPalette::minimumTextContrast)
                               .rgb());
    QVERIFY(DorvikPalette::contrast(sunday, palette.color(QPalette::Window)) >=
            DorvikPalette::minimumTextContrast);
}

// Two of the titles are short enough to be shown whole. The image tag, at 30 characters, and the
// 2,000 character title are too wide for a cell and have to be cut.
void tst_MonthCalendarGrid::hostileTitlesStayVerbatim_data()
{
    QTest::addColumn<QString>("title");

    QTest::newRow("markup") << u"<b>x</b>"_s;
    QTest::newRow("image") << u"<img src=\"file:///etc/passwd\">"_s;
    QTest::newRow("ampersand") << u"A & B &amp; C"_s;
    QTest::newRow("2,000 characters") << QString(2000, u'長');
}

// Puts the same title on a task, an all-day event and a timed event, since their rows are built
// differently. What is drawn may be shortened, but the tool tip and the spoken name must still
// hold the title character for character, with no tag or entity interpreted.
void tst_MonthCalendarGrid::hostileTitlesStayVerbatim()
{
    QFETCH(QString, title);

    Fixture fixture;
    fixture.data.tasks = {makeTask(u"task1"_s, title, u"2026-05-13"_s)};
    fixture.data.events = {allDayEvent(u"e"_s, title, u"2026-05-13"_s, u"2026-05-14"_s),
                           timedEvent(u"t"_s, title, at(u"2026-05-13"_s, u"09:05"_s),
                                      at(u"2026-05-13"_s, u"10:00"_s))};
    fixture.show();

    const Cell &cell = fixture.cellOf(u"2026-05-13"_s);
    QCOMPARE(cell.rows.size(), 3);
    for (const MonthItemRow &row : cell.rows) {
        QVERIFY(row.toolTip() == title);
        QVERIFY(row.accessibleName().startsWith(title));
        // Measures the text after shortening; the half pixel allows for rounding in the font's
        // widths.
        QVERIFY(row.shownTextWidth() <= row.textRoomWidth() + 0.5);
        QVERIFY(row.rect().left() >= cell.rect.left());
        QVERIFY(row.rect().right() <= cell.rect.right());
        // A timed event shows its start before the title, so "A & B &amp; C" is drawn as "09:05 A
        // & B &amp; C", while the other two rows show the bare title.
        const QString expected =
            row.kind() == MonthItemRow::Kind::event && !row.item().event()->isAllDay()
                ? u"09:05 "_s + title
                : title;
        // Splits the table by length: 8 and 13 characters are expected whole, 30 and 2,000 must
        // end in an ellipsis (U+2026).
        if (title.size() < 20)
            QCOMPARE(row.shownText(), expected);
        else
            QVERIFY(row.shownText().endsWith(QChar(0x2026)));
    }
}

// In this style a timed event carries its colour in a dot and leaves its row clear, so its text
// has to take the window's text colour to be readable on the bare cell.
void tst_MonthCalendarGrid::colorStyleTimedRowHasPrimaryTextAndNoFill()
{
    Fixture fixture;
    fixture.data.displayStyle = CalendarEventDisplayStyle::color;
    fixture.data.events = {timedEvent(u"meeting"_s, u"定例"_s, at(u"2026-05-13"_s, u"09:05"_s),
                                      at(u"2026-05-13"_s, u"10:00"_s)),
                           allDayEvent(u"day"_s, u"終日"_s, u"2026-05-13"_s, u"2026-05-14"_s)};
    fixture.show();

    const Cell &cell = fixture.cellOf(u"2026-05-13"_s);
    // The all-day event takes the first row even though the timed one comes first in the data.
    const MonthItemRow &allDay = cell.rows.at(0);
    const MonthItemRow &timed = cell.rows.at(1);
    QCOMPARE(timed.textColor(), fixture.grid.palette().color(QPalette::WindowText));
    QCOMPARE(timed.card().fillColor().alpha(), 0);
    QVERIFY(timed.showsDot());
    QCOMPARE(timed.shownText(), u"09:05 定例"_s);
    // An all-day event is filled with its colour and has no dot.
    QCOMPARE(allDay.card().fillColor().rgb(), QColor(u"#E0703D"_s).rgb());
    QVERIFY(!allDay.showsDot());
}

// Looks at 12 May, the fixture clock's day, and at 26 April, the first cell of the grid, which
// belongs to another month and is tinted for it.
void tst_MonthCalendarGrid::todayAndOtherMonths()
{
    Fixture fixture;
    fixture.show();
    const Cell &today = fixture.cellOf(u"2026-05-12"_s);
    QVERIFY(today.isToday);
    QVERIFY(today.isInMonth);
    QCOMPARE(today.labelColor, QColor(Qt::white));
    const Cell &april = fixture.cellOf(u"2026-04-26"_s);
    QVERIFY(!april.isInMonth);
    QVERIFY(!april.isToday);
    QVERIFY(april.tint.alpha() > 0);
    // The first day of a month names its month in the label, the days after it show just their
    // number.
    QCOMPARE(fixture.cellOf(u"2026-05-01"_s).label.text(), u"5月1日"_s);
    QCOMPARE(fixture.cellOf(u"2026-05-02"_s).label.text(), u"2"_s);
    // The clock decides which day is today.
    fixture.clock.setNow(at(u"2026-05-14"_s, u"08:00"_s));
    // Setting the same data again makes the grid ask the clock anew. The cells are then looked up
    // again, as `today` above was found in the earlier layout.
    fixture.grid.setData(fixture.data);
    QVERIFY(fixture.cellOf(u"2026-05-14"_s).isToday);
    QVERIFY(!fixture.cellOf(u"2026-05-12"_s).isToday);
}

// Opens no menu on screen: it asks the grid for the menu at a row's centre and triggers its
// entries directly, so the test needs no pointer and does not block.
void tst_MonthCalendarGrid::contextMenus()
{
    Fixture fixture;
    auto assigned = makeTask(u"assigned"_s, u"割り当て"_s, u"2026-05-13"_s);
    assigned->setAssigned(true);
    auto readOnly = allDayEvent(u"showa"_s, u"祝日"_s, u"2026-05-13"_s, u"2026-05-14"_s);
    readOnly->setCalendarID(u"holidays"_s);
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s), assigned};
    fixture.data.events = {readOnly,
                           timedEvent(u"meeting"_s, u"定例"_s, at(u"2026-05-13"_s, u"09:30"_s),
                                      at(u"2026-05-13"_s, u"10:30"_s))};
    fixture.show();

    const Cell &cell = fixture.cellOf(u"2026-05-13"_s);
    QCOMPARE(cell.rows.size(), 4);
    // The caller owns the menu that comes back, so it is put into a unique_ptr. The four menus are
    // therefore deleted before the fixture and its grid.
    const auto menuOf = [&](int row) {
        return std::unique_ptr<QMenu>(
            fixture.grid.menuAt(cell.rows.at(row).rect().center().toPoint()));
    };
    // Rows: the two tasks, then the read-only all-day event and the timed one.
    const auto readOnlyMenu = menuOf(2);
    QCOMPARE(readOnlyMenu->actions().size(), 1);
    QCOMPARE(readOnlyMenu->actions().first()->text(), u"読み取り専用"_s);
    QVERIFY(!readOnlyMenu->actions().first()->isEnabled());
    // Triggering a disabled entry must do nothing; a request from it would appear in the list
    // compared at the end.
    readOnlyMenu->actions().first()->trigger();

    const auto taskMenu = menuOf(0);
    QCOMPARE(taskMenu->actions().first()->text(), u"削除"_s);
    taskMenu->actions().first()->trigger();
    const auto assignedMenu = menuOf(1);
    // A task marked as assigned still gets its menu, but the first entry cannot be used.
    QVERIFY(!assignedMenu->actions().first()->isEnabled());
    const auto eventMenu = menuOf(3);
    QCOMPARE(eventMenu->actions().first()->text(), u"削除"_s);
    eventMenu->actions().first()->trigger();
    QCOMPARE(fixture.calls.lines, (QStringList{u"deleteTask task1"_s, u"deleteEvent meeting"_s}));
    // Free space has no menu.
    QVERIFY(!fixture.grid.menuAt(QPoint(int(cell.rect.center().x()), int(cell.rect.bottom()) - 3)));
}

// Checks which rows can be dragged and what they carry. A repeat preview, an event in a read-only
// calendar and the event that holds a repeat rule offer nothing; the plain task and the plain
// event offer the same forms of text that the drop tests feed in.
void tst_MonthCalendarGrid::dragPayloads()
{
    Fixture fixture;
    auto preview = makeTask(u"preview-repeat-1"_s, u"週報"_s, u"2026-05-13"_s);
    preview->setRepeatPreviewSourceID(u"weekly"_s);
    auto readOnly = allDayEvent(u"showa"_s, u"祝日"_s, u"2026-05-13"_s, u"2026-05-14"_s);
    readOnly->setCalendarID(u"holidays"_s);
    auto master = timedEvent(u"series"_s, u"毎週"_s, at(u"2026-05-13"_s, u"08:00"_s),
                             at(u"2026-05-13"_s, u"08:30"_s));
    master->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s), preview};
    fixture.data.events = {readOnly, master,
                           timedEvent(u"meeting"_s, u"定例"_s, at(u"2026-05-13"_s, u"09:30"_s),
                                      at(u"2026-05-13"_s, u"10:30"_s))};
    // Five rows are needed, and at the usual 720 px a cell holds four places. At 1200 px each week
    // gets about 195 px, so none of the five is hidden behind a count.
    fixture.grid.resize(840, 1200);
    fixture.show();

    QStringList payloads;
    // A "-" marks a row without a payload, which keeps the list in step with the rows: a payload
    // on the wrong row fails, not just a wrong number of them.
    for (const MonthItemRow &row : fixture.cellOf(u"2026-05-13"_s).rows)
        payloads << row.dragPayload().value_or(u"-"_s);
    QCOMPARE(payloads,
             (QStringList{u"task1"_s, u"-"_s, u"-"_s, u"-"_s, u"calendar-event:cal|meeting"_s}));
}

void tst_MonthCalendarGrid::accessibleRows()
{
    Fixture fixture;
    auto readOnly = allDayEvent(u"showa"_s, u"祝日"_s, u"2026-05-13"_s, u"2026-05-14"_s);
    readOnly->setCalendarID(u"holidays"_s);
    auto done = makeTask(u"done"_s, QString(), u"2026-05-13"_s);
    done->setStatus(u"completed"_s);
    fixture.data.tasks = {done};
    fixture.data.events = {readOnly};
    fixture.show();

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&fixture.grid);
    QVERIFY(grid);
    QCOMPARE(grid->childCount(), 2);
    QCOMPARE(grid->child(0)->text(QAccessible::Name), u"無題のタスク、5月13日 水曜日、完了"_s);
    QVERIFY(grid->child(0)->child(0)->state().checked);
    QCOMPARE(grid->child(1)->text(QAccessible::Name),
             u"祝日、5月13日 水曜日、終日、読み取り専用"_s);
    QCOMPARE(grid->child(1)->role(), QAccessible::Button);
    QCOMPARE(grid->indexOfChild(grid->child(1)), 1);
    // The interface's rectangle is in screen coordinates and the row's is in the grid's, so the
    // sizes are compared and not the positions. The row's fractional edges are first rounded
    // outwards to whole pixels.
    QCOMPARE(grid->child(1)->rect().size(),
             fixture.cellOf(u"2026-05-13"_s).rows.at(1).rect().toAlignedRect().size());
}

// Without days there are no cells, even though a task has a date. A drop and a click in the middle
// of the widget must then find no day and ask for nothing.
void tst_MonthCalendarGrid::fewerDaysBuildFewerCells()
{
    Fixture fixture;
    fixture.data.days = {};
    fixture.data.tasks = {makeTask(u"task1"_s, u"買い物"_s, u"2026-05-13"_s)};
    fixture.show();
    QVERIFY(fixture.grid.layout().cells().isEmpty());
    dropText(fixture.grid, u"task1"_s, QPointF(100, 100));
    QTest::mouseClick(&fixture.grid, Qt::LeftButton, {}, QPoint(100, 100));
    QCoreApplication::processEvents();
    QCOMPARE(fixture.calls.lines, QStringList());
}

void tst_MonthCalendarGrid::rendersLightAndDark()
{
    Fixture fixture;
    fixture.data.events = {
        allDayEvent(u"trip"_s, u"週末旅行（箱根）"_s, u"2026-05-09"_s, u"2026-05-12"_s),
        allDayEvent(u"camp"_s, u"開発合宿"_s, u"2026-05-19"_s, u"2026-05-22"_s),
        timedEvent(u"meeting"_s, u"定例ミーティング：来期の計画と予算の見直しについての長い議題"_s,
                   at(u"2026-05-13"_s, u"09:30"_s), at(u"2026-05-13"_s, u"10:30"_s))};
    auto preview = makeTask(u"preview-repeat-1"_s, u"週報"_s, u"2026-05-15"_s);
    preview->setRepeatPreviewSourceID(u"weekly"_s);
    auto done = makeTask(u"done"_s, u"請求書を送る"_s, u"2026-05-13"_s);
    done->setStatus(u"completed"_s);
    fixture.data.tasks = {makeTask(u"t1"_s, u"牛乳を買う"_s, u"2026-05-13"_s), done, preview};
    // Six tasks on one day are more than fit, so the pictures include a count of hidden items
    // beside the bands, the long title, the completed task and the preview.
    for (int i = 0; i < 6; ++i)
        fixture.data.tasks.append(makeTask(u"m%1"_s.arg(i), u"資料%1"_s.arg(i), u"2026-05-27"_s));
    fixture.show();
    // When the variable is set, both pictures are also saved to that folder, which must already
    // exist; when it is not, the text is empty and no file is written.
    const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOT_DIR");

    QImage images[2];
    const DorvikTheme::ColorScheme schemes[2] = {DorvikTheme::ColorScheme::light,
                                                 DorvikTheme::ColorScheme::dark};
    for (int i = 0; i < 2; ++i) {
        // Light comes first and dark second, so the grid is left with the dark palette. The checks
        // after the loop rely on that when they compare the label with the second scheme.
        fixture.grid.setPalette(DorvikTheme::palette(schemes[i]));
        images[i] = fixture.grid.grab().toImage();
        if (!folder.isEmpty())
            images[i].save(folder + (i == 0 ? u"/month-light.png"_s : u"/month-dark.png"_s));
    }
    // A palette change relayouts at once: the day labels follow the text colour.
    const QPoint label = fixture.cellOf(u"2026-05-20"_s).labelRect.center().toPoint();
    QVERIFY(images[0].size() == fixture.grid.size());
    QVERIFY(fixture.cellOf(u"2026-05-20"_s).labelColor ==
            DorvikTheme::palette(schemes[1]).color(QPalette::WindowText));
    // The same point is read in both pictures. Whether it falls on a stroke of the number or
    // beside it, text and background both change with the scheme.
    QVERIFY(images[0].pixelColor(label) != images[1].pixelColor(label));
}

// A save re-derives the screen several times in one turn, and a hidden month
// page gets every change too: the month is laid out once for all of them,
// when it is painted or read, and shows the last data.
void tst_MonthCalendarGrid::changesTogetherLayOutOnce()
{
    Fixture fixture;
    fixture.show();
    // Lets the first paint happen, so that the layout it needs is already counted in `before` and
    // not mistaken for one caused by the changes below.
    QCoreApplication::processEvents();
    const int before = fixture.grid.layoutsMade();

    fixture.data.events = {timedEvent(u"a"_s, u"打ち合わせ"_s, at(u"2026-05-13"_s, u"09:00"_s),
                                      at(u"2026-05-13"_s, u"10:00"_s))};
    fixture.grid.setData(fixture.data);
    fixture.grid.showMonth(at(u"2026-05-15"_s, u"00:00"_s), fixture.data);
    fixture.grid.setThemeAccent({QColor(u"#CC3366"_s), {QColor(u"#CC3366"_s)}});
    fixture.grid.resize(900, 700);
    // Has to come before any look at a cell, since reading the layout would carry out the pending
    // one. Four changes so far have made none; the paint in the next turn makes exactly one.
    QCOMPARE(fixture.grid.layoutsMade(), before);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.grid.layoutsMade(), before + 1);
    QCOMPARE(fixture.cellOf(u"2026-05-13"_s).rows.size(), 1);

    // Hidden first, so no paint can follow and the two changes stay pending even after the events
    // are processed.
    fixture.grid.hide();
    fixture.data.events.clear();
    fixture.grid.setData(fixture.data);
    fixture.grid.setData(fixture.data);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.grid.layoutsMade(), before + 1);
    // This reading is what brings the layout about: the count was still `before + 1` just above
    // and is `before + 2` after it, one layout for both changes, and the cell shows the cleared
    // data.
    QVERIFY(fixture.cellOf(u"2026-05-13"_s).rows.isEmpty());
    QCOMPARE(fixture.grid.layoutsMade(), before + 2);
}

// Supplies main() with the application object that widgets need. The generated code is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_MonthCalendarGrid)
#include "tst_MonthCalendarGrid.moc"
