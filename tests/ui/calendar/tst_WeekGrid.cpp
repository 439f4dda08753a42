/*
 * Drives a week calendar grid with synthetic mouse, drag, menu, tooltip and timer events and
 * checks where event blocks are drawn and which actions the grid calls. Each test builds a fixture
 * around a manually set clock, a list of days and some records; the fixture hands the data to the
 * grid and logs the callbacks as text and as instants. Expected positions follow from fixed pixel
 * sizes, and expected times from the process time zone, which is set again before each test and
 * data row. Drops take effect only once the event loop runs, so tests that drop must process
 * events before reading the log.
 */
#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

using EventPointer = CalendarGridData::EventPointer;
using TaskPointer = CalendarGridData::TaskPointer;

namespace {

// Pixels per hour: a quarter hour is 14 px and a whole day 1344 px. Most expected values below are
// derived from this, for example 10:30 at 10.5 * 56 = 588.
constexpr double hourHeight = 56;
// 65 px of gutter and seven columns of 100 px.
constexpr int gridWidth = 765;
constexpr double columnWidth = 100;
// The only calendar the fixture lists as writable. Events in `readOnly` are the ones that may not
// be dragged or deleted.
const QString writable = u"cal"_s;
const QString readOnly = u"holiday"_s;

// Changes the zone for the whole process. tzset() makes the C library read TZ again; setting the
// variable alone may leave the previous zone in use.
void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// A clock reading near `day`: "HH:mm", "-HH:mm" on the day before, "+HH:mm" on
// the day after.
QDateTime at(QDate day, QString reading)
{
    // The sign picks the neighbouring day and is then cut off, because the time format does not
    // accept it. For 4 March, "-23:00" becomes 23:00 on 3 March and "+00:00" the midnight that
    // ends 4 March.
    if (reading.startsWith(u'-') || reading.startsWith(u'+')) {
        day = day.addDays(reading.startsWith(u'-') ? -1 : 1);
        reading = reading.mid(1);
    }
    // The result is dereferenced unchecked, so a reading passed here must exist exactly once on
    // its day in the current zone. Tests on clock-change days use only readings clear of the
    // change, such as 12:00 or 23:00.
    return *LocalTimeResolver::resolve(day, QTime::fromString(reading, u"HH:mm"_s),
                                       QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

// Joins calendar and id with "|" into the record's key, so id A in the writable calendar gets
// "cal|A". That key is what drag texts and the logged move and delete calls contain.
EventPointer eventRecord(const QString &id, const QDateTime &start, const QDateTime &end,
                         const QString &title, const QString &calendar = writable)
{
    return std::make_shared<CalendarEventRecord>(calendar + u"|"_s + id, calendar, id, title, start,
                                                 end, std::nullopt, std::nullopt, false, false,
                                                 std::nullopt, std::nullopt, u"#1685FF"_s);
}

// Short form for events given as clock readings on one day. The instants are fixed here in the
// zone then in force, so useZone() has to come before it. The title ends in the id, which the
// accessibility test relies on.
EventPointer eventRecord(QDate day, const QString &id, const QString &from, const QString &to,
                         const QString &calendar = writable)
{
    return eventRecord(id, at(day, from), at(day, to), u"打ち合わせ "_s + id, calendar);
}

// Builds a task with a fixed title. Only the id varies, and a dropped text must equal that id for
// the task to be scheduled.
TaskPointer task(const QString &id)
{
    return std::make_shared<TaskRecord>(id, u"list"_s, u"資料を準備する"_s, std::nullopt,
                                        u"needsAction"_s, std::nullopt, std::nullopt, false,
                                        std::nullopt, std::nullopt);
}

// Seven consecutive days from `first`, so the list index is also the column number: from Sunday 1
// March, Wednesday is column 3.
QList<QDate> weekFrom(QDate first)
{
    QList<QDate> days;
    for (int offset = 0; offset < 7; ++offset)
        days.append(first.addDays(offset));
    return days;
}

// Writes an instant as a local clock reading for the log. The two passes through a repeated hour
// look the same in this form, so tests that must tell them apart compare `times` in UTC instead.
QString reading(const QDateTime &instant)
{
    return instant.toTimeZone(QTimeZone::systemTimeZone()).toString(u"yyyy-MM-dd HH:mm"_s);
}

// A shown grid over a week, recording every action it calls.
struct Grid
{
    // The callbacks capture `this`, so a Grid has to stay where it was built and must not be
    // copied or moved. `clock` is declared before `grid` because the grid is constructed from it.
    explicit Grid(const QDateTime &now, const QList<QDate> &days, QList<EventPointer> events = {},
                  QList<TaskPointer> tasks = {})
        : clock(now), grid(clock)
    {
        // The fixture keeps its own copy of the data so that a test can change one field and pass
        // the whole again through setData().
        data.days = days;
        data.events = std::move(events);
        data.tasks = std::move(tasks);
        data.writableCalendarIDs = {writable};
        grid.setData(data);
        CalendarGridActions actions;
        // Each callback that carries a time logs it twice: as text in `calls`, for comparing the
        // action and its target together, and as an instant in `times`, for comparing
        // independently of the zone.
        actions.quickAddEvent = [this](const QDateTime &time) {
            calls.append(u"add "_s + reading(time));
            times.append(time);
        };
        actions.moveEvent = [this](const EventPointer &moved, const QDateTime &time) {
            calls.append(u"move %1 %2"_s.arg(moved->remoteKey(), reading(time)));
            times.append(time);
        };
        actions.scheduleTask = [this](const TaskPointer &scheduled, const QDateTime &time) {
            calls.append(u"schedule %1 %2"_s.arg(scheduled->remoteID(), reading(time)));
            times.append(time);
        };
        actions.deleteEvent = [this](const EventPointer &deleted) {
            calls.append(u"delete "_s + deleted->remoteKey());
        };
        grid.setActions(actions);
        // The width is set before showing so that the first layout already has columns of 100 px.
        // At 400 px the view is far lower than the 1344 px canvas, which leaves room for the
        // scroll tests.
        grid.resize(gridWidth, 400);
        grid.show();
    }

    WeekTimeGridCanvas &canvas() const { return *grid.canvas(); }

    // The block of an event, in the given column or in the first it stands in.
    const TimedEventBlock *block(const QString &id, int column = -1) const
    {
        // An event that crosses midnight has a block in each day it touches, so the left edge of
        // the block decides which column it belongs to. The returned pointer refers into the
        // canvas's list; look the block up again after the data or the size changes.
        for (const TimedEventBlock &candidate : canvas().blocks()) {
            if (candidate.event()->remoteID() == id &&
                (column < 0 || canvas().columnAt(candidate.rect().left()) == column))
                return &candidate;
        }
        return nullptr;
    }

    // The horizontal centre of a column at height `y`, rounded to whole pixels. Column 1 gives x =
    // 65 + 150 = 215.
    QPoint pointIn(int column, double y) const
    {
        return QPointF(canvas().columnRect(column).center().x(), y).toPoint();
    }

    // The MIME data is local and gone when this returns, while the action runs later from the
    // event loop. Whatever the canvas needs from it must therefore be taken during the drop event
    // itself.
    void drop(const QString &text, QPoint point)
    {
        QMimeData mime;
        mime.setText(text);
        drop(mime, point);
    }

    // Sends enter and drop straight to the canvas. The drop is sent whether or not the enter was
    // accepted, so a text the grid does not know has to be ignored in the drop as well.
    void drop(const QMimeData &mime, QPoint point)
    {
        QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &enter);
        QDropEvent drop(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &drop);
    }

    // Takes what a drag started by pressing at `taken` carries, with where its
    // image is held; the drag itself is cancelled.
    void takeDrag(QPoint taken, QMimeData &carried, QPoint &hotSpot)
    {
        bool started = false;
        QTimer::singleShot(0, &canvas(), [&] {
            if (auto *drag = canvas().findChild<QDrag *>()) {
                // Copies every format and not just the text, so that a later drop offers the
                // canvas the same data as the real drag. The copy is needed because the original
                // belongs to the drag.
                for (const QString &format : drag->mimeData()->formats())
                    carried.setData(format, drag->mimeData()->data(format));
                hotSpot = drag->hotSpot();
                started = true;
                QDrag::cancel();
            }
        });
        QTest::mousePress(&canvas(), Qt::LeftButton, {}, taken);
        // The 20 px move is meant to exceed the distance at which Qt counts a press as a drag; a
        // shorter one would leave it a click.
        QTest::mouseMove(&canvas(), taken + QPoint(0, 20));
        // On failure this macro returns from the helper alone and the calling test goes on. A
        // caller should therefore check that `carried` was filled.
        QTRY_VERIFY(started);
        QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, taken + QPoint(0, 20));
    }

    // The time the grid takes as now. It moves only when a test advances it, so positions that
    // depend on the current time stay exact.
    ManualClock clock;
    WeekTimeGrid grid;
    CalendarGridData data;
    QStringList calls;
    QList<QDateTime> times;
};

// Sunday 1 March 2026 to Saturday 7 March, seen on Wednesday at 10:30.
const QDate sunday(2026, 3, 1);
// Column 3 of a week that starts on `sunday`, with its left edge at 65 + 300 = 365 px.
const QDate wednesday(2026, 3, 4);

// Resolved anew on each call, so the instant follows the zone set at that moment while the clock
// reading stays the same.
QDateTime wednesdayAt(const QString &time)
{
    return at(wednesday, time);
}

// Containment with a tiny slack, because lane positions come from divisions such as 88 / 3 and may
// miss an edge by a rounding error. QRectF::contains() would allow no such error.
bool lies(const QRectF &inner, const QRectF &outer)
{
    constexpr double slack = 1e-6;
    return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack &&
           inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}

} // namespace

// The test case that Qt Test runs: each private slot is a test, and a slot ending in _data
// supplies the rows for the slot of the same name. Every test builds its own Grid, so apart from
// the zone, the application look and the tooltip nothing carries over between them.
class tst_WeekGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void blocksStandInTheirColumnsAndLanes_data();
    void blocksStandInTheirColumnsAndLanes();
    void columnsShareTheWidthLeftOfTheGutter();
    void clickStartsAnEventAtItsQuarterHour_data();
    void clickStartsAnEventAtItsQuarterHour();
    void dropsApplyAfterTheDropReturns_data();
    void dropsApplyAfterTheDropReturns();
    void onlyEditableBlocksDrag();
    void dragCarriesTheBlockUnderThePointer();
    void blockLandsWhereItsImageShowsIt_data();
    void blockLandsWhereItsImageShowsIt();
    void clockChangeWeeks_data();
    void clockChangeWeeks();
    void crowdedWeekKeepsBlocksApart();
    void contextMenu_data();
    void contextMenu();
    void currentTimeLine();
    void currentTimeLineFollowsTheMinuteTimer();
    void initialScroll_data();
    void initialScroll();
    void scrollToNowRequest();
    void hostileTitlesAreDrawnVerbatim_data();
    void hostileTitlesAreDrawnVerbatim();
    void shortBlockGrowsForTwoLines();
    void crowdedLanesFillTheirBlocks_data();
    void crowdedLanesFillTheirBlocks();
    void cutTitleShowsWholeInTheTooltip_data();
    void cutTitleShowsWholeInTheTooltip();
    void dotOnlyInTheDotStyle_data();
    void dotOnlyInTheDotStyle();
    void accessibleBlocks();
    void changesTogetherLayBlocksOutOnce();

private:
    // Read when the test object is constructed, before init() first overwrites TZ, and put back
    // after the last test.
    QByteArray m_savedZone = qgetenv("TZ");
};

void tst_WeekGrid::initTestCase()
{
    // Has to come before any grid is built: several tests measure titles with the theme's caption
    // font and compare the result with what the blocks laid out.
    DorvikTheme::installApplicationLook();
}

void tst_WeekGrid::init()
{
    // Runs before every test function and every data row, so a row that switched to New York
    // cannot affect the next. Tokyo has no clock changes, so each reading exists exactly once
    // there.
    useZone("Asia/Tokyo");
}

void tst_WeekGrid::cleanupTestCase()
{
    useZone(m_savedZone);
}

void tst_WeekGrid::blocksStandInTheirColumnsAndLanes_data()
{
    QTest::addColumn<QStringList>("events");
    // "id x y width height", x from the column's leading edge.
    QTest::addColumn<QStringList>("expected");

    // Lanes share the 94 px left by a 3 px margin on each side of the column, with 3 px between
    // them: two lanes get (94 - 3) / 2 = 45.5 px. C starts when A ends and so reuses the first
    // lane, but stays narrow because B links all three into one group.
    QTest::newRow("a chain of overlaps in two lanes")
        << QStringList{u"A 09:00 11:00"_s, u"B 10:00 12:00"_s, u"C 11:00 13:00"_s}
        << QStringList{u"A 3 504 45.5 112"_s, u"B 51.5 560 45.5 112"_s, u"C 3 616 45.5 112"_s};
    // Three lanes get (94 - 6) / 3 = 29.3333 px, so each starts 32.3333 px after the one before:
    // 3, 35.3333, 67.6667.
    QTest::newRow("three lanes") << QStringList{u"A 10:00 11:00"_s, u"B 10:00 11:00"_s,
                                                u"C 10:00 11:00"_s}
                                 << QStringList{u"A 3 560 29.3333 56"_s,
                                                u"B 35.3333 560 29.3333 56"_s,
                                                u"C 67.6667 560 29.3333 56"_s};
    // No tie-break of its own: equal starts stand in the order of the list,
    // whatever their keys or titles.
    QTest::newRow("equal starts keep the list's order")
        << QStringList{u"C 10:00 11:00"_s, u"A 10:00 11:00"_s, u"B 10:00 11:00"_s}
        << QStringList{u"C 3 560 29.3333 56"_s, u"A 35.3333 560 29.3333 56"_s,
                       u"B 67.6667 560 29.3333 56"_s};
    // Only the piece after midnight stands in Wednesday's column: from the top, one hour high. The
    // piece of the evening before belongs to column 2 and is not counted here.
    QTest::newRow("from the day before")
        << QStringList{u"A -23:00 01:00"_s} << QStringList{u"A 3 0 94 56"_s};
    // The mirror case: the piece starts at 23 * 56 = 1288 and is cut off at midnight, so it is 56
    // px high although the event lasts two hours.
    QTest::newRow("into the next day")
        << QStringList{u"A 23:00 +01:00"_s} << QStringList{u"A 3 1288 94 56"_s};
}

void tst_WeekGrid::blocksStandInTheirColumnsAndLanes()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    QList<EventPointer> records;
    for (const QString &line : events) {
        const QStringList parts = line.split(u' ');
        records.append(eventRecord(wednesday, parts[0], parts[1], parts[2]));
    }
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday), records);
    const QRectF column = grid.canvas().columnRect(3);
    qsizetype inColumn = 0;
    // Counts the blocks of Wednesday's column first, so that an extra block fails the test even
    // when all the expected ones are in place.
    for (const TimedEventBlock &block : grid.canvas().blocks())
        inColumn += grid.canvas().columnAt(block.rect().left()) == 3;
    QCOMPARE(inColumn, expected.size());
    for (const QString &line : expected) {
        const QStringList parts = line.split(u' ');
        const TimedEventBlock *block = grid.block(parts[0], 3);
        QVERIFY2(block, qPrintable(parts[0]));
        const QRectF rect = block->rect();
        // Rounded to four decimals because the expected thirds are written that way. Tops and
        // heights are compared as they are.
        QCOMPARE(std::round((rect.x() - column.x()) * 1e4) / 1e4, parts[1].toDouble());
        QCOMPARE(rect.y(), parts[2].toDouble());
        QCOMPARE(std::round(rect.width() * 1e4) / 1e4, parts[3].toDouble());
        QCOMPARE(rect.height(), parts[4].toDouble());
    }
}

// Checks the geometry other tests build on: the canvas is as wide as the grid, so the scroll bar
// takes no width away, and pixel 64 is the last of the gutter and belongs to no column.
void tst_WeekGrid::columnsShareTheWidthLeftOfTheGutter()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday));
    QCOMPARE(grid.canvas().width(), gridWidth);
    QCOMPARE(grid.canvas().height(), int(24 * hourHeight));
    QCOMPARE(grid.canvas().columnCount(), 7);
    for (int column = 0; column < 7; ++column)
        QCOMPARE(grid.canvas().columnRect(column),
                 QRectF(65 + column * columnWidth, 0, columnWidth, 24 * hourHeight));
    QCOMPARE(grid.canvas().columnAt(64), -1);
}

void tst_WeekGrid::clickStartsAnEventAtItsQuarterHour_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("expected");

    QTest::newRow("top") << 1 << 0.0 << u"add 2026-03-02 00:00"_s;
    // 559 / 56 is 9.98 hours. A click goes down to the quarter hour it lies in, not to the nearest
    // one, which would be 10:00.
    QTest::newRow("09:58.9 snaps down") << 1 << 559.0 << u"add 2026-03-02 09:45"_s;
    // The last pixel row, 1343, still belongs to the day and gives its last quarter hour rather
    // than midnight of the next.
    QTest::newRow("the last quarter hour") << 6 << 24 * hourHeight - 1 << u"add 2026-03-07 23:45"_s;
    // 12:30 lies inside the 12:00 to 13:00 event, and a click on a block must not start a new
    // event.
    QTest::newRow("on a block") << 3 << 12.5 * hourHeight << QString();
    // The line is drawn at exactly this height in Wednesday's column. It must let the click
    // through to the column below it.
    QTest::newRow("on the current-time line") << 3 << 588.0 << u"add 2026-03-04 10:30"_s;
    QTest::newRow("on the gutter") << -1 << 100.0 << QString();
}

// An empty `expected` stands for no call at all. The log is read right after the click, without
// running the event loop in between, so unlike a drop a click has to act at once.
void tst_WeekGrid::clickStartsAnEventAtItsQuarterHour()
{
    QFETCH(int, column);
    QFETCH(double, y);
    QFETCH(QString, expected);
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s)});
    const QPoint point = column < 0 ? QPoint(30, int(y)) : grid.pointIn(column, y);
    QTest::mouseClick(&grid.canvas(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(grid.calls, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void tst_WeekGrid::dropsApplyAfterTheDropReturns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("expected");

    QTest::newRow("event to 10:00 of its new day")
        << u"calendar-event:cal|A"_s << 5 << 10 * hourHeight + 1
        << u"move cal|A 2026-03-06 10:00"_s;
    // One pixel below the last row. The time is held at 23:45 instead of running over into the
    // next day.
    QTest::newRow("the bottom gives 23:45")
        << u"calendar-event:cal|A"_s << 0 << 24 * hourHeight << u"move cal|A 2026-03-01 23:45"_s;
    // B lies on 10 March, outside the shown week, but is in the data. Keys are looked up among all
    // loaded events, not just those with a block.
    QTest::newRow("an event of another week in the range")
        << u"calendar-event:cal|B"_s << 2 << 0.0 << u"move cal|B 2026-03-03 00:00"_s;
    QTest::newRow("unknown event key") << u"calendar-event:cal|gone"_s << 2 << 100.0 << QString();
    // A bare id without the event prefix is looked up among the tasks. Text that matches no task,
    // as in the last row, does nothing.
    QTest::newRow("task") << u"task-1"_s << 2 << 3 * hourHeight
                          << u"schedule task-1 2026-03-03 03:00"_s;
    QTest::newRow("a key is matched exactly") << u"calendar-event:CAL|A"_s << 2 << 0.0 << QString();
    QTest::newRow("arbitrary text") << u"ミーティング"_s << 2 << 0.0 << QString();
}

// Checks the log twice: it must still be empty when the drop returns and hold the call after one
// round of the event loop. These drops carry only text, with no drag behind them, so the time is
// the one under the pointer.
void tst_WeekGrid::dropsApplyAfterTheDropReturns()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(double, y);
    QFETCH(QString, expected);
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s),
               eventRecord(sunday.addDays(9), u"B"_s, u"09:00"_s, u"10:00"_s)},
              {task(u"task-1"_s)});
    grid.drop(text, grid.pointIn(column, y));
    QVERIFY(grid.calls.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(grid.calls, expected.isEmpty() ? QStringList() : QStringList{expected});
}

// A block with a drag text can be dragged, and an event outside the writable calendars has none.
// An empty optional is what marks it, not an empty string.
void tst_WeekGrid::onlyEditableBlocksDrag()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s),
               eventRecord(wednesday, u"R"_s, u"15:00"_s, u"16:00"_s, readOnly)});
    QCOMPARE(grid.block(u"A"_s)->dragText(), u"calendar-event:cal|A"_s);
    QCOMPARE(grid.block(u"R"_s)->dragText(), std::nullopt);
}

// The pointer carries the block itself, held at the point where it was taken.
void tst_WeekGrid::dragCarriesTheBlockUnderThePointer()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s)});
    // The colour style is applied before the block is looked up, since passing new data makes the
    // canvas lay its blocks out again.
    grid.data.displayStyle = CalendarEventDisplayStyle::color;
    grid.grid.setData(grid.data);
    const TimedEventBlock *block = grid.block(u"A"_s);
    // 12 px in and 20 px down from the block's corner, which is exactly what the drag's hot spot
    // must be for the image to stay under the pointer where it was taken.
    const QPoint taken = block->rect().topLeft().toPoint() + QPoint(12, 20);
    QString text;
    QImage image;
    QPoint hotSpot;
    // Runs inside the drag's own loop, if one started.
    QTimer::singleShot(0, &grid.canvas(), [&] {
        if (auto *drag = grid.canvas().findChild<QDrag *>()) {
            text = drag->mimeData()->text();
            image = drag->pixmap().toImage();
            hotSpot = drag->hotSpot();
            QDrag::cancel();
        }
    });
    QTest::mousePress(&grid.canvas(), Qt::LeftButton, {}, taken);
    QTest::mouseMove(&grid.canvas(), taken + QPoint(0, 40));
    // If no drag started, the timer found nothing and `text` stays empty, so this fails on its
    // timeout instead of hanging.
    QTRY_COMPARE(text, u"calendar-event:cal|A"_s);
    // The image is in device pixels and the block in logical ones, hence the division by the pixel
    // ratio.
    QCOMPARE(QSizeF(image.size()) / image.devicePixelRatio(), block->rect().size());
    QCOMPARE(hotSpot, taken - block->rect().topLeft().toPoint());
    // The card's own fill, away from its title and corners.
    const QPoint inside(image.width() - 8, image.height() - 8);
    QCOMPARE(image.pixelColor(inside), block->card().fillColor());
    // The corner pixel must be fully transparent: the card has rounded corners, and the image must
    // not show a background behind them.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

void tst_WeekGrid::blockLandsWhereItsImageShowsIt_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QPointF>("taken");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<QString>("expected");

    // Where in the block it is taken, as fractions of its width and height;
    // how far the pointer then goes. Wednesday's meeting runs 12:00 to 13:00,
    // 56 px high; the late one from Tuesday 22:00 into Wednesday 02:00.
    const QPointF middle(0.5, 0.5);
    // Each row runs in both zones with the same expected local time. The shown week ends on 7
    // March, before New York changes its clocks, so the results must not depend on the zone's
    // offset.
    for (const char *zone : {"Asia/Tokyo", "America/New_York"}) {
        const auto row = [zone](const char *name) { return &QTest::addRow("%s, %s", name, zone); };
        *row("taken in its middle, two hours down")
            << QByteArray(zone) << u"A"_s << middle << QPoint(0, 112) << u"2026-03-04 14:00"_s;
        *row("taken in its middle, one day across")
            << QByteArray(zone) << u"A"_s << middle << QPoint(100, 0) << u"2026-03-05 12:00"_s;
        *row("taken near its bottom, a quarter up")
            << QByteArray(zone) << u"A"_s << QPointF(0.5, 0.9) << QPoint(0, -14)
            << u"2026-03-04 11:45"_s;
        *row("a few pixels past a quarter line goes back to it")
            << QByteArray(zone) << u"A"_s << middle << QPoint(0, 118) << u"2026-03-04 14:00"_s;
        *row("a few pixels short of a quarter line goes on to it")
            << QByteArray(zone) << u"A"_s << middle << QPoint(0, 107) << u"2026-03-04 14:00"_s;
        *row("its image held above the top starts the day")
            << QByteArray(zone) << u"A"_s << middle << QPoint(0, -700) << u"2026-03-04 00:00"_s;
        *row("its image held past the bottom ends the day at 23:45")
            << QByteArray(zone) << u"A"_s << middle << QPoint(0, 800) << u"2026-03-04 23:45"_s;
        *row("taken at its right end, the pointer just over the next day")
            << QByteArray(zone) << u"A"_s << QPointF(0.95, 0.5) << QPoint(12, 0)
            << u"2026-03-04 12:00"_s;
        *row("taken at its left end, the image mostly over the next day")
            << QByteArray(zone) << u"A"_s << QPointF(0.05, 0.5) << QPoint(60, 0)
            << u"2026-03-05 12:00"_s;
        *row("the piece after midnight keeps the start before it")
            << QByteArray(zone) << u"N"_s << middle << QPoint(0, 56) << u"2026-03-03 23:00"_s;
    }
}

// However the block was taken, it moves to where its image under the pointer
// shows it, never to the time under the pointer.
void tst_WeekGrid::blockLandsWhereItsImageShowsIt()
{
    // Takes the block with a real drag, drops what it carried at the released point, then checks
    // the logged move and that the image stood where the new start is drawn.
    QFETCH(QByteArray, zone);
    QFETCH(QString, event);
    QFETCH(QPointF, taken);
    QFETCH(QPoint, moved);
    QFETCH(QString, expected);
    useZone(zone);
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s),
               eventRecord(wednesday, u"N"_s, u"-22:00"_s, u"02:00"_s)});
    // Column 3 is given because N has a block on Tuesday as well; the one wanted here is its piece
    // after midnight.
    const TimedEventBlock *block = grid.block(event, 3);
    QVERIFY(block);
    const QRectF rect = block->rect();
    const QPoint press =
        QPointF(rect.left() + rect.width() * taken.x(), rect.top() + rect.height() * taken.y())
            .toPoint();
    QMimeData carried;
    QPoint hotSpot;
    grid.takeDrag(press, carried, hotSpot);
    // Also catches a drag that never started, since the failed wait inside takeDrag() does not end
    // this test.
    QVERIFY(carried.hasText());

    const QPoint released = press + moved;
    grid.drop(carried, released);
    QCoreApplication::processEvents();
    // One call in all: neither the release that ends takeDrag() nor the drop may add another. A
    // pointer distance of 118 px puts the image top at 672 + 118 = 790, which is 14:06 and goes
    // back to 14:00; 107 px gives 13:55 and goes on to 14:00.
    QCOMPARE(grid.calls, QStringList{u"move cal|%1 %2"_s.arg(event, expected)});
    // The image stood where the block's new start is drawn, give or take
    // the half quarter hour that snapping moves it.
    const QRectF image(released - hotSpot, rect.size());
    const QDateTime start = grid.times.first();
    // N starts at 22:00, so its piece in Wednesday's column begins two hours after the event does.
    // Moved down 56 px, the event starts at 23:00 on Tuesday and the piece is drawn from 01:00.
    const QDateTime shownStart = event == u"N" ? start.addSecs(2 * 3600) : start;
    const double shownMinutes =
        QTime(0, 0).secsTo(shownStart.toTimeZone(QTimeZone::systemTimeZone()).time()) / 60.0;
    // The image may hang over either end of the day while the start is held between 00:00 and
    // 23:45, so the image top is clamped in the same way: -28 becomes 0, and anything past 1330
    // becomes 1330.
    const double shownTop = std::clamp(image.top(), 0.0, 23.75 * hourHeight);
    // 7.5 minutes is half a quarter hour, the most that rounding to the nearest quarter can shift
    // a start.
    QVERIFY2(std::abs(shownTop / hourHeight * 60 - shownMinutes) <= 7.5,
             qPrintable(QString::number(image.top())));
}

void tst_WeekGrid::clockChangeWeeks_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<double>("y");
    QTest::addColumn<QDateTime>("dropped");

    const QDate march(2026, 3, 8);
    const QDate november(2026, 11, 1);
    // On 8 March New York goes from 02:00 straight to 03:00. The skipped reading moves to the
    // first moment after the gap, 03:00 at UTC-4, which is 07:00 UTC.
    QTest::newRow("New York, skipped 02:30 gives 03:00")
        << QByteArray("America/New_York") << march << 2.5 * hourHeight
        << QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC);
    // On 1 November 01:30 occurs twice. The first is still in summer time at UTC-4, hence 05:30
    // UTC; the second would be 06:30.
    QTest::newRow("New York, repeated 01:30 gives the first")
        << QByteArray("America/New_York") << november << 1.5 * hourHeight
        << QDateTime(QDate(2026, 11, 1), QTime(5, 30), Qt::UTC);
    // The Tokyo rows use the same dates and heights in a zone without clock changes, where the
    // reading under the pointer is kept.
    QTest::newRow("Tokyo, 02:30 of 8 March")
        << QByteArray("Asia/Tokyo") << march << 2.5 * hourHeight
        << QDateTime(QDate(2026, 3, 7), QTime(17, 30), Qt::UTC);
    QTest::newRow("Tokyo, 01:30 of 1 November")
        << QByteArray("Asia/Tokyo") << november << 1.5 * hourHeight
        << QDateTime(QDate(2026, 10, 31), QTime(16, 30), Qt::UTC);
}

// Drops and then clicks at the same height on the changing day, and expects both to resolve to the
// same instant. The days are 23 or 25 hours long in New York, yet the column keeps its 24 drawn
// hours.
void tst_WeekGrid::clockChangeWeeks()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, firstDay);
    QFETCH(double, y);
    QFETCH(QDateTime, dropped);
    // Set before the records and the grid are built, because the readings below are resolved in
    // the zone of the moment.
    useZone(zone);
    // The last hour of the changing day, and an event that runs past it.
    const EventPointer last = eventRecord(firstDay, u"L"_s, u"23:00"_s, u"+00:00"_s);
    const EventPointer late = eventRecord(firstDay, u"N"_s, u"22:30"_s, u"+01:00"_s);
    Grid grid(at(firstDay, u"12:00"_s), weekFrom(firstDay), {last, late});

    const QRectF column = grid.canvas().columnRect(0);
    for (const TimedEventBlock &block : grid.canvas().blocks()) {
        if (block.rect().left() < column.right())
            QVERIFY2(lies(block.rect(), column), qPrintable(block.event()->remoteID()));
    }
    // Placed by clock reading, not by hours elapsed since midnight: 23:00 stands at 23 * 56 on a
    // day of any length.
    QCOMPARE(grid.block(u"L"_s)->rect().bottom(), 24 * hourHeight);
    QCOMPARE(grid.block(u"L"_s)->rect().top(), 23 * hourHeight);

    grid.drop(u"calendar-event:cal|L"_s, grid.pointIn(0, y));
    QCoreApplication::processEvents();
    QCOMPARE(grid.times.size(), 1);
    // Compared in UTC, since a local reading could not tell the first 01:30 from the second.
    QCOMPARE(grid.times.first().toUTC(), dropped);

    // Emptied so that the click's instant is the first and only entry below.
    grid.times.clear();
    QTest::mouseClick(&grid.canvas(), Qt::LeftButton, Qt::NoModifier, grid.pointIn(0, y));
    QCOMPARE(grid.times.size(), 1);
    QCOMPARE(grid.times.first().toUTC(), dropped);
}

// Spreads 500 events over the week by fixed arithmetic, so every run has the same crowd, and
// checks each pair within a column. Events that overlap in time must not share any width.
void tst_WeekGrid::crowdedWeekKeepsBlocksApart()
{
    QList<EventPointer> events;
    for (int index = 0; index < 500; ++index) {
        const QDate day = sunday.addDays(index % 7);
        // Starts fall between 07:00 and 21:59 and lengths between 20 and 319 minutes, so some
        // events run past midnight and also leave a piece in the next column.
        const QDateTime start = at(day, u"07:00"_s).addSecs(60 * ((index * 37) % 900));
        const QDateTime end = start.addSecs(60 * (20 + (index * 53) % 300));
        events.append(eventRecord(u"E%1"_s.arg(index), start, end,
                                  u"とても長い件名の予定 %1 "_s.arg(index).repeated(3)));
    }
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday), events);
    const WeekTimeGridCanvas &canvas = grid.canvas();
    QVERIFY(!canvas.blocks().isEmpty());
    for (int column = 0; column < canvas.columnCount(); ++column) {
        const QRectF columnRect = canvas.columnRect(column);
        QList<const TimedEventBlock *> inColumn;
        for (const TimedEventBlock &block : canvas.blocks()) {
            if (canvas.columnAt(block.rect().left()) == column) {
                QVERIFY(lies(block.rect(), columnRect));
                inColumn.append(&block);
            }
        }
        // Events that overlap in time share a cluster, in lanes of their own.
        for (const TimedEventBlock *first : inColumn) {
            for (const TimedEventBlock *second : inColumn) {
                // Skips pairs that do not overlap in time; an event that ends just as another
                // starts counts as clear of it. The test goes by event times and not by drawn
                // heights, because a short block may be drawn taller than its duration.
                if (first == second || *first->event()->startAt() >= *second->event()->endAt() ||
                    *second->event()->startAt() >= *first->event()->endAt())
                    continue;
                const bool apart = first->rect().right() <= second->rect().left() ||
                                   second->rect().right() <= first->rect().left();
                QVERIFY2(apart, qPrintable(first->event()->remoteID() + u" "_s +
                                           second->event()->remoteID()));
            }
        }
    }
}

// A read-only event still gets a menu, with one disabled entry that says why, instead of no menu
// at all.
void tst_WeekGrid::contextMenu_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("afterTrigger");

    QTest::newRow("editable") << writable << u"削除"_s << true << QStringList{u"delete cal|A"_s};
    QTest::newRow("read-only") << readOnly << u"読み取り専用"_s << false << QStringList();
}

// Sends the menu request directly to the canvas. The menu must open without blocking, because the
// test looks for it after sendEvent() returns.
void tst_WeekGrid::contextMenu()
{
    QFETCH(QString, calendar);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QStringList, afterTrigger);
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s, calendar)});
    const QPoint point = grid.pointIn(3, 12.5 * hourHeight);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, grid.canvas().mapToGlobal(point));
    QCoreApplication::sendEvent(&grid.canvas(), &request);
    auto *menu = grid.canvas().findChild<QMenu *>(u"timedEventBlockMenu"_s);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QAction *action = menu->actions().first();
    QCOMPARE(action->text(), text);
    QCOMPARE(action->isEnabled(), enabled);
    // Triggered in both rows: the enabled entry must log one delete, and the disabled one must log
    // nothing.
    action->trigger();
    QCOMPARE(grid.calls, afterTrigger);
    menu->close();

    // Empty column space has no menu.
    const QPoint empty = grid.pointIn(3, 100);
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, empty, grid.canvas().mapToGlobal(empty));
    QCoreApplication::sendEvent(&grid.canvas(), &elsewhere);
    // The closed menu may still await deletion as a child of the canvas. Running the pending
    // deletions first makes sure the search below cannot find the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!grid.canvas().findChild<QMenu *>(u"timedEventBlockMenu"_s));
}

// Checks the line at 10:30 in today's column. The dot, 7 px high from 585, is centred on the 1 px
// line at 588, and the line starts where the dot ends. With the same clock, a week without today
// has no line.
void tst_WeekGrid::currentTimeLine()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday));
    const auto &indicator = grid.canvas().currentTimeIndicator();
    QVERIFY(indicator);
    const QRectF column = grid.canvas().columnRect(3);
    QCOMPARE(indicator->lineRect().top(), 588.0);
    QCOMPARE(indicator->lineRect().height(), 1.0);
    QCOMPARE(indicator->dotRect(), QRectF(column.left(), 585, 7, 7));
    QCOMPARE(indicator->lineRect().left(), column.left() + 7);
    QCOMPARE(indicator->lineRect().right(), column.right());

    Grid otherWeek(wednesdayAt(u"10:30"_s), weekFrom(sunday.addDays(7)));
    QVERIFY(!otherWeek.canvas().currentTimeIndicator());
}

// Starts two minutes before the shown week ends, then moves the clock by one minute at a time and
// emits the timer's signal by hand instead of waiting for it.
void tst_WeekGrid::currentTimeLineFollowsTheMinuteTimer()
{
    Grid grid(at(sunday.addDays(6), u"23:58"_s), weekFrom(sunday));
    auto *timer = grid.canvas().findChild<QTimer *>(u"currentTimeTimer"_s);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 60 * 1000);
    QCOMPARE(grid.canvas().currentTimeIndicator()->dotRect().left(),
             grid.canvas().columnRect(6).left());

    grid.clock.advance(std::chrono::minutes(1));
    // Advancing the clock alone does not move the line; the timer's signal is what makes the
    // canvas read the time again. 23:59 stands at 1439 * 56 / 60 px.
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(grid.canvas().currentTimeIndicator()->lineRect().top(),
             (23 * 60 + 59) * hourHeight / 60);

    // Past midnight the shown week no longer holds today.
    grid.clock.advance(std::chrono::minutes(1));
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(!grid.canvas().currentTimeIndicator());
}

void tst_WeekGrid::initialScroll_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("firstDayOffset");
    QTest::addColumn<int>("expectedHour");

    // An hour before 00:20 would fall on the day before, so the view stays at the top.
    QTest::newRow("today's week at 00:20 opens at the top") << u"00:20"_s << 0 << 0;
    // Counted in whole hours: 10:30 opens at 09:00, which is 504 px, not at 09:30.
    QTest::newRow("today's week opens an hour before now") << u"10:30"_s << 0 << 9;
    QTest::newRow("a week without today opens at 08:00") << u"15:10"_s << 7 << 8;
}

void tst_WeekGrid::initialScroll()
{
    QFETCH(QString, now);
    QFETCH(int, firstDayOffset);
    QFETCH(int, expectedHour);
    Grid grid(wednesdayAt(now), weekFrom(sunday.addDays(firstDayOffset)));
    QScrollBar *bar = grid.grid.scrollView()->verticalScrollBar();
    // Right after show() the view is still at the top; the first scroll is made only when the
    // event loop runs, so the next check waits for it.
    QCOMPARE(bar->value(), 0);
    QTRY_COMPARE(bar->value(), int(expectedHour * hourHeight));
}

// The request is a counter, and only a change from the last value scrolls. The target is an hour
// before the current hour even in a week without today: 15:10 gives 14:00, or 784 px.
void tst_WeekGrid::scrollToNowRequest()
{
    Grid grid(wednesdayAt(u"15:10"_s), weekFrom(sunday.addDays(7)));
    QScrollBar *bar = grid.grid.scrollView()->verticalScrollBar();
    // Waits for the first scroll to finish, so that it cannot fall into the animation tested
    // below.
    QTRY_COMPARE(bar->value(), int(8 * hourHeight));
    auto *animation = grid.grid.findChild<QPropertyAnimation *>(u"scrollToNowAnimation"_s);
    QVERIFY(animation);

    // The first value is where requests start counting from.
    grid.grid.setScrollToNowRequest(0);
    QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
    grid.grid.setScrollToNowRequest(0);
    QCOMPARE(animation->state(), QAbstractAnimation::Stopped);

    grid.grid.setScrollToNowRequest(1);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QCOMPARE(animation->duration(), 250);
    QCOMPARE(animation->endValue().toInt(), int(14 * hourHeight));
    // Jumps to the end of the animation rather than waiting 250 ms for it.
    animation->setCurrentTime(animation->duration());
    QCOMPARE(bar->value(), int(14 * hourHeight));
}

// Text that a rich-text label would interpret must come out character for character. The long
// title checks that cutting works without losing or changing anything before the ellipsis.
void tst_WeekGrid::hostileTitlesAreDrawnVerbatim_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("elided");

    QTest::newRow("markup") << u"<b>x</b>"_s << false;
    QTest::newRow("image") << u"<img src=\"file:///etc/passwd\">"_s << false;
    QTest::newRow("ampersand") << u"&"_s << false;
    QTest::newRow("entity") << u"&amp;"_s << false;
    QTest::newRow("2,000 characters") << u"長"_s.repeated(2000) << true;
}

void tst_WeekGrid::hostileTitlesAreDrawnVerbatim()
{
    QFETCH(QString, title);
    QFETCH(bool, elided);
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(u"H"_s, wednesdayAt(u"09:00"_s), wednesdayAt(u"10:00"_s), title)});
    const TimedEventBlock *block = grid.block(u"H"_s);
    QVERIFY(block);
    const QStringList lines = block->titleLines();
    QVERIFY(!lines.isEmpty());
    const QFontMetricsF metrics(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    // How many caption lines fit between the block's top and bottom padding. The layout may not
    // use more, and a title that is cut has to use them all.
    const int linesInBlock =
        int((block->rect().height() - 2 * TimedEventBlock::padding) / metrics.lineSpacing());
    QVERIFY(lines.size() <= linesInBlock);
    if (!elided) {
        // Joined without a separator, so wrapping may neither drop nor add a character, spaces
        // included.
        QCOMPARE(lines.join(QString()), title);
    } else {
        QCOMPARE(lines.size(), linesInBlock);
        QVERIFY(title.startsWith(lines.first()));
        QVERIFY(lines.last().endsWith(u'…'));
        // Without the ellipsis, what is shown must be an unbroken beginning of the title.
        const QString shown = lines.join(QString()).chopped(1);
        QVERIFY(title.startsWith(shown));
    }
    QVERIFY(lies(block->titleRect(), block->rect()));
    for (const QString &line : lines)
        QVERIFY(metrics.horizontalAdvance(line) <= block->titleRect().width());
    // The accessible name keeps the full title even when the drawn one is cut.
    QVERIFY(block->accessibleName(wednesday).startsWith(title + u"、"_s));
}

// A quarter hour is only 14 px high, too low for two lines, so the block is drawn taller than its
// time. S keeps its top at 09:00 and grows downwards; Z starts at 1330 and has no room below, so
// it grows upwards.
void tst_WeekGrid::shortBlockGrowsForTwoLines()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(u"S"_s, wednesdayAt(u"09:00"_s), wednesdayAt(u"09:15"_s),
                           u"四半期の予算見直しと来期の採用計画についての打ち合わせ"_s),
               eventRecord(u"Z"_s, wednesdayAt(u"23:45"_s), at(wednesday, u"+00:00"_s),
                           u"一日の終わりに振り返りをする長い件名の予定"_s)});
    const TimedEventBlock *grown = grid.block(u"S"_s);
    QCOMPARE(grown->titleLines().size(), 2);
    QCOMPARE(grown->rect().top(), 9 * hourHeight);
    QVERIFY(grown->rect().height() > 22);
    QVERIFY(lies(grown->titleRect(), grown->rect()));
    // Grown at the bottom of the day, it moves up rather than leave the column.
    const TimedEventBlock *last = grid.block(u"Z"_s);
    QCOMPARE(last->titleLines().size(), 2);
    QCOMPARE(last->rect().bottom(), 24 * hourHeight);
}

// Side by side in a crowded hour, a lane is a character or two wide: the
// title runs down the block's height rather than stop at a character and
// an ellipsis, and every line shows something of it.
void tst_WeekGrid::crowdedLanesFillTheirBlocks_data()
{
    QTest::addColumn<int>("lanes");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("whole");

    // At 10:00 the lanes are 29.3333 px wide. Two hours give the title 112 px of height, enough
    // for all of it; the next two rows have 56 and 42 px and must cut it.
    QTest::newRow("three lanes, two hours") << 3 << u"12:00"_s << u"顧客訪問"_s << true;
    QTest::newRow("three lanes, an hour") << 3 << u"11:00"_s << u"ランチ会議"_s << false;
    QTest::newRow("three lanes, forty-five minutes") << 3 << u"10:45"_s << u"資料確認"_s << false;
    QTest::newRow("two lanes, ninety minutes: four lines")
        << 2 << u"11:30"_s << u"設計レビューと来期の計画"_s << true;
}

void tst_WeekGrid::crowdedLanesFillTheirBlocks()
{
    QFETCH(int, lanes);
    QFETCH(QString, until);
    QFETCH(QString, title);
    QFETCH(bool, whole);
    // The tested event comes first in the list. Equal starts keep the list's order, so it gets the
    // first lane and the others only take up width beside it.
    QList<EventPointer> events{
        eventRecord(u"T"_s, wednesdayAt(u"10:00"_s), wednesdayAt(until), title)};
    for (int lane = 1; lane < lanes; ++lane)
        events.append(eventRecord(wednesday, u"L%1"_s.arg(lane), u"10:00"_s, u"11:00"_s));
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday), events);
    const TimedEventBlock *block = grid.block(u"T"_s);
    QVERIFY(block);
    const QFontMetricsF metrics(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    const int linesInBlock =
        int((block->rect().height() - 2 * TimedEventBlock::padding) / metrics.lineSpacing());
    const QStringList lines = block->titleLines();
    QVERIFY(lines.size() <= linesInBlock);
    QString shown;
    for (const QString &line : lines) {
        // No line may be empty or hold nothing but the ellipsis, since such a line would use up
        // height without showing any of the title.
        QVERIFY2(!line.isEmpty() && line != u"…"_s, qPrintable(lines.join(u'|')));
        QVERIFY(metrics.horizontalAdvance(line) <= block->titleRect().width());
        shown += line;
    }
    if (shown.endsWith(u'…'))
        shown.chop(1);
    QVERIFY2(title.startsWith(shown), qPrintable(lines.join(u'|')));
    if (whole) {
        QCOMPARE(lines.join(QString()), title);
    } else {
        // Cut only once the block has no room for another line.
        QCOMPARE(lines.size(), linesInBlock);
        // Every line shows at least one character of the title, so there are at least as many
        // characters as lines. A cut title must also be readable in the tooltip.
        QVERIFY(shown.size() >= linesInBlock);
        QVERIFY(block->toolTip().has_value());
    }
    QVERIFY(lies(block->titleRect(), block->rect()));
}

void tst_WeekGrid::cutTitleShowsWholeInTheTooltip_data()
{
    QTest::addColumn<QString>("title");
    // Events side by side from 10:00 to 11:00, the first titled `title`.
    QTest::addColumn<int>("lanes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("title fits: no tooltip") << u"朝会"_s << 1 << QString();
    // With 3 px gaps as above, eight lanes would leave (94 - 21) / 8, about 9 px each, too little
    // for the title, so the tooltip gives it whole with the time below.
    QTest::newRow("one of eight lanes") << u"設計レビュー"_s << 8 << u"設計レビュー\n10:00–11:00"_s;
    QTest::newRow("markup stays text") << u"<b>x</b> & y"_s << 8 << u"<b>x</b> & y\n10:00–11:00"_s;
    QTest::newRow("cut after two lines")
        << u"第三四半期の全社事業計画と各部門の予算配分についての最終確認会議"_s << 1
        << u"第三四半期の全社事業計画と各部門の予算配分についての最終確認会議\n10:00–11:00"_s;
}

// Sends a tooltip request at the block's centre. A title that fits must bring up no tooltip, and
// one that is cut must show the full text and the time range.
void tst_WeekGrid::cutTitleShowsWholeInTheTooltip()
{
    QFETCH(QString, title);
    QFETCH(int, lanes);
    QFETCH(QString, expected);
    QList<EventPointer> events{
        eventRecord(u"T"_s, wednesdayAt(u"10:00"_s), wednesdayAt(u"11:00"_s), title)};
    for (int lane = 1; lane < lanes; ++lane)
        events.append(eventRecord(wednesday, u"L%1"_s.arg(lane), u"10:00"_s, u"11:00"_s));
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday), events);
    const QPoint point = grid.block(u"T"_s)->rect().center().toPoint();
    // The tooltip is shared by the whole application, so one left over from elsewhere could be
    // taken for this block's.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, grid.canvas().mapToGlobal(point));
    QCoreApplication::sendEvent(&grid.canvas(), &help);
    if (expected.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QVERIFY(QToolTip::isVisible());
    // The tooltip holds rich text. Rendering it and reading back the plain text shows that "<b>"
    // was escaped: unescaped markup would vanish here and the comparison fail.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), expected);
    QToolTip::hideText();
}

void tst_WeekGrid::dotOnlyInTheDotStyle_data()
{
    QTest::addColumn<CalendarEventDisplayStyle>("style");
    QTest::addColumn<bool>("dot");

    QTest::newRow("minimal") << CalendarEventDisplayStyle::minimal << false;
    QTest::newRow("soft") << CalendarEventDisplayStyle::soft << false;
    QTest::newRow("dot") << CalendarEventDisplayStyle::dot << true;
    QTest::newRow("color") << CalendarEventDisplayStyle::color << false;
}

// In the dot style the title moves right to make room, starting 4 px after the 6 px dot. The other
// styles report an empty dot rectangle.
void tst_WeekGrid::dotOnlyInTheDotStyle()
{
    QFETCH(CalendarEventDisplayStyle, style);
    QFETCH(bool, dot);
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s)});
    grid.data.displayStyle = style;
    grid.grid.setData(grid.data);
    const TimedEventBlock *block = grid.block(u"A"_s);
    QCOMPARE(!block->dotRect().isEmpty(), dot);
    if (dot) {
        QCOMPARE(block->dotRect().size(), QSizeF(6, 6));
        QCOMPARE(block->titleRect().left(), block->dotRect().right() + 4);
    }
}

// Each block is a child of the canvas for screen readers, with the role of a button and a name
// made of title, date and time range. A read-only event adds a word saying so.
void tst_WeekGrid::accessibleBlocks()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(wednesday, u"A"_s, u"12:00"_s, u"13:00"_s),
               eventRecord(wednesday, u"R"_s, u"15:00"_s, u"16:00"_s, readOnly)});
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(&grid.canvas());
    QVERIFY(canvas);
    QCOMPARE(canvas->childCount(), 2);
    QStringList names;
    for (int index = 0; index < canvas->childCount(); ++index) {
        QAccessibleInterface *child = canvas->child(index);
        QCOMPARE(child->role(), QAccessible::Button);
        // The lookup from child to index must agree with the one from index to child, as assistive
        // tools use both.
        QCOMPARE(canvas->indexOfChild(child), index);
        names.append(child->text(QAccessible::Name));
    }
    QCOMPARE(names, (QStringList{u"打ち合わせ A、3月4日 水曜日、12:00〜13:00"_s,
                                 u"打ち合わせ R、3月4日 水曜日、15:00〜16:00、読み取り専用"_s}));
}

// A setting re-derives the screen twice in one turn: the week's blocks are
// laid out once for both, when painted or read, from the last data.
void tst_WeekGrid::changesTogetherLayBlocksOutOnce()
{
    Grid grid(wednesdayAt(u"10:30"_s), weekFrom(sunday),
              {eventRecord(sunday, u"A"_s, u"09:00"_s, u"10:00"_s)});
    // Lets the first paint happen, so that its layout is already in the count that the later
    // numbers are compared with.
    QCoreApplication::processEvents();
    const int before = grid.canvas().blockLayoutsMade();

    grid.data.events.append(eventRecord(sunday.addDays(1), u"B"_s, u"11:00"_s, u"12:00"_s));
    grid.grid.setData(grid.data);
    grid.grid.setData(grid.data);
    grid.grid.resize(gridWidth + 80, 400);
    // Two data changes and a resize have only marked the layout as out of date; none may have laid
    // the blocks out yet. The paint in the event loop then does it once for all three.
    QCOMPARE(grid.canvas().blockLayoutsMade(), before);
    QCoreApplication::processEvents();
    QCOMPARE(grid.canvas().blockLayoutsMade(), before + 1);
    QVERIFY(grid.block(u"B"_s, 1));

    grid.data.events.clear();
    grid.grid.setData(grid.data);
    // Reading the blocks before any paint has to lay them out at once from the new data, or the
    // removed events would still be returned. That read is the second layout counted below.
    QVERIFY(grid.canvas().blocks().isEmpty());
    QCOMPARE(grid.canvas().blockLayoutsMade(), before + 2);
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_WeekGrid)
#include "tst_WeekGrid.moc"
