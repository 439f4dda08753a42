// Rows of the month grid dragged onto other days with the real widget's press,
// move and release: what moves, what never lifts, what ends a drag, and that
// the closed-hand cursor is always given back.
#include "CalendarTestDays.h"
#include "CalendarTestRecords.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/MonthGridDays.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using EventPointer = CalendarGridData::EventPointer;
using TaskPointer = CalendarGridData::TaskPointer;
using Cell = MonthGridLayout::Cell;

namespace {

// The event lasts one hour from start (3600 s) and belongs to calendar "cal", the one the fixture
// lists as writable. Its key joins calendar and id, so id "meeting" gives "cal|meeting".
EventPointer timedEvent(const QString &id, const QString &title, const QDateTime &start)
{
    auto record = std::make_shared<CalendarEventRecord>(
        u"cal|"_s + id, u"cal"_s, id, title, start, start.addSecs(3600), std::nullopt, std::nullopt,
        false, false, std::nullopt, std::nullopt, u"#3D7BE0"_s);
    record->setRecurrenceSynced(true);
    return record;
}

// A field elsewhere in the window that counts the Escape presses it gets.
struct EscapeCountingField : QLineEdit
{
    int escapes = 0;
    void keyPressEvent(QKeyEvent *event) override
    {
        // The press is counted and then still handed to QLineEdit, so the field goes on behaving
        // like an ordinary one.
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

// May 2026 from Sunday, today 12 May, in Tokyo: a task and a meeting on the
// 13th, a series master and a read-only holiday on the 14th, a three-day camp
// from the 19th, a completed task on the 15th, and a task on the 31st, which
// June's grid shows too. The calls the grid makes are
// written down one per line.
struct Fixture
{
    // The lambdas from actions() capture this, so the fixture has to stay at one address for as
    // long as the grid holds them. Its widget members make it uncopyable, which guarantees that.
    Fixture() : clock(at(u"2026-05-12"_s, u"12:00"_s)), grid(clock)
    {
        data.days = monthGridDays(day(u"2026-05-01"_s), 1);
        data.writableCalendarIDs = {u"cal"_s};
        // Which month a task is visible in matters to the interruption rows: "task1" on the 13th
        // disappears when June is shown, while "late" on the 31st keeps a row there.
        data.tasks = {makeTask(u"task1"_s, u"牛乳を買う"_s, u"2026-05-13"_s),
                      makeTask(u"late"_s, u"月末の締め"_s, u"2026-05-31"_s)};
        auto done = makeTask(u"done"_s, u"請求書を送る"_s, u"2026-05-15"_s);
        done->setStatus(u"completed"_s);
        data.tasks.append(done);
        auto master = timedEvent(u"series"_s, u"毎週の定例"_s, at(u"2026-05-14"_s, u"08:00"_s));
        master->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
        // The second date is the day after the last one: 14 to 15 May is a single day, and the
        // camp's 19 to 22 May covers the 19th, 20th and 21st.
        auto holiday = allDayEvent(u"holiday"_s, u"祝日"_s, u"2026-05-14"_s, u"2026-05-15"_s);
        // "holidays" is absent from writableCalendarIDs, and that is what makes this event
        // read-only. The remote key is set along with it so that its calendar part agrees with the
        // calendar id.
        holiday->setCalendarID(u"holidays"_s);
        holiday->setRemoteKey(u"holidays|holiday"_s);
        data.events = {timedEvent(u"meeting"_s, u"定例会議"_s, at(u"2026-05-13"_s, u"09:30"_s)),
                       master, holiday,
                       allDayEvent(u"camp"_s, u"開発合宿"_s, u"2026-05-19"_s, u"2026-05-22"_s)};
        // pointOf uses a fixed x of 300 and small fixed heights for places outside the day cells,
        // so a different size has to keep those points where their names say they are.
        grid.resize(840, 720);
        grid.setMonth(at(u"2026-05-15"_s, u"00:00"_s));
        grid.setActions(actions());
        grid.setData(data);
        // The grid has to be shown: a child widget such as the drag overlay reports isVisible() as
        // false while its parent is hidden.
        grid.show();
    }

    // Each action appends a line to calls instead of changing the data, so a drop leaves the
    // grid's rows where they were and a test can compare the whole record at its end.
    CalendarGridActions actions()
    {
        CalendarGridActions actions;
        actions.toggle = [this](const TaskPointer &task) {
            calls << u"toggle "_s + task->remoteID();
        };
        actions.moveDue = [this](const TaskPointer &task, const QString &key) {
            calls << u"moveDue %1 %2"_s.arg(task->remoteID(), key);
        };
        // The start is written in the system time zone, which initTestCase sets, so the expected
        // text is local wall time whatever zone the grid's QDateTime carries.
        actions.moveEvent = [this](const EventPointer &event, const QDateTime &start) {
            calls << u"moveEvent %1 %2"_s.arg(
                event->remoteID(),
                start.toTimeZone(QTimeZone::systemTimeZone()).toString(u"yyyy-MM-dd HH:mm"_s));
        };
        // No test expects this line. It is recorded so that a release wrongly taken for a click on
        // an empty day makes the comparison of calls fail.
        actions.quickAdd = [this](const QDate &date) {
            calls << u"quickAdd "_s + date.toString(Qt::ISODate);
        };
        return actions;
    }

    // Looks the day up among the cells now laid out. A day the current month's grid does not show
    // stops the whole test program through qFatal, which never returns and so needs no return
    // value after it.
    const Cell &cellOf(const QString &key) const
    {
        for (const Cell &cell : grid.layout().cells()) {
            if (cell.day == day(key))
                return cell;
        }
        qFatal("no cell for the day");
    }

    // The row of the task or event `id` in the cell of `key`.
    const MonthItemRow &rowOf(const QString &key, const QString &id) const
    {
        // A band has a row of its own in the cell of each day it covers, so the id alone does not
        // settle which piece is meant and the day is needed too. Tasks and events are compared by
        // the same remote id, so ids in the fixture must differ across both kinds.
        for (const MonthItemRow &row : cellOf(key).rows) {
            const QString rowID = row.item().isEvent() ? row.item().event()->remoteID()
                                                       : row.item().task()->remoteID();
            if (rowID == id)
                return row;
        }
        qFatal("no row for the item");
    }

    // Where a release lands: a day's cell, the weekday header, the line below
    // the first week row, or below the grid.
    QPoint pointOf(const QString &target) const
    {
        // The weekday header is taken to be 30 px high: y = 12 falls inside it, and the first
        // separator lies at 30 plus one row height. The extra 0.5 aims at the middle of that line
        // before rounding to a whole pixel.
        const double rowHeight = grid.layout().rowHeight();
        if (target == u"header")
            return QPoint(300, 12);
        if (target == u"separator")
            return QPointF(300, 30 + rowHeight + 0.5).toPoint();
        if (target == u"outside")
            return QPoint(300, grid.height() + 20);
        // The first ten characters are the date: "2026-05-14 left edge" gives the cell of 14 May
        // and a point 3 px inside its left side, halfway down.
        if (target.endsWith(u" left edge")) {
            const QRectF cell = cellOf(target.first(10)).rect;
            return QPointF(cell.left() + 3, cell.center().y()).toPoint();
        }
        return cellOf(target).rect.center().toPoint();
    }

    const MonthDragState &state() const { return grid.dragState(); }

    // Members are built in this order, so clock must stay above grid, whose constructor is given
    // it.
    ManualClock clock;
    MonthCalendarGrid grid;
    EscapeCountingField field;
    CalendarGridData data;
    QStringList calls;
};

// Where the pointer grabs each pressable item, by name.
QPoint grabPointOf(const Fixture &fixture, const QString &item)
{
    if (item == u"task")
        return fixture.rowOf(u"2026-05-13"_s, u"task1"_s).rect().center().toPoint();
    if (item == u"late")
        return fixture.rowOf(u"2026-05-31"_s, u"late"_s).rect().center().toPoint();
    if (item == u"meeting")
        return fixture.rowOf(u"2026-05-13"_s, u"meeting"_s).rect().center().toPoint();
    if (item == u"master")
        return fixture.rowOf(u"2026-05-14"_s, u"series"_s).rect().center().toPoint();
    if (item == u"holiday")
        return fixture.rowOf(u"2026-05-14"_s, u"holiday"_s).rect().center().toPoint();
    // The pointer holds the row 3 px from its right end. Let go 3 px into 14 May, it has moved
    // only a little, so the image still covers mostly 13 May and the meeting is expected to stay
    // there.
    if (item == u"meeting at its right end") {
        const QRectF row = fixture.rowOf(u"2026-05-13"_s, u"meeting"_s).rect();
        return QPointF(row.right() - 3, row.center().y()).toPoint();
    }
    if (item == u"camp on its third day")
        return fixture.rowOf(u"2026-05-21"_s, u"camp"_s).rect().center().toPoint();
    // Reached by "camp", and by a name that matches nothing above: the band's piece on 20 May, its
    // second day.
    return fixture.rowOf(u"2026-05-20"_s, u"camp"_s).rect().center().toPoint();
}

// An empty or unknown name does nothing, which is how rows without an interruption pass through. A
// QCOMPARE that fails here returns from this function alone, and the calling test runs on with the
// failure recorded.
void interrupt(Fixture &fixture, const QString &how)
{
    if (how == u"escape") {
        // Wherever the focus is; the field never hears of it.
        QTest::keyClick(&fixture.field, Qt::Key_Escape);
        // The field has no parent and is not part of the grid, so a count of zero shows that the
        // drag took the key before the field's own handler ran.
        QCOMPARE(fixture.field.escapes, 0);
    } else if (how == u"deactivate") {
        // The event is sent straight to the grid, so the test does not depend on the window system
        // really activating or deactivating windows.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&fixture.grid, &deactivate);
    } else if (how == u"new month") {
        // As the screen moves on: the month and its data at once.
        fixture.data.days = monthGridDays(day(u"2026-06-01"_s), 1);
        fixture.grid.showMonth(at(u"2026-06-15"_s, u"00:00"_s), fixture.data);
    } else if (how == u"hide") {
        fixture.grid.hide();
    } else if (how == u"sync keeps the row") {
        // The new task falls on the same day as the dragged one, so that cell is laid out afresh
        // with another row in it while "task1" is still present.
        fixture.data.tasks.append(makeTask(u"task2"_s, u"新しいタスク"_s, u"2026-05-13"_s));
        fixture.grid.setData(fixture.data);
    } else if (how == u"row removed") {
        // Removes all tasks, the dragged one among them. The events stay.
        fixture.data.tasks.clear();
        fixture.grid.setData(fixture.data);
    }
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another with _data added fills
// the table for it. Each test builds its own Fixture, but the override cursor belongs to the
// application, so one left behind would leak into the tests that follow.
class tst_MonthDrag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drags_data();
    void drags();
    void shortMovesStayClicks_data();
    void shortMovesStayClicks();
    void previewIsRenderedOncePerLift();
    void liftedRowFadesWhileItsImageFloats_data();
    void liftedRowFadesWhileItsImageFloats();
    void bandShowsWholeWhereItWouldLand_data();
    void bandShowsWholeWhereItWouldLand();
    void rendersMidDragLightAndDark();
};

void tst_MonthDrag::initTestCase()
{
    // Runs once, before any Fixture exists. Expected times such as "2026-05-28 09:30" hold only in
    // this zone.
    useZone("Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_MonthDrag::drags_data()
{
    // "item" is a name for grabPointOf, "interruption" one for interrupt, and "target" one for
    // pointOf. "movesAgain" sends another move after the interruption with the button still down,
    // "lifts" says whether the first move starts a drag, and "calls" is the complete record
    // expected at the end.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("interruption");
    QTest::addColumn<bool>("movesAgain");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("lifts");
    QTest::addColumn<QStringList>("calls");

    const QStringList taskMoved{u"moveDue task1 2026-05-20"_s};
    QTest::newRow("task to another day")
        << u"task"_s << QString() << false << u"2026-05-20"_s << true << taskMoved;
    // Only the date changes: 13 May 09:30 let go over 28 May becomes 28 May 09:30.
    QTest::newRow("timed event keeps its time of day")
        << u"meeting"_s << QString() << false << u"2026-05-28"_s << true
        << QStringList{u"moveEvent meeting 2026-05-28 09:30"_s};
    // The band is taken on its second and on its third day: that piece
    // lands on the day it is let go over, and the band starts before it.
    QTest::newRow("all-day band taken on its second day")
        << u"camp"_s << QString() << false << u"2026-05-26"_s << true
        << QStringList{u"moveEvent camp 2026-05-25 00:00"_s};
    // The third day lies two days after the start, so a release over 28 May puts the start on 26
    // May. The next row does the same backwards: 14 May less two days is 12 May.
    QTest::newRow("all-day band taken on its third day")
        << u"camp on its third day"_s << QString() << false << u"2026-05-28"_s << true
        << QStringList{u"moveEvent camp 2026-05-26 00:00"_s};
    QTest::newRow("all-day band taken on its third day, back a week")
        << u"camp on its third day"_s << QString() << false << u"2026-05-14"_s << true
        << QStringList{u"moveEvent camp 2026-05-12 00:00"_s};
    // Held near its right end, the image stays mostly over its own day
    // while the pointer is just over the next one.
    QTest::newRow("taken at its right end, let go just past the day's edge")
        << u"meeting at its right end"_s << QString() << false << u"2026-05-14 left edge"_s << true
        << QStringList{u"moveEvent meeting 2026-05-13 09:30"_s};
    // The May grid runs on to the end of its last week, so 3 June has a cell and is a valid place
    // to drop.
    QTest::newRow("onto a day of the next month")
        << u"task"_s << QString() << false << u"2026-06-03"_s << true
        << QStringList{u"moveDue task1 2026-06-03"_s};
    // The header, a separator and the space outside the grid belong to no day, so these three rows
    // lift the task and expect no call at all.
    QTest::newRow("released over the weekday header")
        << u"task"_s << QString() << false << u"header"_s << true << QStringList();
    QTest::newRow("released on a separator line")
        << u"task"_s << QString() << false << u"separator"_s << true << QStringList();
    QTest::newRow("released outside the grid")
        << u"task"_s << QString() << false << u"outside"_s << true << QStringList();
    QTest::newRow("Escape, then released")
        << u"task"_s << u"escape"_s << false << u"2026-05-20"_s << true << QStringList();
    // Escape ends the drag but not the press. The next move is measured from a button still held,
    // so the same row lifts again and the release moves it as usual.
    QTest::newRow("Escape, then moved on: lifted again")
        << u"task"_s << u"escape"_s << true << u"2026-05-20"_s << true << taskMoved;
    QTest::newRow("window deactivated, then released")
        << u"meeting"_s << u"deactivate"_s << false << u"2026-05-20"_s << true << QStringList();
    QTest::newRow("window deactivated, then moved on: lifted again")
        << u"task"_s << u"deactivate"_s << true << u"2026-05-20"_s << true << taskMoved;
    QTest::newRow("another month shown, then released")
        << u"late"_s << u"new month"_s << false << u"2026-05-20"_s << true << QStringList();
    // The release point is worked out while May is shown and stays the same pixel. 20 May is 24
    // days after the May grid's first day, 26 April. June's grid starts on 31 May, and 24 days
    // after that is 24 June.
    QTest::newRow("another month shown, then moved on: lifted again")
        << u"late"_s << u"new month"_s << true << u"2026-05-20"_s << true
        << QStringList{u"moveDue late 2026-06-24"_s};
    // "task1" is due on 13 May, which June's grid does not show, so there is no row left to lift
    // and the later move starts nothing.
    QTest::newRow("another month without the row, then moved on")
        << u"task"_s << u"new month"_s << true << u"2026-05-20"_s << true << QStringList();
    QTest::newRow("grid hidden, then released")
        << u"task"_s << u"hide"_s << false << u"2026-05-20"_s << true << QStringList();
    // The interruption's name starts with "sync", which makes drags() skip its checks that the
    // drag has ended. Other names for interruptions that keep a drag alive need the same start.
    QTest::newRow("a sync that keeps the row keeps the drag")
        << u"task"_s << u"sync keeps the row"_s << true << u"2026-05-20"_s << true << taskMoved;
    QTest::newRow("a sync that removes the row ends the drag")
        << u"task"_s << u"row removed"_s << true << u"2026-05-20"_s << true << QStringList();
    // The recurrence rule on the event is what keeps it down. The press and release also lie on
    // different days, so no click is expected either.
    QTest::newRow("series master cannot be lifted")
        << u"master"_s << QString() << false << u"2026-05-20"_s << false << QStringList();
    QTest::newRow("read-only event cannot be lifted")
        << u"holiday"_s << QString() << false << u"2026-05-20"_s << false << QStringList();
}

void tst_MonthDrag::drags()
{
    QFETCH(QString, item);
    QFETCH(QString, interruption);
    QFETCH(bool, movesAgain);
    QFETCH(QString, target);
    QFETCH(bool, lifts);
    QFETCH(QStringList, calls);

    Fixture fixture;
    const QPoint grab = grabPointOf(fixture, item);
    // Both points are taken before the interruption, since afterwards the month or the rows may
    // have changed and the lookup could fail or give another place.
    const QPoint release = fixture.pointOf(target);
    QTest::mousePress(&fixture.grid, Qt::LeftButton, {}, grab);
    // 12 px across and 9 px down is 15 px in a straight line, well beyond the short moves that
    // stay clicks.
    QTest::mouseMove(&fixture.grid, grab + QPoint(12, 9));
    QCOMPARE(fixture.state().identifier().has_value(), lifts);
    QCOMPARE(QGuiApplication::overrideCursor() != nullptr, lifts);
    // Without a lift there is no override cursor, and the pointer would be null.
    if (lifts)
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);

    interrupt(fixture, interruption);
    // These interruptions must clear the lifted item, its image and the cursor at once, before any
    // further mouse event arrives.
    if (!interruption.isEmpty() && !interruption.startsWith(u"sync")) {
        QVERIFY(!fixture.state().identifier());
        QVERIFY(fixture.state().preview().isNull());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
    if (movesAgain)
        QTest::mouseMove(&fixture.grid, release);
    // Where movesAgain is false the pointer gets no move to the target, so the release position
    // alone has to decide the drop.
    QTest::mouseRelease(&fixture.grid, Qt::LeftButton, {}, release);

    QCOMPARE(fixture.calls, calls);
    QVERIFY(!fixture.state().identifier());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Escape is the drag's only while a row floats.
    QTest::keyClick(&fixture.field, Qt::Key_Escape);
    // Exactly one: this last press reached the field, and an Escape sent earlier during the drag
    // did not.
    QCOMPARE(fixture.field.escapes, 1);
}

void tst_MonthDrag::shortMovesStayClicks_data()
{
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("3 px right") << QPoint(3, 0);
    QTest::newRow("3 px down") << QPoint(0, 3);
    QTest::newRow("3 px left") << QPoint(-3, 0);
    // About 2.8 px in a straight line but 2 + 2 = 4 px along the axes. It must stay a click like
    // the 3 px moves, while previewIsRenderedOncePerLift relies on 5 px being enough to lift.
    QTest::newRow("2 px on the diagonal") << QPoint(2, 2);
}

void tst_MonthDrag::shortMovesStayClicks()
{
    QFETCH(QPoint, offset);

    Fixture fixture;
    // The press is on the checkbox because a click there has a result to record: "toggle task1"
    // shows that the press and the slightly shifted release still counted as one click.
    const QPoint checkbox =
        fixture.rowOf(u"2026-05-13"_s, u"task1"_s).checkboxRect().center().toPoint();
    QTest::mousePress(&fixture.grid, Qt::LeftButton, {}, checkbox);
    QTest::mouseMove(&fixture.grid, checkbox + offset);
    QVERIFY(!fixture.state().identifier());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QTest::mouseRelease(&fixture.grid, Qt::LeftButton, {}, checkbox + offset);

    QCOMPARE(fixture.calls, QStringList{u"toggle task1"_s});
}

void tst_MonthDrag::previewIsRenderedOncePerLift()
{
    Fixture fixture;
    const MonthItemRow &row = fixture.rowOf(u"2026-05-13"_s, u"meeting"_s);
    // The frame is copied before the drag starts, as the fixed reference for the image's size and
    // position below.
    const QRectF frame = row.rect();
    const QPoint grab = frame.center().toPoint();
    QTest::mousePress(&fixture.grid, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&fixture.grid, grab + QPoint(0, 5));
    // Copies of a QPixmap share one cacheKey and a newly drawn pixmap gets another, so comparing
    // keys tells whether the image was rendered again.
    const QPixmap preview = fixture.state().preview();
    QVERIFY(!preview.isNull());
    QCOMPARE(preview.devicePixelRatio(), fixture.grid.devicePixelRatioF());
    // The size is in logical pixels, with the screen's scale taken out. The width is rounded up to
    // a whole pixel, so a row 110.3 wide would give 111, while the height is kept as it is.
    QCOMPARE(preview.deviceIndependentSize(), QSizeF(std::ceil(frame.width()), frame.height()));
    QCOMPARE(fixture.state().sourceFrame(), frame);

    // The steps are measured from the grab point and do not add up: after QPoint(-120, 200) the
    // image sits 120 px left of and 200 px below the row's own corner, whatever the step before
    // was.
    for (const QPoint step : {QPoint(30, 20), QPoint(-120, 200), QPoint(260, 330)}) {
        QTest::mouseMove(&fixture.grid, grab + step);
        QCOMPARE(fixture.state().preview().cacheKey(), preview.cacheKey());
        // The image keeps the offset at which the row was grabbed.
        QCOMPARE(fixture.state().point(), frame.topLeft() + QPointF(step));
    }

    // A drag ended by Escape and taken up again renders a new image.
    QTest::keyClick(&fixture.grid, Qt::Key_Escape);
    // The button has been down since the first press, so this move alone lifts the row again.
    QTest::mouseMove(&fixture.grid, grab + QPoint(10, 10));
    QVERIFY(!fixture.state().preview().isNull());
    QVERIFY(fixture.state().preview().cacheKey() != preview.cacheKey());
    QTest::mouseRelease(&fixture.grid, Qt::LeftButton, {}, grab + QPoint(10, 10));
    // The release is still over the meeting's own day. The drop is reported all the same, with the
    // start unchanged.
    QCOMPARE(fixture.calls, QStringList{u"moveEvent meeting 2026-05-13 09:30"_s});
}

void tst_MonthDrag::liftedRowFadesWhileItsImageFloats_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("id");

    QTest::newRow("event") << u"2026-05-13"_s << u"meeting"_s;
    // A completed task is drawn faded to begin with, so lifting it has to change its look further
    // for the comparison of pixels to notice.
    QTest::newRow("completed task, already faded") << u"2026-05-15"_s << u"done"_s;
}

void tst_MonthDrag::liftedRowFadesWhileItsImageFloats()
{
    QFETCH(QString, key);
    QFETCH(QString, id);

    Fixture fixture;
    // Rows have fractional edges. toAlignedRect widens them to whole pixels, so the copied area
    // contains the entire row.
    const QRect lifted = fixture.rowOf(key, id).rect().toAlignedRect();
    const QRect other = fixture.rowOf(u"2026-05-13"_s, u"task1"_s).rect().toAlignedRect();
    const QImage before = fixture.grid.grab().toImage();
    // Found by object name, so renaming the overlay makes the QVERIFY below fail.
    auto *overlay = fixture.grid.findChild<QWidget *>(u"monthDragOverlay"_s);
    QVERIFY(overlay);
    QVERIFY(!overlay->isVisible());

    QTest::mousePress(&fixture.grid, Qt::LeftButton, {}, lifted.center());
    // 28 May lies two weeks below both compared rows. grab() paints child widgets too, so a
    // floating image nearer by could cover them and spoil the comparison.
    const QPoint far = fixture.pointOf(u"2026-05-28"_s);
    QTest::mouseMove(&fixture.grid, far);
    const QImage during = fixture.grid.grab().toImage();
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->geometry().contains(far));
    // The overlay lies under the pointer during a drag. Without this attribute it would be the
    // widget under the mouse and take the moves and the release meant for the grid.
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(during.copy(lifted) != before.copy(lifted));
    QCOMPARE(during.copy(other), before.copy(other));

    // Letting go over the header drops the row on no day, so it must look exactly as it did before
    // the press.
    QTest::mouseRelease(&fixture.grid, Qt::LeftButton, {}, fixture.pointOf(u"header"_s));
    QVERIFY(!overlay->isVisible());
    QCOMPARE(fixture.grid.grab().toImage().copy(lifted), before.copy(lifted));
}

void tst_MonthDrag::bandShowsWholeWhereItWouldLand_data()
{
    QTest::addColumn<QString>("target");
    // Each day of the band's landing run, with the label its piece shows.
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("call");

    // Let go over 28 May while held by its third day, the band starts on 26 May and fits into the
    // week of 24 to 30 May, so only its first piece carries the label.
    QTest::newRow("within a week")
        << u"2026-05-28"_s
        << QStringList{u"2026-05-26 開発合宿"_s, u"2026-05-27"_s, u"2026-05-28"_s}
        << u"moveEvent camp 2026-05-26 00:00"_s;
    // A band never runs past a week's end: its label shows again at the start
    // of the next row.
    QTest::newRow("across a week's end")
        << u"2026-05-31"_s
        << QStringList{u"2026-05-29 開発合宿"_s, u"2026-05-30"_s, u"2026-05-31 開発合宿"_s}
        << u"moveEvent camp 2026-05-29 00:00"_s;
}

// The three-day camp taken on its third day: the grid shows all of it where
// a release would put it, not an image of the one unlabelled piece taken.
void tst_MonthDrag::bandShowsWholeWhereItWouldLand()
{
    QFETCH(QString, target);
    QFETCH(QStringList, pieces);
    QFETCH(QString, call);

    Fixture fixture;
    auto *overlay = fixture.grid.findChild<QWidget *>(u"monthDragOverlay"_s);
    QVERIFY(overlay);
    const QPoint grab = grabPointOf(fixture, u"camp on its third day"_s);
    // The height of the band's row inside its cell, taken before the drag. The landing pieces are
    // held to the same offset within their new cells.
    const double rowOffset = fixture.rowOf(u"2026-05-21"_s, u"camp"_s).rect().top() -
                             fixture.cellOf(u"2026-05-21"_s).rect.top();
    QTest::mousePress(&fixture.grid, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&fixture.grid, grab + QPoint(12, 9));
    QTest::mouseMove(&fixture.grid, fixture.pointOf(target));

    QVERIFY(fixture.state().showsLanding());
    QVERIFY(!overlay->isVisible());
    // The list is kept as a value of its own, since the grid's band becomes empty once the pointer
    // leaves the days.
    const QList<MonthItemRow> band = fixture.grid.landingBand();
    QCOMPARE(band.size(), pieces.size());
    for (qsizetype i = 0; i < band.size(); ++i) {
        const QString key = pieces.at(i).first(10);
        const QRectF cell = fixture.cellOf(key).rect;
        const QRectF piece = band.at(i).rect();
        // Only the centre has to lie within the day's cell, which leaves the pieces free to reach
        // up to or across the cell's edges where they join.
        QVERIFY2(piece.center().x() > cell.left() && piece.center().x() < cell.right(),
                 qPrintable(key));
        QCOMPARE(piece.top() - cell.top(), rowOffset);
        // The label starts after the date and a space, at index 11. For a bare date such as
        // "2026-05-27" mid(11) is empty, so that piece must show no text.
        QCOMPARE(band.at(i).shownText().trimmed(), pieces.at(i).mid(11));
    }
    const QImage shown = fixture.grid.grab().toImage();
    const QRect landed = band.constFirst().rect().toAlignedRect();
    // Over the header there is no day to land on: the band goes and the floating image takes its
    // place until the pointer is back over a day.
    QTest::mouseMove(&fixture.grid, fixture.pointOf(u"header"_s));
    QVERIFY(fixture.grid.landingBand().isEmpty());
    QVERIFY(!fixture.state().showsLanding());
    QVERIFY(overlay->isVisible());
    // What the band showed was painted, and goes where it no longer lands.
    QVERIFY(fixture.grid.grab().toImage().copy(landed) != shown.copy(landed));

    // Coming back over the day has to work without a new press, and the drop must agree with the
    // band shown before.
    QTest::mouseMove(&fixture.grid, fixture.pointOf(target));
    QTest::mouseRelease(&fixture.grid, Qt::LeftButton, {}, fixture.pointOf(target));
    QCOMPARE(fixture.calls, QStringList{call});
    QVERIFY(!fixture.state().showsLanding());
}

void tst_MonthDrag::rendersMidDragLightAndDark()
{
    Fixture fixture;
    // The long title shares 21 May with the last piece of the camp, so the picture shows a text
    // too wide for its row next to a band.
    fixture.data.tasks.append(
        makeTask(u"long"_s, u"とても長いタイトルのタスク：来週の会議資料を準備して共有する"_s,
                 u"2026-05-21"_s));
    fixture.grid.setData(fixture.data);
    // Unset or empty means no pictures are written. The folder has to exist already, as saving an
    // image does not create it.
    const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOT_DIR");
    const DorvikTheme::ColorScheme schemes[2] = {DorvikTheme::ColorScheme::light,
                                                 DorvikTheme::ColorScheme::dark};
    for (int i = 0; i < 2; ++i) {
        fixture.grid.setPalette(DorvikTheme::palette(schemes[i]));
        // Looked up again on each pass, so the grab follows the row should a new palette lead to a
        // new layout.
        const QPoint grab = fixture.rowOf(u"2026-05-21"_s, u"long"_s).rect().center().toPoint();
        QTest::mousePress(&fixture.grid, Qt::LeftButton, {}, grab);
        QTest::mouseMove(&fixture.grid, grab + QPoint(-90, 70));
        const QImage image = fixture.grid.grab().toImage();
        QVERIFY(fixture.state().identifier());
        if (!folder.isEmpty())
            image.save(folder + (i == 0 ? u"/month-drag-light.png"_s : u"/month-drag-dark.png"_s));
        // Escape comes before the release so that letting go moves nothing, and the second pass
        // starts from the same state as the first.
        QTest::keyClick(&fixture.grid, Qt::Key_Escape);
        QTest::mouseRelease(&fixture.grid, Qt::LeftButton, {}, grab + QPoint(-90, 70));
    }
    QCOMPARE(fixture.calls, QStringList());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// Creates the application object and runs the tests. The include after it is needed because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_MonthDrag)
#include "tst_MonthDrag.moc"
