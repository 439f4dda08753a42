/*
 * Checks a week header widget by building it from hand-made events and tasks, then reading back
 * its layout and sending it clicks, drops and context-menu requests. Builder functions make the
 * records, makeHeader() turns them into a header of fixed size with a manual clock, and
 * recording() supplies actions that write each call into a Calls value the tests compare. Qt Test
 * calls each _data slot to fill a table and then runs its namesake once per row. Each header
 * depends on the clock made with it, so a test uses one header and lets it go before the next
 * makeHeader() call replaces that clock.
 */
#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/WeekHeader.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using TaskPointer = CalendarGridData::TaskPointer;
using EventPointer = CalendarGridData::EventPointer;
using Part = WeekHeaderLayout::Hit::Part;

// QTest::addColumn() refuses a type that is not declared to the meta-type system, and
// dragPayloads_data() has a column of this type. The macro has to stand at global scope, so it
// cannot move into the namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A Sunday-first week in May 2025 and the week after it.
const QDate firstSunday(2025, 5, 4);
const QDate nextSunday(2025, 5, 11);
// makeHeader() sizes the widget to the gutter plus seven of these, 65 + 7 * 120 = 905, so that
// column edges fall on whole pixels.
constexpr int columnWidth = 120;

// Seven days in a row from whatever day is given. Nothing here insists on a Sunday, which is how
// weekdayColours() gets a Monday-first week.
QList<QDate> weekFrom(QDate first)
{
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.append(first.addDays(i));
    return days;
}

// The span is given as ISO day keys with an exclusive end: 2025-05-05 to 2025-05-07 covers the 5th
// and the 6th. The calendar prefixes the ID, giving keys such as "mine|trip" that the tests
// compare. The default calendar is the one the sample data lists as writable; pass another to get
// a read-only event.
EventPointer allDayEvent(const QString &id, const QString &title, std::optional<QString> startKey,
                         std::optional<QString> endKey, const QString &calendar = u"mine"_s)
{
    return std::make_shared<CalendarEventRecord>(calendar + u'|' + id, calendar, id, title,
                                                 std::nullopt, std::nullopt, startKey, endKey, true,
                                                 false, std::nullopt, std::nullopt, u"#3366CC"_s);
}

// The opposite of allDayEvent(): the date-times are set and both day keys are left empty.
EventPointer timedEvent(const QString &id, const QString &title, const QDateTime &start,
                        const QDateTime &end)
{
    return std::make_shared<CalendarEventRecord>(u"mine|"_s + id, u"mine"_s, id, title, start, end,
                                                 std::nullopt, std::nullopt, false, false,
                                                 std::nullopt, std::nullopt, std::nullopt);
}

// Without a due key the task belongs to no column, but it is still in the data and can still be
// found by its ID.
TaskPointer task(const QString &id, const QString &title, std::optional<QString> due)
{
    return std::make_shared<TaskRecord>(id, u"list"_s, title, std::nullopt, u"needsAction"_s, due,
                                        std::nullopt, false, std::nullopt, std::nullopt);
}

// The source ID is what turns a plain task into a repeat preview, which gets its own kind of card.
// The preview keeps its own ID, and that is the one the edit action reports.
TaskPointer preview(const QString &id, const QString &title, const QString &due)
{
    auto made = task(id, title, due);
    made->setRepeatPreviewSourceID(u"source"_s);
    return made;
}

// The zone is named outright, so the instant is the same whatever zone the process runs in.
QDateTime tokyo(QDate day, int hour)
{
    return QDateTime(day, QTime(hour, 0), QTimeZone("Asia/Tokyo"));
}

// Two weeks of all-day events and tasks, with the records the row must leave out.
CalendarGridData sampleData(QDate firstDay)
{
    CalendarGridData data;
    // Only the shown days depend on firstDay. The records are the same for both weeks, so the
    // holiday event can be checked on each side of the week's end.
    data.days = weekFrom(firstDay);
    // Events of a calendar not listed here are read-only; several tests add one from "holidays"
    // for that reason.
    data.writableCalendarIDs = {u"mine"_s};
    // The one-day event stands before the trip on purpose. Monday's expected order has the trip
    // first and the one-day event last, so showing the records in the order given would fail.
    data.events = {
        allDayEvent(u"single"_s, u"会議資料"_s, u"2025-05-05"_s, u"2025-05-06"_s),
        allDayEvent(u"trip"_s, u"出張"_s, u"2025-05-05"_s, u"2025-05-07"_s),
        allDayEvent(u"holiday"_s, u"連休"_s, u"2025-05-10"_s, u"2025-05-13"_s),
        allDayEvent(u"noEnd"_s, u"終わりなし"_s, u"2025-05-06"_s, std::nullopt),
        allDayEvent(u"empty"_s, u"長さなし"_s, u"2025-05-07"_s, u"2025-05-07"_s),
        timedEvent(u"overnight"_s, u"夜行"_s, tokyo(QDate(2025, 5, 7), 22),
                   tokyo(QDate(2025, 5, 9), 8)),
    };
    // The order counts: Monday's two tasks must show as given, and contextMenus() changes the
    // first task, expecting it to be the report.
    data.tasks = {
        task(u"report"_s, u"報告書"_s, u"2025-05-05"_s),
        task(u"shopping"_s, u"買い物"_s, u"2025-05-05"_s),
        preview(u"preview-weekly"_s, u"週報"_s, u"2025-05-06"_s),
        task(u"someday"_s, u"いつか"_s, std::nullopt),
        task(u"sunday"_s, u"掃除"_s, u"2025-05-11"_s),
    };
    return data;
}

// A card that is neither a task nor a preview is taken to be an event, so a fourth kind of card
// would be reported as an event here.
QString kindOf(const WeekHeaderCard &card)
{
    if (card.taskCard())
        return u"task"_s;
    return card.previewCard() ? u"preview"_s : u"event"_s;
}

// One list per action, holding what the action was called with, in call order.
struct Calls
{
    QStringList toggled;
    QStringList edited;
    QStringList deletedTasks;
    QStringList deletedEvents;
    QStringList movedDue;
    QList<QDate> quickAdds;

    // Lets a test prove that nothing else happened besides the calls it expects. A list added
    // above must be added here too, or its calls go unnoticed.
    int total() const
    {
        return int(toggled.size() + edited.size() + deletedTasks.size() + deletedEvents.size() +
                   movedDue.size() + quickAdds.size());
    }
};

// The lambdas keep a reference to `calls`, so none of these actions may run once it is gone. Tasks
// are noted by remote ID, events by their key with the calendar in front.
CalendarGridActions recording(Calls &calls)
{
    CalendarGridActions actions;
    actions.toggle = [&calls](const TaskPointer &t) { calls.toggled.append(t->remoteID()); };
    actions.edit = [&calls](const TaskPointer &t) { calls.edited.append(t->remoteID()); };
    actions.deleteTask = [&calls](const TaskPointer &t) {
        calls.deletedTasks.append(t->remoteID());
    };
    actions.deleteEvent = [&calls](const EventPointer &e) {
        calls.deletedEvents.append(e->remoteKey());
    };
    // The task and its new day go into one string, such as "report → 2025-05-08", so one
    // comparison checks both.
    actions.moveDue = [&calls](const TaskPointer &t, const QString &key) {
        calls.movedDue.append(t->remoteID() + u" → "_s + key);
    };
    actions.quickAdd = [&calls](const QDate &day) { calls.quickAdds.append(day); };
    return actions;
}

// The first card of `kind` holding `title`, with its column.
std::pair<int, const WeekHeaderCard *> findCard(const WeekHeader &header, const QString &title)
{
    // Accessible names start with the title, so a prefix is enough to find a card. Columns are
    // searched from the left, so the two-day trip gives Monday's card and not Tuesday's. The
    // pointer leads into the header's own layout and must not be used after the header gets new
    // data.
    const auto &columns = header.layout().columns();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        for (const WeekHeaderCard &card : columns.at(c).cards) {
            if (card.accessibleName().startsWith(title))
                return {int(c), &card};
        }
    }
    // Callers must check the pointer before using it, as a title that is not shown ends up here.
    return {-1, nullptr};
}

} // namespace

class tst_WeekHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once, before the first test; it is not a test of its own.
    void initTestCase();
    void itemsStandInTheirColumns_data();
    void itemsStandInTheirColumns();
    void columnsLineUpWithTheHourGrid();
    void limitAndCount_data();
    void limitAndCount();
    void clicks_data();
    void clicks();
    void taskDropMovesTheDueDayOnTheNextTurn_data();
    void taskDropMovesTheDueDayOnTheNextTurn();
    void contextMenus_data();
    void contextMenus();
    void dragPayloads_data();
    void dragPayloads();
    void hostileTitles_data();
    void hostileTitles();
    void todayFollowsTheClock_data();
    void todayFollowsTheClock();
    void weekdayColours_data();
    void weekdayColours();
    void accessibleCards();
    void actionsMayHandNewDataAtOnce_data();
    void actionsMayHandNewDataAtOnce();

private:
    // A member, so that the clock outlives the header makeHeader() returns and a test can move it
    // on afterwards.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<WeekHeader> makeHeader(const CalendarGridData &data);
};

void tst_WeekHeader::initTestCase()
{
    // Makes the process's local zone the same as the one tokyo() uses. tzset() has to follow,
    // since it makes the C library read the changed variable.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    // Text formatted through the default locale must not vary with the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    DorvikTheme::installApplicationLook();
}

std::unique_ptr<WeekHeader> tst_WeekHeader::makeHeader(const CalendarGridData &data)
{
    // Wednesday, 7 May 2025, 10:00, which is column 3 of the Sunday-first week. The offsets in
    // todayFollowsTheClock_data() count from this moment. The assignment destroys the clock of the
    // header made before.
    m_clock = std::make_unique<ManualClock>(tokyo(QDate(2025, 5, 7), 10));
    auto header = std::make_unique<WeekHeader>(*m_clock);
    header->resize(WeekHeader::gutterWidth + 7 * columnWidth, 218);
    header->setData(data);
    return header;
}

// Item IDs are built as "event:" plus the event's key, or "task:" plus the list and the task's ID.
// Rows with empty lists matter as much as the others: they show which records must stay out.
void tst_WeekHeader::itemsStandInTheirColumns_data()
{
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("kinds");

    QTest::newRow("Sunday: nothing due") << firstSunday << 0 << QStringList() << QStringList();
    QTest::newRow("Monday: multi-day event, tasks as given, one-day event")
        << firstSunday << 1
        << QStringList{u"event:mine|trip"_s, u"task:list:report"_s, u"task:list:shopping"_s,
                       u"event:mine|single"_s}
        << QStringList{u"event"_s, u"task"_s, u"task"_s, u"event"_s};
    // The trip's end key is the 7th, which is exclusive, so the 6th is its last day. The event
    // without an end key starts on this day and must be missing from the list.
    QTest::newRow("Tuesday: the trip's last day and a repeat preview")
        << firstSunday << 2 << QStringList{u"event:mine|trip"_s, u"task:list:preview-weekly"_s}
        << QStringList{u"event"_s, u"preview"_s};
    // The event with equal keys starts and ends on the 7th, and the timed one starts that evening
    // at 22:00. Neither may give a card.
    QTest::newRow("Wednesday: no end key, equal keys, timed event all left out")
        << firstSunday << 3 << QStringList() << QStringList();
    QTest::newRow("Thursday: a timed event over midnight stays out")
        << firstSunday << 4 << QStringList() << QStringList();
    QTest::newRow("Saturday: the long weekend starts")
        << firstSunday << 6 << QStringList{u"event:mine|holiday"_s} << QStringList{u"event"_s};
    // The holiday runs from the 10th up to but not including the 13th: Saturday in the first week,
    // then Sunday and Monday in the next.
    QTest::newRow("next Sunday: the weekend goes on, with a task")
        << nextSunday << 0 << QStringList{u"event:mine|holiday"_s, u"task:list:sunday"_s}
        << QStringList{u"event"_s, u"task"_s};
    QTest::newRow("next Monday: the weekend's last day")
        << nextSunday << 1 << QStringList{u"event:mine|holiday"_s} << QStringList{u"event"_s};
    QTest::newRow("next Tuesday: the end key is exclusive")
        << nextSunday << 2 << QStringList() << QStringList();
}

void tst_WeekHeader::itemsStandInTheirColumns()
{
    QFETCH(QDate, firstDay);
    QFETCH(int, column);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, kinds);
    const auto header = makeHeader(sampleData(firstDay));

    const WeekHeaderLayout::Column &shown = header->layout().columns().at(column);
    QCOMPARE(shown.day, firstDay.addDays(column));
    QStringList shownIds;
    QStringList shownKinds;
    // Starting from the heading's bottom lets one comparison check both the first card against the
    // heading and each later card against the one above it. It is strict, so cards that merely
    // touch fail.
    double previousBottom = shown.headingRect.bottom();
    for (const WeekHeaderCard &card : shown.cards) {
        shownIds.append(card.item().id());
        shownKinds.append(kindOf(card));
        // Cards stack downwards below the heading, inside their column.
        QVERIFY(card.rect().top() > previousBottom);
        QVERIFY(shown.rect.contains(card.rect()));
        previousBottom = card.rect().bottom();
    }
    QCOMPARE(shownIds, ids);
    QCOMPARE(shownKinds, kinds);
}

void tst_WeekHeader::columnsLineUpWithTheHourGrid()
{
    const auto header = makeHeader(sampleData(firstSunday));
    // The number is written out so that a change to the constant is noticed; the checks below use
    // the constant itself and would follow the change silently.
    QCOMPARE(WeekHeader::gutterWidth, 65);
    QCOMPARE(header->height(), 218);
    const auto &columns = header->layout().columns();
    QCOMPARE(columns.size(), 7);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QCOMPARE(columns.at(i).rect.left(), double(WeekHeader::gutterWidth + i * columnWidth));
        QCOMPARE(columns.at(i).rect.width(), double(columnWidth));
    }
    // One pixel left of the first column, at x = 64, is still gutter and belongs to no day.
    QCOMPARE(header->layout().columnAt(QPointF(WeekHeader::gutterWidth - 1, 100)), -1);

    // Qt holds back the resize event of a hidden widget until it is shown. With the header on
    // screen, the resize below reaches it at once and the layout can be read straight after.
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));
    header->resize(WeekHeader::gutterWidth + 7 * 90, 218);
    // Columns are now 90 wide, so the fourth one starts at 65 + 3 * 90 = 335.
    QCOMPARE(header->layout().columns().at(3).rect.left(), double(WeekHeader::gutterWidth + 270));
}

// At most four cards show in a column, tasks and events counted together, and the count text names
// the rest: 6 + 6 items leave 12 - 4 = 8.
void tst_WeekHeader::limitAndCount_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("count");

    QTest::newRow("nothing") << 0 << 0 << 0 << QString();
    QTest::newRow("three") << 2 << 1 << 3 << QString();
    QTest::newRow("exactly four") << 3 << 1 << 4 << QString();
    QTest::newRow("five") << 4 << 1 << 4 << u"ほか 1 件"_s;
    QTest::newRow("twelve") << 6 << 6 << 4 << u"ほか 8 件"_s;
}

void tst_WeekHeader::limitAndCount()
{
    QFETCH(int, tasks);
    QFETCH(int, events);
    QFETCH(int, shown);
    QFETCH(QString, count);
    CalendarGridData data;
    data.days = weekFrom(firstSunday);
    // Everything falls on Tuesday, 6 May, which is column 2 of this week, so only that column can
    // overflow.
    for (int i = 0; i < tasks; ++i)
        data.tasks.append(task(u"t%1"_s.arg(i), u"タスク%1"_s.arg(i), u"2025-05-06"_s));
    for (int i = 0; i < events; ++i)
        data.events.append(
            allDayEvent(u"e%1"_s.arg(i), u"予定%1"_s.arg(i), u"2025-05-06"_s, u"2025-05-07"_s));
    const auto header = makeHeader(data);
    Calls calls;
    header->setActions(recording(calls));
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));

    const WeekHeaderLayout::Column &column = header->layout().columns().at(2);
    // The column keeps all its items even when it makes cards for only four of them.
    QCOMPARE(column.items.size(), tasks + events);
    QCOMPARE(column.cards.size(), shown);
    QCOMPARE(column.overflowText, count);
    // With four items or fewer there is no count, so nothing below applies.
    if (count.isEmpty())
        return;
    QCOMPARE(column.hiddenCount, tasks + events - 4);
    QVERIFY(column.rect.contains(column.overflowRect));
    QVERIFY(column.overflowRect.top() > column.cards.last().rect().bottom());
    QCOMPARE(header->layout().hitAt(column.overflowRect.center()).part, Part::overflow);
    // The day's full list is not built yet: the count only shows.
    QTest::mouseClick(header.get(), Qt::LeftButton, {}, column.overflowRect.center().toPoint());
    // The total covers quick adds as well, so the click must not pass through to the column and
    // add a task.
    QCOMPARE(calls.total(), 0);
}

void tst_WeekHeader::clicks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("toggled");
    QTest::addColumn<QStringList>("edited");

    // Stands for an action that must not be called.
    const QStringList none;
    QTest::newRow("task checkbox toggles")
        << u"報告書"_s << u"checkbox"_s << QStringList{u"report"_s} << none;
    // Only the checkbox of a task card toggles it. Clicking its title or its right edge must call
    // no action.
    QTest::newRow("task title only would open details")
        << u"報告書"_s << u"title"_s << none << none;
    QTest::newRow("task card's right edge") << u"報告書"_s << u"edge"_s << none << none;
    // A preview has no part that toggles: its left end and its title both lead to the edit action,
    // which is handed the preview's own ID.
    QTest::newRow("preview's left edit the source")
        << u"週報"_s << u"left"_s << none << QStringList{u"preview-weekly"_s};
    QTest::newRow("preview's title edit the source")
        << u"週報"_s << u"title"_s << none << QStringList{u"preview-weekly"_s};
    QTest::newRow("event card would open details") << u"出張"_s << u"title"_s << none << none;
}

void tst_WeekHeader::clicks()
{
    QFETCH(QString, title);
    QFETCH(QString, where);
    const auto header = makeHeader(sampleData(firstSunday));
    Calls calls;
    header->setActions(recording(calls));
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));

    const WeekHeaderCard *card = findCard(*header, title).second;
    QVERIFY(card);
    // The starting point is the "edge" case, two pixels inside the card's right side; the branches
    // below replace it for the other places.
    QPointF point(card->rect().right() - 2, card->rect().center().y());
    if (where == u"checkbox"_s)
        point = card->taskCard()->checkboxRect().center();
    else if (where == u"left"_s)
        point = QPointF(card->rect().left() + 3, card->rect().center().y());
    else if (where == u"title"_s)
        point = card->taskCard()      ? card->taskCard()->titleRect().center()
                : card->previewCard() ? card->previewCard()->titleRect().center()
                                      : card->eventCard()->labelRect().center();
    // The point must be worked out before the click, as it is read from rectangles in the header's
    // current layout.
    QTest::mouseClick(header.get(), Qt::LeftButton, {}, point.toPoint());
    QTEST(calls.toggled, "toggled");
    QTEST(calls.edited, "edited");
    // Leaves no room for a delete, a move or a quick add next to the expected call.
    QCOMPARE(calls.total(), calls.toggled.size() + calls.edited.size());
}

// The new due day is the day of the column under the pointer: column 4 of the week starting on 4
// May is the 8th. A column of -1 stands for the gutter.
void tst_WeekHeader::taskDropMovesTheDueDayOnTheNextTurn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("moved");

    QTest::newRow("task on another day")
        << u"report"_s << 4 << true << QStringList{u"report → 2025-05-08"_s};
    QTest::newRow("task on its own day still asks")
        << u"report"_s << 1 << true << QStringList{u"report → 2025-05-05"_s};
    // This task has no due day and so no card in any column. The drop must still find it, which
    // takes a search of all the given tasks and not just the cards.
    QTest::newRow("a shown task without a due day")
        << u"someday"_s << 6 << true << QStringList{u"someday → 2025-05-10"_s};
    // Being accepted depends on the place alone. Over a day, a text that matches no task is
    // accepted too, but then no action follows.
    QTest::newRow("an event's payload")
        << u"calendar-event:mine|trip"_s << 3 << true << QStringList();
    QTest::newRow("text naming no task") << u"誰でもない"_s << 3 << true << QStringList();
    QTest::newRow("the gutter refuses") << u"report"_s << -1 << false << QStringList();
}

void tst_WeekHeader::taskDropMovesTheDueDayOnTheNextTurn()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QStringList, moved);
    const auto header = makeHeader(sampleData(firstSunday));
    Calls calls;
    header->setActions(recording(calls));

    // x = 20 lies inside the 65-pixel gutter.
    const QPointF point =
        column < 0 ? QPointF(20, 150) : header->layout().columns().at(column).rect.center();
    // The events carry only a pointer to this object, so it has to live until both have been
    // handled.
    QMimeData mime;
    mime.setText(text);
    // As a real drag does: the drop goes to the widget that took the drag's entry.
    QDragEnterEvent enter(point.toPoint(), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton,
                          {});
    QCoreApplication::sendEvent(header.get(), &enter);
    QDropEvent drop(point, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(header.get(), &drop);
    QTEST(drop.isAccepted(), "accepted");
    // The action must not run inside the drop handler itself; the move may only come once the
    // event loop turns again.
    QCOMPARE(calls.movedDue, QStringList());

    if (!moved.isEmpty())
        QTRY_COMPARE(calls.movedDue, moved);
    // One more turn of the event loop gives an unwanted or second call the chance to show up
    // before the final comparison. Rows that expect no move rely on this turn alone.
    QCoreApplication::processEvents();
    QCOMPARE(calls.movedDue, moved);
    QCOMPARE(calls.total(), moved.size());
}

// An empty list of texts means that no menu may open, and the columns after it then go unread.
void tst_WeekHeader::contextMenus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("assigned");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("deletedTasks");
    QTest::addColumn<QStringList>("deletedEvents");

    QTest::newRow("task") << u"報告書"_s << false << QStringList{u"削除"_s} << true
                          << QStringList{u"report"_s} << QStringList();
    // An assigned task keeps its delete entry, but greyed out. A read-only event instead gets a
    // disabled entry that states why.
    QTest::newRow("assigned task")
        << u"報告書"_s << true << QStringList{u"削除"_s} << false << QStringList() << QStringList();
    QTest::newRow("editable event") << u"出張"_s << false << QStringList{u"削除"_s} << true
                                    << QStringList() << QStringList{u"mine|trip"_s};
    QTest::newRow("read-only event") << u"祝日"_s << false << QStringList{u"読み取り専用"_s}
                                     << false << QStringList() << QStringList();
    QTest::newRow("repeat preview has none")
        << u"週報"_s << false << QStringList() << false << QStringList() << QStringList();
}

void tst_WeekHeader::contextMenus()
{
    QFETCH(QString, title);
    QFETCH(bool, assigned);
    QFETCH(QStringList, texts);
    QFETCH(bool, enabled);
    CalendarGridData data = sampleData(firstSunday);
    data.events.append(
        allDayEvent(u"observance"_s, u"祝日"_s, u"2025-05-06"_s, u"2025-05-07"_s, u"holidays"_s));
    // The first task is the report. This has to happen before makeHeader(), so that the header is
    // built with the flag already set.
    data.tasks.first()->setAssigned(assigned);
    const auto header = makeHeader(data);
    Calls calls;
    header->setActions(recording(calls));
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));

    const WeekHeaderCard *card = findCard(*header, title).second;
    QVERIFY(card);
    const QPoint point = card->rect().center().toPoint();
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, header->mapToGlobal(point));
    QCoreApplication::sendEvent(header.get(), &request);
    // The menu may not block: sendEvent() has to return while it is open, so that it can be found
    // here among the header's children by its object name.
    auto *menu = header->findChild<QMenu *>(u"weekHeaderCardMenu"_s);
    if (texts.isEmpty()) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QStringList shown;
    for (const QAction *action : menu->actions())
        shown.append(action->text());
    QCOMPARE(shown, texts);
    QAction *only = menu->actions().constFirst();
    QCOMPARE(only->isEnabled(), enabled);
    if (enabled)
        only->trigger();
    // Checked for disabled entries as well, where both lists must still be empty.
    QTEST(calls.deletedTasks, "deletedTasks");
    QTEST(calls.deletedEvents, "deletedEvents");
    menu->close();
}

void tst_WeekHeader::dragPayloads_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::optional<QString>>("payload");

    // The payload is the same plain remote ID that the drop tests put into their mime data. An
    // empty optional means the card offers nothing to drag.
    QTest::newRow("task card: its remote ID") << u"買い物"_s << std::optional(u"shopping"_s);
    QTest::newRow("repeat preview: nothing") << u"週報"_s << std::optional<QString>();
    QTest::newRow("editable event: nothing") << u"出張"_s << std::optional<QString>();
    QTest::newRow("read-only event: nothing") << u"祝日"_s << std::optional<QString>();
}

void tst_WeekHeader::dragPayloads()
{
    QFETCH(QString, title);
    CalendarGridData data = sampleData(firstSunday);
    data.events.append(
        allDayEvent(u"observance"_s, u"祝日"_s, u"2025-05-06"_s, u"2025-05-07"_s, u"holidays"_s));
    const auto header = makeHeader(data);
    const WeekHeaderCard *card = findCard(*header, title).second;
    QVERIFY(card);
    QTEST(card->dragPayload(), "payload");
}

// Titles must show as plain text, character for character. The last column tells whether the title
// is too long for a 120-pixel column and has to be cut with an ellipsis.
void tst_WeekHeader::hostileTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("elided");

    QTest::newRow("bold markup") << u"<b>x</b>"_s << false;
    QTest::newRow("image markup") << u"<img src=\"https://example.com/a.png\">"_s << true;
    QTest::newRow("ampersand") << u"&"_s << false;
    QTest::newRow("entity") << u"&amp;"_s << false;
    QTest::newRow("2,000 characters") << QString(2000, QChar(u'長')) << true;
}

void tst_WeekHeader::hostileTitles()
{
    QFETCH(QString, title);
    QFETCH(bool, elided);
    CalendarGridData data;
    data.days = weekFrom(firstSunday);
    data.writableCalendarIDs = {u"mine"_s};
    // One title goes through all three kinds of card at once. Three items stay below the limit of
    // four, so each one gets its card.
    data.tasks = {task(u"hostile"_s, title, u"2025-05-06"_s),
                  preview(u"preview-hostile"_s, title, u"2025-05-06"_s)};
    data.events = {allDayEvent(u"hostile"_s, title, u"2025-05-06"_s, u"2025-05-07"_s)};
    const auto header = makeHeader(data);

    const WeekHeaderLayout::Column &column = header->layout().columns().at(2);
    QCOMPARE(column.cards.size(), 3);
    for (const WeekHeaderCard &card : column.cards) {
        QString shownText;
        QRectF textRect;
        QFont font;
        if (const auto *taskCard = card.taskCard()) {
            QCOMPARE(taskCard->fullTitle(), title);
            // The full title is expected here even in rows where the shown one is cut, so a screen
            // reader loses nothing.
            QCOMPARE(card.accessibleName(), title + u"、5月6日 火曜日、未完了"_s);
            shownText = taskCard->shownTitle();
            textRect = taskCard->titleRect();
            font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
        } else if (const auto *previewCard = card.previewCard()) {
            QCOMPARE(card.accessibleName(),
                     title + u"、5月6日 火曜日、繰り返しプレビュー、Googleには未作成"_s);
            shownText = previewCard->shownTitle();
            textRect = previewCard->titleRect();
            // Previews use a smaller text style than the other two kinds. Measuring with the wrong
            // font would make the width check below meaningless.
            font = DorvikTheme::font(DorvikTheme::TextStyle::caption2);
        } else {
            QVERIFY(card.accessibleName().startsWith(title + u"、"_s));
            shownText = card.eventCard()->shownLabel();
            textRect = card.eventCard()->labelRect();
            font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
        }
        QVERIFY(card.rect().contains(textRect));
        QVERIFY(column.rect.contains(card.rect()));
        // Half a pixel is allowed because text widths are fractional.
        QVERIFY(QFontMetricsF(font).horizontalAdvance(shownText) <= textRect.width() + 0.5);
        if (!elided) {
            // An exact match means markup is neither interpreted nor stripped and an ampersand is
            // neither swallowed nor doubled.
            QCOMPARE(shownText, title);
            continue;
        }
        QVERIFY(shownText.endsWith(u'…'));
        // With the ellipsis taken off, the rest must be the start of the title, so text is cut at
        // the end and not in the middle.
        QVERIFY(title.startsWith(shownText.chopped(1)));
        // For task and event cards the tooltip makes up for a cut title. Previews are left out of
        // this check.
        if (!card.previewCard())
            QCOMPARE(card.toolTip(), std::optional(title));
    }
}

void tst_WeekHeader::todayFollowsTheClock_data()
{
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<int>("todayColumn");

    QTest::newRow("Wednesday morning") << 0 << 3;
    // 10:00 plus 13 hours 59 minutes is 23:59. One minute more, 14 hours in all, is 0:00 on
    // Thursday, and the mark must have moved to column 4.
    QTest::newRow("Wednesday, a minute before midnight") << 13 * 60 + 59 << 3;
    QTest::newRow("Thursday, just after midnight") << 14 * 60 << 4;
    QTest::newRow("Saturday") << 3 * 24 * 60 << 6;
    // Four days on is Sunday, 11 May, outside the shown week. The -1 equals no column index, so
    // every column must be unmarked.
    QTest::newRow("the next week") << 4 * 24 * 60 << -1;
}

void tst_WeekHeader::todayFollowsTheClock()
{
    QFETCH(int, minutesLater);
    QFETCH(int, todayColumn);
    const auto header = makeHeader(sampleData(firstSunday));

    // No event loop turn follows, so moving the clock must be enough for the layout read below to
    // be up to date.
    m_clock->advance(std::chrono::minutes(minutesLater));
    const auto &columns = header->layout().columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const WeekHeaderLayout::Column &column = columns.at(i);
        const bool isToday = i == todayColumn;
        QCOMPARE(column.isToday, isToday);
        QCOMPARE(column.todayCircle.isEmpty(), !isToday);
        QCOMPARE(column.dayLabelColor,
                 isToday ? QColor(Qt::white) : header->palette().color(QPalette::WindowText));
    }
}

// The colours go with the day and not with the column: starting on Monday moves Saturday's blue
// from column 6 to 5 and Sunday's red from column 0 to 6.
void tst_WeekHeader::weekdayColours_data()
{
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QString>("firstName");

    QTest::newRow("Sunday first") << firstSunday
                                  << QStringList{u"red"_s,       u"secondary"_s, u"secondary"_s,
                                                 u"secondary"_s, u"secondary"_s, u"secondary"_s,
                                                 u"blue"_s}
                                  << u"日"_s;
    QTest::newRow("Monday first") << firstSunday.addDays(1)
                                  << QStringList{u"secondary"_s, u"secondary"_s, u"secondary"_s,
                                                 u"secondary"_s, u"secondary"_s, u"blue"_s,
                                                 u"red"_s}
                                  << u"月"_s;
}

void tst_WeekHeader::weekdayColours()
{
    QFETCH(QDate, firstDay);
    QFETCH(QStringList, colours);
    const auto header = makeHeader(sampleData(firstDay));
    const auto &columns = header->layout().columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QColor colour = columns.at(i).weekdayColor;
        if (colours.at(i) == u"secondary"_s) {
            QCOMPARE(colour, DorvikPalette::secondaryText(header->palette()));
            continue;
        }
        // The tint as it shows on the header, made readable there.
        const bool blue = colours.at(i) == u"blue"_s;
        const QColor base = blue ? DorvikPalette::systemBlue() : DorvikPalette::errorRed();
        // Works out the tint with the palette's own function, so the test holds for whatever
        // palette the theme installs. The two strengths have to match those the header uses.
        const QColor expected = DorvikPalette::standingOutAt(
            base, blue ? 0.78f : 0.75f, header->palette(), DorvikPalette::minimumTextContrast);
        // rgb() drops the alpha value, so the next line has to check separately that the colour is
        // opaque.
        QCOMPARE(colour.rgb(), expected.rgb());
        QCOMPARE(colour.alpha(), 255);
        QVERIFY(DorvikPalette::contrast(colour, header->palette().color(QPalette::Window)) >=
                DorvikPalette::minimumTextContrast);
    }
    // Japanese whatever the system's language.
    QTEST(columns.at(0).weekdayName, "firstName");
}

void tst_WeekHeader::accessibleCards()
{
    CalendarGridData data = sampleData(firstSunday);
    data.events.append(
        allDayEvent(u"observance"_s, u"祝日"_s, u"2025-05-06"_s, u"2025-05-07"_s, u"holidays"_s));
    const auto header = makeHeader(data);
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(header.get());
    QVERIFY(face);
    // Children come day by day and from top to bottom within a day, so the whole list can be
    // compared at once.
    QStringList names;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *child = face->child(i);
        QVERIFY(child->isValid());
        // Going from index to child and back must agree, or assistive tools lose their place among
        // the cards.
        QCOMPARE(face->indexOfChild(child), i);
        QVERIFY(!child->rect().isEmpty());
        names.append(child->text(QAccessible::Name));
    }
    // The parentheses around the list are needed: without them the macro would split its arguments
    // at the commas inside the braces. The trip appears twice, once per day, as day 1 and day 2 of
    // 2. The holiday counts 1 of 3 although only its Saturday is in this week, so the length comes
    // from the event and not from the visible days.
    QCOMPARE(
        names,
        (QStringList{u"出張、5月5日 月曜日、終日、1日目/2日"_s, u"報告書、5月5日 月曜日、未完了"_s,
                     u"買い物、5月5日 月曜日、未完了"_s, u"会議資料、5月5日 月曜日、終日"_s,
                     u"出張、5月6日 火曜日、終日、2日目/2日"_s,
                     u"週報、5月6日 火曜日、繰り返しプレビュー、Googleには未作成"_s,
                     u"祝日、5月6日 火曜日、終日、読み取り専用"_s,
                     u"連休、5月10日 土曜日、終日、1日目/3日"_s}));
    // Child 1 is the report. A task is a group because it holds a checkbox that can be reached by
    // itself, while an event is a single button.
    QCOMPARE(face->child(1)->role(), QAccessible::Grouping);
    QCOMPARE(face->child(1)->child(0)->role(), QAccessible::CheckBox);
    QCOMPARE(face->child(0)->role(), QAccessible::Button);

    header->setData(sampleData(nextSunday));
    // The interface obtained earlier must follow the new data. The next week has three cards: the
    // holiday on Sunday and on Monday, and Sunday's task.
    QCOMPARE(face->childCount(), 3);
}

void tst_WeekHeader::actionsMayHandNewDataAtOnce_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("checkbox") << u"報告書"_s << u"toggle report"_s;
    QTest::newRow("repeat preview") << u"週報"_s << u"edit preview-weekly"_s;
    // An empty title selects the click on the day heading and "drop" selects the drag; other
    // titles name a card to click.
    QTest::newRow("heading") << QString() << u"add 2025-05-06"_s;
    QTest::newRow("drop") << u"drop"_s << u"move report 2025-05-06"_s;
}

// The window answers an action by handing the header new records, before the
// action returns; the action's argument must outlive that.
void tst_WeekHeader::actionsMayHandNewDataAtOnce()
{
    QFETCH(QString, title);
    const auto header = makeHeader(sampleData(firstSunday));
    header->show();
    QVERIFY(QTest::qWaitForWindowExposed(header.get()));
    QString heard;
    WeekHeader *shown = header.get();
    // sampleData() makes new records each time, so after this call the header no longer holds the
    // ones it was showing. A task passed to an action then lives only through a pointer kept by
    // whoever made the call.
    const auto replaceData = [shown] { shown->setData(sampleData(nextSunday)); };
    CalendarGridActions actions;
    actions.toggle = [&](const TaskPointer &t) {
        // The data is replaced before the argument is read, here and in the three actions below.
        // The other way round, an argument that dies too early would go unnoticed.
        replaceData();
        heard = u"toggle "_s + t->remoteID();
    };
    actions.edit = [&](const TaskPointer &t) {
        replaceData();
        heard = u"edit "_s + t->remoteID();
    };
    actions.quickAdd = [&](const QDate &day) {
        replaceData();
        heard = u"add "_s + day.toString(Qt::ISODate);
    };
    actions.moveDue = [&](const TaskPointer &t, const QString &key) {
        replaceData();
        heard = u"move "_s + t->remoteID() + u' ' + key;
    };
    header->setActions(actions);

    // This refers to the layout of the old data. It is used only to work out a point before the
    // event is sent, since the action replaces the data.
    const WeekHeaderLayout::Column &tuesday = header->layout().columns().at(2);
    if (title.isEmpty()) {
        QTest::mouseClick(header.get(), Qt::LeftButton, {}, tuesday.headingRect.center().toPoint());
    } else if (title == u"drop"_s) {
        QMimeData mime;
        mime.setText(u"report"_s);
        const QPoint point = tuesday.rect.center().toPoint();
        QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(header.get(), &enter);
        QDropEvent drop(point, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(header.get(), &drop);
        // Only the drop has to wait, because its action comes on a later turn of the event loop.
        // The clicks have already been answered when mouseClick() returns.
        QTRY_VERIFY(!heard.isEmpty());
    } else {
        const WeekHeaderCard *card = findCard(*header, title).second;
        QVERIFY(card);
        // A task reacts only on its checkbox, while a preview can be clicked in the middle.
        const QPointF point =
            card->taskCard() ? card->taskCard()->checkboxRect().center() : card->rect().center();
        QTest::mouseClick(header.get(), Qt::LeftButton, {}, point.toPoint());
    }
    QTEST(heard, "expected");
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_WeekHeader)
#include "tst_WeekHeader.moc"
