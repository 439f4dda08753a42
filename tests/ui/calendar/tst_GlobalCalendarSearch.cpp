/*
 * Drives the calendar search sheet through real widgets and checks what it lists, opens, paints
 * and tells a screen reader. Most tests build a SearchFixture, put records into its SQLite-backed
 * cache, call make() for the view, type a query, and then read the result model or the recorders
 * that the view's callbacks fill. Four tests near the end use a full WeekCalendarView or its
 * navigation state instead of, or around, the sheet. Dates are built and read back in the system
 * time zone, which initTestCase() fixes before the first test. Rows in the list mix headings and
 * results, so row numbers in the checks count headings too.
 */
#include "TabStopRings.h"

#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EmptyContentView.h"
#include "ui/base/PaintedItemList.h"
#include "ui/calendar/GlobalCalendarSearchView.h"
#include "ui/calendar/GlobalSearchResultModel.h"
#include "ui/calendar/WeekCalendarView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

using TaskPointer = std::shared_ptr<TaskRecord>;
using EventPointer = std::shared_ptr<CalendarEventRecord>;

// The result is dereferenced unchecked, so the day and time must resolve in the system zone. Under
// the Tokyo zone set in initTestCase() no clock change skips or repeats an hour on the days used
// here.
QDateTime at(QDate day, QTime time)
{
    return *LocalTimeResolver::resolve(day, time, QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

// Reads the day in the same zone that at() writes it, so dayOf(at(day, time)) gives day back.
// Comparing days this way keeps the checks free of the time of day.
QDate dayOf(const QDateTime &instant)
{
    return LocalTimeResolver::dateIn(instant, QTimeZone::systemTimeZone());
}

const QDate wednesday(2026, 3, 4);

// A cache on a real SQLite file with tasks of two lists and events of two
// calendars, the second of each hidden.
struct SearchFixture
{
    // Member order matters: the context opens a file inside this folder, so the folder must be
    // built first. Destruction runs the other way, so the view goes before the context it refers
    // to, and the folder is removed last.
    QTemporaryDir folder;
    std::unique_ptr<ModelContext> context =
        ModelContext::openFile(folder.filePath(u"search.sqlite"_s));
    // The callbacks set in make() fill these four lists. openedDates and openedItems grow
    // together, so equal positions belong to one opening.
    QList<QDateTime> openedDates;
    QStringList openedItems;
    QList<TaskPointer> editedTasks;
    QList<EventPointer> editedEvents;
    // Null until make() runs. The helpers below that type, read or click go through it unchecked,
    // so make() has to come first.
    std::unique_ptr<GlobalCalendarSearchView> view;

    // The pointer returned is the one handed to the context, so a test can alter the record
    // afterwards. Such a change comes after the save made here and needs a save of its own, as
    // rows() and followsCacheChanges() do. The defaults give an undated task in the list that
    // make() shows.
    TaskPointer addTask(const QString &id, const QString &title,
                        const std::optional<QString> &notes = std::nullopt,
                        const std::optional<QString> &due = std::nullopt,
                        const QString &list = u"list"_s)
    {
        auto task = std::make_shared<TaskRecord>(id, list, title, notes, u"needsAction"_s, due,
                                                 std::nullopt, false, std::nullopt, std::nullopt);
        context->insert(task);
        context->save();
        return task;
    }
    // The key is passed twice to the record, as two of its identifiers. Without a start there is
    // no end either, and the flag given as !start turns true; the day, if there is one, then comes
    // from startKey alone.
    EventPointer addEvent(const QString &key, const QString &title,
                          const std::optional<QDateTime> &start,
                          const std::optional<QString> &startKey = std::nullopt,
                          const QString &calendar = u"cal"_s)
    {
        // A timed event lasts one hour, so a start at 15:30 ends at 16:30.
        const std::optional<QDateTime> end =
            start ? std::optional<QDateTime>(start->addSecs(3600)) : std::nullopt;
        auto event = std::make_shared<CalendarEventRecord>(
            key, calendar, key, title, start, end, startKey, std::nullopt, !start, false,
            std::nullopt, std::nullopt, std::nullopt);
        context->insert(event);
        context->save();
        return event;
    }

    // Records may be added before or after this call; followsCacheChanges() does both. The
    // callbacks capture this, so the fixture must stay where it is in memory while the view lives.
    GlobalCalendarSearchView &make()
    {
        GlobalCalendarSearchView::Actions actions;
        actions.openDate = [this](const QDateTime &date, const QString &itemID) {
            openedDates.append(date);
            openedItems.append(itemID);
        };
        actions.editTask = [this](const TaskPointer &task) { editedTasks.append(task); };
        actions.editEvent = [this](const EventPointer &event) { editedEvents.append(event); };
        view = std::make_unique<GlobalCalendarSearchView>(*context, std::move(actions));
        // The first set names task lists, the second calendars. Records put into the list "hidden"
        // or the calendar "other" fall outside both.
        view->setVisibility({u"list"_s}, {u"cal"_s});
        return *view;
    }
    // setText replaces the whole text, so a second call starts a new query and does not extend the
    // old one. The tests read the rows right after this with no wait, so the view has to search
    // within the call.
    void type(const QString &text)
    {
        // Typed as an input method commits it: QTest types Latin-1 keys only.
        view->findChild<QLineEdit *>(u"searchQueryField"_s)->setText(text);
    }
    // The pages of the stacked widget are told apart by object name: searchStartState,
    // searchNoResults or searchResultList. Renaming a page in the view breaks the checks that
    // compare with these strings.
    QString shownContent() const
    {
        return view->findChild<QStackedWidget *>(u"searchContent"_s)->currentWidget()->objectName();
    }
    // The rows as the list shows them: "title|date" per result, headings alone.
    QStringList rows() const
    {
        const GlobalSearchResultModel *model = view->resultModel();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            // The date text decides the form. A heading has none and comes out as "予定 1件", while
            // an undated result still carries the text 日付なし and comes out as "会議のあと連絡|日付なし".
            const QModelIndex index = model->index(row);
            const QString date = index.data(GlobalSearchResultModel::dateTextRole).toString();
            texts.append(date.isEmpty() ? index.data().toString()
                                        : index.data().toString() + u'|' + date);
        }
        return texts;
    }
    // Gives the row in the model, headings counted but not matched: with one event and one task
    // the task is at row 3, after heading, event and heading. The first equal title wins, and -1
    // means there is none.
    int rowOf(const QString &title) const
    {
        const GlobalSearchResultModel *model = view->resultModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->kind(row) != GlobalSearchResultModel::RowKind::heading &&
                model->index(row).data().toString() == title)
                return row;
        }
        return -1;
    }
    void click(int row)
    {
        QListView *list = view->resultList();
        // visualRect answers in viewport coordinates, which is why the click goes to the viewport
        // and not to the list itself. A row of -1 gives an invalid index and so an empty
        // rectangle, which the check below catches.
        const QRect rect = list->visualRect(view->resultModel()->index(row));
        QVERIFY(rect.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// How many pixels differ between two images of one place by a three-to-one
// contrast, as a focus indicator must.
int changedPixels(const QImage &first, const QImage &second)
{
    // Images of different sizes have no pixel-by-pixel match, so they give -1, a value that no
    // count can take.
    if (first.size() != second.size())
        return -1;
    int count = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            // Small shifts of shade stay under the ratio of 3 and are not counted, so the number
            // reflects marks a person could see.
            if (TabStopRings::contrast(first.pixelColor(x, y), second.pixelColor(x, y)) >= 3)
                ++count;
        }
    }
    return count;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data fills the table for the slot named before that suffix, which then runs once per row
// with QFETCH reading the columns by name and type.
class GlobalCalendarSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the zone before any test turns a day into an instant, so the expected days and
        // weekdays hold on any machine. 4 March at 09:00 in Tokyo, for example, is 00:00 UTC of
        // the same day.
        qputenv("TZ", "Asia/Tokyo");
        // Makes the C library read TZ again; without it an earlier reading of the zone could stay
        // in use.
        tzset();
        DorvikTheme::installApplicationLook();
    }

    // What the sheet finds for a query over a fixed cache, row by row.
    void rows_data()
    {
        QTest::addColumn<QString>("query");
        // The number picks the segment to click: 0 leaves the sheet as it opens, 1 clicks events,
        // 2 clicks tasks.
        QTest::addColumn<int>("scope");
        // An empty list stands for two different outcomes. rows() tells them apart by the query:
        // blank means the start state, anything else the no-results view.
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("spaces only show the start state") << u"   "_s << 0 << QStringList{};
        QTest::newRow("capitals match small letters")
            << u"REVIEW"_s << 0
            << QStringList{u"予定 1件"_s, u"design review 会議|2026年3月5日(木)"_s};
        // Of the two visible events containing 会議, just "design review 会議" has a space before it.
        // "会議室の予約" begins with the word and drops out, so the query must reach the search
        // untrimmed.
        QTest::newRow("a leading space counts")
            << u" 会議"_s << 0
            << QStringList{u"予定 1件"_s, u"design review 会議|2026年3月5日(木)"_s};
        // Task t3 has an empty title and is found through its notes, 前回の議事録を確認. The row shows a
        // placeholder in place of the title.
        QTest::newRow("notes-only match reads untitled")
            << u"議事録"_s << 0 << QStringList{u"タスク 1件"_s, u"（無題）|2026年3月2日(月)"_s};
        // The order differs from the order of insertion on both sides: the event of 10 March was
        // added before the one of 5 March, and the undated task before the dated one. A list in
        // insertion order would fail here.
        QTest::newRow("events before tasks, tasks by due day, undated last")
            << u"会議"_s << 0 << QStringList{u"予定 2件"_s,
                                             u"design review 会議|2026年3月5日(木)"_s,
                                             u"会議室の予約|2026年3月10日(火)"_s,
                                             u"タスク 2件"_s,
                                             u"会議資料を準備|2026年3月1日(日)"_s,
                                             u"会議のあと連絡|日付なし"_s};
        QTest::newRow("events scope lists no task")
            << u"会議"_s << 1
            << QStringList{u"予定 2件"_s, u"design review 会議|2026年3月5日(木)"_s,
                           u"会議室の予約|2026年3月10日(火)"_s};
        QTest::newRow("tasks scope lists no event")
            << u"会議"_s << 2
            << QStringList{u"タスク 2件"_s, u"会議資料を準備|2026年3月1日(日)"_s,
                           u"会議のあと連絡|日付なし"_s};
        // The word stands in the notes of event e4 alone. Tasks do match by notes, so this row
        // pins the difference between the two kinds.
        QTest::newRow("event notes are not searched") << u"秘密"_s << 0 << QStringList{};
        // Six records, t5 to t7 and e5 to e7, have titles beginning with this text, and each is
        // kept out for its own reason. If one slipped through, its title in the failure output
        // would tell which rule broke.
        QTest::newRow("deleted, deleting or hidden never") << u"消えた"_s << 0 << QStringList{};
        // Event e3 matches by title and task t4 by its notes, "<b> in notes". Tags and the &amp;
        // must come out as typed, neither rendered nor decoded.
        QTest::newRow("hostile text verbatim")
            << u"<b>"_s << 0
            << QStringList{u"予定 1件"_s, u"<b>太字</b> & Co|2026年3月5日(木)"_s, u"タスク 1件"_s,
                           u"<script>alert(1)</script> &amp;|日付なし"_s};
    }
    void rows()
    {
        QFETCH(QString, query);
        QFETCH(int, scope);
        QFETCH(QStringList, expected);

        SearchFixture f;
        f.addTask(u"t1"_s, u"会議のあと連絡"_s);
        f.addTask(u"t2"_s, u"会議資料を準備"_s, std::nullopt, u"2026-03-01"_s);
        f.addTask(u"t3"_s, QString(), u"前回の議事録を確認"_s, u"2026-03-02"_s);
        f.addTask(u"t4"_s, u"<script>alert(1)</script> &amp;"_s, u"<b> in notes"_s);
        f.addEvent(u"e1"_s, u"会議室の予約"_s, at(QDate(2026, 3, 10), QTime(9, 0)));
        f.addEvent(u"e2"_s, u"design review 会議"_s, at(QDate(2026, 3, 5), QTime(14, 0)));
        f.addEvent(u"e3"_s, u"<b>太字</b> & Co"_s, at(QDate(2026, 3, 5), QTime(8, 0)));
        auto secret = f.addEvent(u"e4"_s, u"ランチ"_s, at(QDate(2026, 3, 6), QTime(12, 0)));
        // addEvent() takes no notes, so they are set after the insert and reach the file with the
        // save further down.
        secret->setNotes(u"秘密のメモ"_s);
        // Never listed: deleted, waiting for a deletion, in a hidden list or calendar.
        f.addTask(u"t5"_s, u"消えたタスク"_s)->setDeleted(true);
        f.addTask(u"t6"_s, u"消えたメモ"_s)->setLocalDeletedAt(at(wednesday, QTime(9, 0)));
        f.addTask(u"t7"_s, u"消えたリスト"_s, std::nullopt, std::nullopt, u"hidden"_s);
        f.addEvent(u"e5"_s, u"消えた予定"_s, at(wednesday, QTime(9, 0)))->setDeleted(true);
        f.addEvent(u"e6"_s, u"消えた下書き"_s, at(wednesday, QTime(9, 0)))
            ->setLocalDeletedAt(at(wednesday, QTime(9, 0)));
        f.addEvent(u"e7"_s, u"消えたカレンダー"_s, at(wednesday, QTime(9, 0)), std::nullopt,
                   u"other"_s);
        // Stores the notes and deletion marks set after each record's own save. The view is built
        // after this, so the test covers what a new sheet finds, not how it follows changes.
        f.context->save();

        GlobalCalendarSearchView &view = f.make();
        // The scope is chosen before the query is typed, so a later search must respect it.
        // eventScopeWithOnlyTasksShowsNoResults() takes the other order and switches the scope
        // under an existing query.
        if (scope != 0)
            QTest::mouseClick(view.findChild<QToolButton *>(scope == 1 ? u"searchScopeEvents"_s
                                                                       : u"searchScopeTasks"_s),
                              Qt::LeftButton);
        f.type(query);
        // The view reports the query with its spaces, even where a blank one leads to the start
        // state.
        QCOMPARE(view.query(), query);
        QCOMPARE(f.rows(), expected);
        // This has to be asked first: a blank query also expects no rows and would otherwise be
        // taken for a search without a match.
        if (query.trimmed().isEmpty()) {
            QCOMPARE(f.shownContent(), u"searchStartState"_s);
        } else if (expected.isEmpty()) {
            // The message repeats the query, so a user sees what was searched for.
            QCOMPARE(f.shownContent(), u"searchNoResults"_s);
            QVERIFY(
                view.findChild<EmptyContentView *>(u"searchNoResults"_s)->title().contains(query));
        } else {
            QCOMPARE(f.shownContent(), u"searchResultList"_s);
        }
    }

    // With the scope 予定, matching tasks alone give the no-results view.
    void eventScopeWithOnlyTasksShowsNoResults()
    {
        SearchFixture f;
        f.addTask(u"t1"_s, u"買い物"_s);
        GlobalCalendarSearchView &view = f.make();
        f.type(u"買い物"_s);
        // Shows that the task is found under the opening scope, so the empty outcome below is due
        // to the scope and not to the query.
        QCOMPARE(f.shownContent(), u"searchResultList"_s);
        QTest::mouseClick(view.findChild<QToolButton *>(u"searchScopeEvents"_s), Qt::LeftButton);
        QCOMPARE(view.scope(), GlobalSearchScope::events);
        QCOMPARE(f.shownContent(), u"searchNoResults"_s);
    }

    // 152 matching events: the first 100 by start, the heading 予定 100件以上; an
    // all-day event without a start sorts at the start of its day, an event
    // without any date last.
    void eventsAreCappedInStartOrder()
    {
        SearchFixture f;
        // Inserted from the latest to the earliest, so the order of insertion cannot pass for the
        // order by start. Number 0 falls on 1 January and number 149 on 30 May.
        for (int i = 149; i >= 0; --i)
            f.addEvent(u"e%1"_s.arg(i), u"定例 %1"_s.arg(i),
                       at(QDate(2026, 1, 1).addDays(i), QTime(10, 0)));
        // The key places it at the start of 3 January, ahead of 定例 2, which begins at 10:00 that
        // day.
        f.addEvent(u"allday"_s, u"定例 終日"_s, std::nullopt, u"2026-01-03"_s);
        // The key cannot be read as a date, so the event has no place in time and sorts behind the
        // 151 others.
        f.addEvent(u"nodate"_s, u"定例 未定"_s, std::nullopt, u"不明"_s);
        GlobalCalendarSearchView &view = f.make();
        f.type(u"定例"_s);
        const QStringList rows = f.rows();
        // The count in the heading is the number listed, with 以上 marking that more matched.
        QCOMPARE(rows.first(), u"予定 100件以上"_s);
        QCOMPARE(view.results().events.size(), 100);
        QCOMPARE(rows.mid(1, 4),
                 (QStringList{u"定例 0|2026年1月1日(木)"_s, u"定例 1|2026年1月2日(金)"_s,
                              u"定例 終日|2026年1月3日(土)"_s, u"定例 2|2026年1月3日(土)"_s}));
        // The all-day event takes one of the 100 places, leaving 99 for the numbered ones, 0 to
        // 98. Number 98 falls 98 days after 1 January: 90 days reach 1 April, and 8 more reach 9
        // April.
        QCOMPARE(rows.last(), u"定例 98|2026年4月9日(木)"_s);

        // The undated event was cut off above but is found by a narrower query, so the limit
        // applies to the matches of a query and not to the records searched.
        f.type(u"未定"_s);
        QCOMPARE(f.rows(), (QStringList{u"予定 1件"_s, u"定例 未定|日付なし"_s}));
    }

    // The heading says when matches were left out of the list.
    void tasksAreCappedAtOneHundred_data()
    {
        QTest::addColumn<int>("matching");
        QTest::addColumn<QString>("heading");
        // The two rows sit on either side of the limit. A list that is exactly full has left
        // nothing out, so its heading must not say 以上; one match more lists the same number but
        // changes the heading.
        QTest::newRow("exactly one hundred") << 100 << u"タスク 100件"_s;
        QTest::newRow("one more") << 101 << u"タスク 100件以上"_s;
    }

    void tasksAreCappedAtOneHundred()
    {
        QFETCH(int, matching);
        QFETCH(QString, heading);
        SearchFixture f;
        for (int i = 0; i < matching; ++i)
            f.addTask(u"t%1"_s.arg(i), u"買い物 %1"_s.arg(i));
        GlobalCalendarSearchView &view = f.make();
        f.type(u"買い物"_s);
        // Holds for both rows of the table: 100 matches fit exactly, and of 101 one is dropped.
        QCOMPARE(view.results().tasks.size(), 100);
        QCOMPARE(f.rows().first(), heading);
    }

    // Choosing: a dated row opens its day, an undated task its editor, an
    // undated event nothing; "編集" always opens the editor.
    void choosing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("viaEditItem");
        // An invalid date or an empty string in these columns means that the matching callback
        // must not run at all.
        QTest::addColumn<QDate>("openedDay");
        QTest::addColumn<QString>("openedItem");
        QTest::addColumn<QString>("editedTask");
        QTest::addColumn<QString>("editedEvent");

        // The item name is built from the kind and the key. For a task the list stands in between,
        // as in task:list:t1 below.
        QTest::newRow("dated event jumps")
            << u"会議 A"_s << false << QDate(2026, 4, 2) << u"event:e1"_s << QString() << QString();
        // This event's key is "2026-04", a month without a day, so there is no date to jump to.
        QTest::newRow("undated event does nothing")
            << u"会議 未定"_s << false << QDate() << QString() << QString() << QString();
        QTest::newRow("dated task jumps") << u"会議 準備"_s << false << QDate(2026, 5, 1)
                                          << u"task:list:t1"_s << QString() << QString();
        QTest::newRow("undated task edits")
            << u"会議 連絡"_s << false << QDate() << QString() << u"t2"_s << QString();
        // The same event that jumps when clicked goes to its editor here, and no date may be
        // opened along with it.
        QTest::newRow("event's edit item")
            << u"会議 A"_s << true << QDate() << QString() << QString() << u"e1"_s;
        QTest::newRow("task's edit item")
            << u"会議 準備"_s << true << QDate() << QString() << u"t1"_s << QString();
    }
    void choosing()
    {
        QFETCH(QString, title);
        QFETCH(bool, viaEditItem);
        QFETCH(QDate, openedDay);
        QFETCH(QString, openedItem);
        QFETCH(QString, editedTask);
        QFETCH(QString, editedEvent);

        SearchFixture f;
        f.addEvent(u"e1"_s, u"会議 A"_s, at(QDate(2026, 4, 2), QTime(15, 30)));
        f.addEvent(u"e2"_s, u"会議 未定"_s, std::nullopt, u"2026-04"_s);
        f.addTask(u"t1"_s, u"会議 準備"_s, std::nullopt, u"2026-05-01"_s);
        f.addTask(u"t2"_s, u"会議 連絡"_s);
        GlobalCalendarSearchView &view = f.make();
        // The click needs laid-out rows, so the view gets a size that holds them and is shown
        // before the row is looked up.
        view.resize(620, 560);
        view.show();
        f.type(u"会議"_s);
        const int row = f.rowOf(title);
        QVERIFY(row >= 0);
        if (viaEditItem)
            view.edit(row);
        else
            f.click(row);

        // The sizes are compared in every case, so a callback that runs twice or in the wrong
        // place fails as well as one that does not run.
        QCOMPARE(f.openedDates.size(), openedDay.isValid() ? 1 : 0);
        if (openedDay.isValid()) {
            QCOMPARE(dayOf(f.openedDates.first()), openedDay);
            // Named as the grids name their items, for the keys to land on it.
            QCOMPARE(f.openedItems.first(), openedItem);
        }
        QCOMPARE(f.editedTasks.size(), editedTask.isEmpty() ? 0 : 1);
        if (!editedTask.isEmpty())
            QCOMPARE(f.editedTasks.first()->remoteID(), editedTask);
        QCOMPARE(f.editedEvents.size(), editedEvent.isEmpty() ? 0 : 1);
        if (!editedEvent.isEmpty())
            QCOMPARE(f.editedEvents.first()->remoteKey(), editedEvent);
    }

    // The keys start in the field; Down from it enters the results on the
    // first one, past its heading; Down walks them and Return opens the
    // chosen one.
    void resultsByKeyboard()
    {
        SearchFixture f;
        f.addEvent(u"e1"_s, u"会議 A"_s, at(QDate(2026, 4, 2), QTime(15, 30)));
        f.addTask(u"t1"_s, u"会議 準備"_s, std::nullopt, u"2026-05-01"_s);
        GlobalCalendarSearchView &view = f.make();
        view.resize(620, 560);
        view.show();
        // Keyboard focus follows the active window, so the test waits for activation and then for
        // the focus to arrive in the field. Checking at once could run ahead of the window system.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *field = view.findChild<QLineEdit *>(u"searchQueryField"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        f.type(u"会議"_s);
        // The rows are heading, 会議 A, heading, 会議 準備. Row 0 is a heading, so entering the list has
        // to land on row 1.
        QTest::keyClick(field, Qt::Key_Down);
        QListView *list = view.resultList();
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), f.rowOf(u"会議 A"_s));
        // The second heading is stepped over, as menuKeyOpensTheCurrentRowsMenu() shows with one
        // event more: there two presses go from 会議 A past 会議 B to the task. Here the first press
        // reaches the last row and the second leaves it there.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), f.rowOf(u"会議 準備"_s));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.openedDates.size(), 1);
        QCOMPARE(dayOf(f.openedDates.first()), QDate(2026, 5, 1));
    }

    // A reader meets each section's heading as a heading, never as a result
    // it could choose; a result reads its title and date and opens its day.
    // The close button says what it closes.
    void resultsReadAsHeadingsAndResults()
    {
        SearchFixture f;
        f.addEvent(u"e1"_s, u"会議 A"_s, at(QDate(2026, 4, 2), QTime(15, 30)));
        f.addTask(u"t1"_s, u"会議 準備"_s, std::nullopt, u"2026-05-01"_s);
        GlobalCalendarSearchView &view = f.make();
        view.resize(620, 560);
        view.show();
        f.type(u"会議"_s);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view.resultList());
        QVERIFY(list);
        QStringList read;
        for (int index = 0; index < list->childCount(); ++index) {
            QAccessibleInterface *row = list->child(index);
            const bool heading = row->role() == QAccessible::Heading;
            QVERIFY(heading || row->role() == QAccessible::ListItem);
            // A heading must offer no action and a result at least one; otherwise a screen reader
            // would present a heading as something to press.
            QCOMPARE(
                bool(row->actionInterface() && !row->actionInterface()->actionNames().isEmpty()),
                !heading);
            // The "# " mark puts the role into the text, so a single comparison covers roles,
            // names and order.
            read.append((heading ? u"# "_s : u""_s) + row->text(QAccessible::Name));
        }
        QCOMPARE(read,
                 (QStringList{u"# 予定 1件"_s, u"会議 A"_s, u"# タスク 1件"_s, u"会議 準備"_s}));
        // Child 3 is the task, since headings hold positions 0 and 2 and the event position 1.
        QAccessibleInterface *task = list->child(3);
        QVERIFY(task->text(QAccessible::Description).contains(u"2026"_s));
        // Pressing through accessibility has to take the same path as a click and reach the
        // openDate callback.
        task->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.openedDates.size(), 1);
        QCOMPARE(dayOf(f.openedDates.first()), QDate(2026, 5, 1));
        auto *close = view.findChild<QToolButton *>(u"searchCloseButton"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name),
                 u"検索を閉じる"_s);
    }

    // The row the keys are on wears the keyboard's ring, in light and dark,
    // and it is the only ring: none round the list, none on a row clicked.
    void currentRowWearsTheRing_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void currentRowWearsTheRing()
    {
        QFETCH(bool, dark);
        // Puts the colour scheme back however the test ends, including an early return from a
        // failed check. Being declared before the fixture, it runs after the view is gone.
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        SearchFixture f;
        f.addEvent(u"e1"_s, u"会議 A"_s, at(QDate(2026, 4, 2), QTime(15, 30)));
        f.addEvent(u"e2"_s, u"会議 B"_s, at(QDate(2026, 4, 3), QTime(15, 30)));
        f.addTask(u"t1"_s, u"会議 準備"_s, std::nullopt, u"2026-05-01"_s);
        GlobalCalendarSearchView &view = f.make();
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *field = view.findChild<QLineEdit *>(u"searchQueryField"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        f.type(u"会議"_s);
        QListView *list = view.resultList();
        // Pending repaints are handled first, or the picture could show the state before the last
        // key. The picture is taken from the view and cut to the list's place, and RGB32 drops
        // alpha so that plain colours are compared.
        const auto grabList = [&] {
            QCoreApplication::processEvents();
            return view.grab(QRect(list->mapTo(&view, QPoint(0, 0)), list->size()))
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Turns a row's place in the viewport into a place in the picture: add the viewport's
        // offset in the list, then scale to device pixels. With a scale of 2 and an offset of (1,
        // 1), a row at (0, 30) starts at (2, 62).
        const auto rowIn = [&](const QImage &image, int row) {
            const qreal scale = image.devicePixelRatio();
            const QRect rect = list->visualRect(view.resultModel()->index(row));
            return image.copy(
                QRect((rect.topLeft() + list->viewport()->pos()) * scale, rect.size() * scale));
        };

        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), list);
        const int current = list->currentIndex().row();
        const QImage withKeys = grabList();
        // Takes the focus out of the list while the current row stays the same. What differs
        // between the two pictures is then what the focus alone paints.
        QTest::keyClick(list, Qt::Key_Backtab);
        QVERIFY(!list->hasFocus());
        const QImage without = grabList();
        // Counted inside the current row only. The count over the whole list further down may
        // exceed it by no more than 8 pixels, so a frame round the list or a second ring would
        // fail.
        const int ring = changedPixels(rowIn(withKeys, current), rowIn(without, current));
        const int rowWidth = list->visualRect(list->currentIndex()).width();
        // At least as many pixels as the row is wide must change: a line along one long side would
        // be enough, a mark in a corner would not.
        QVERIFY2(ring >= rowWidth, qPrintable(u"%1 of %2"_s.arg(ring).arg(rowWidth)));
        // Nothing else of the list changed: the ring is the only one.
        QVERIFY2(changedPixels(withKeys, without) <= ring + 8,
                 qPrintable(u"%1 vs %2"_s.arg(changedPixels(withKeys, without)).arg(ring)));

        // A click acts on the row without taking the focus from where the
        // user was, and shows no ring.
        QWidget *focusBeforeClick = QApplication::focusWidget();
        // Without a focused widget the comparison after the click would prove nothing.
        QVERIFY(focusBeforeClick);
        const int clicked = f.rowOf(u"会議 準備"_s);
        f.click(clicked);
        QCOMPARE(QApplication::focusWidget(), focusBeforeClick);
        QCOMPARE(list->currentIndex().row(), clicked);
        const QImage clickedImage = grabList();
        // Moves the focus to a place outside the list and takes the row again. If the click had
        // drawn a ring, it would vanish now and the count would not be 0.
        view.findChild<QToolButton *>(u"searchScopeAll"_s)->setFocus(Qt::OtherFocusReason);
        QVERIFY(!list->hasFocus());
        QCOMPARE(changedPixels(rowIn(clickedImage, clicked), rowIn(grabList(), clicked)), 0);
    }

    // The menu key, or Shift+F10, opens the menu of the row the keys are
    // on, and its "編集" opens that row's editor.
    void menuKeyOpensTheCurrentRowsMenu_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::newRow("menu key") << QKeyCombination(Qt::Key_Menu);
        // Combining a modifier with a key gives a QKeyCombination, the type of the column, which
        // the test splits again into key and modifiers for keyClick.
        QTest::newRow("Shift+F10") << (Qt::SHIFT | Qt::Key_F10);
    }
    void menuKeyOpensTheCurrentRowsMenu()
    {
        QFETCH(QKeyCombination, keys);
        SearchFixture f;
        f.addEvent(u"e1"_s, u"会議 A"_s, at(QDate(2026, 4, 2), QTime(15, 30)));
        f.addEvent(u"e2"_s, u"会議 B"_s, at(QDate(2026, 4, 3), QTime(15, 30)));
        f.addTask(u"t1"_s, u"会議 準備"_s, std::nullopt, u"2026-05-01"_s);
        GlobalCalendarSearchView &view = f.make();
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *field = view.findChild<QLineEdit *>(u"searchQueryField"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        f.type(u"会議"_s);
        QTest::keyClick(field, Qt::Key_Down);
        QListView *list = view.resultList();
        // From 会議 A the first press goes to 会議 B and the second passes the heading to the task.
        // Ending on a task makes the check of the editor below tell this row from the two events.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), f.rowOf(u"会議 準備"_s));

        // The key click has to return with the menu still open, so the menu must not run a
        // blocking loop of its own; the keys below would otherwise never be sent.
        QTest::keyClick(list, keys.key(), keys.keyboardModifiers());
        QTRY_VERIFY(QApplication::activePopupWidget());
        QWidget *menu = QApplication::activePopupWidget();
        QCOMPARE(menu->objectName(), u"searchRowMenu"_s);
        // One press of Down and then Return must land on 編集, so an enabled item placed ahead of it
        // in the menu would break this test.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(f.editedTasks.size(), 1);
        QCOMPARE(f.editedTasks.first()->remoteID(), u"t1"_s);
        // Neither event's editor may open: the menu belongs to the current row, not to the first
        // one.
        QVERIFY(f.editedEvents.isEmpty());
    }

    // A change of the cache while the sheet is open shows at once.
    void followsCacheChanges()
    {
        SearchFixture f;
        auto task = f.addTask(u"t1"_s, u"歯医者の予約"_s);
        f.make();
        f.type(u"歯医者"_s);
        QCOMPARE(f.rows(), (QStringList{u"タスク 1件"_s, u"歯医者の予約|日付なし"_s}));
        // The view already exists, and no events are processed between the save in addEvent() and
        // the comparison. The view therefore has to refresh during the save itself.
        f.addEvent(u"e1"_s, u"歯医者"_s, at(wednesday, QTime(16, 0)));
        QCOMPARE(f.rows(), (QStringList{u"予定 1件"_s, u"歯医者|2026年3月4日(水)"_s,
                                        u"タスク 1件"_s, u"歯医者の予約|日付なし"_s}));
        // Changes the very record that the cache holds; the save after it is what the test expects
        // the view to react to.
        task->setDeleted(true);
        f.context->save();
        QCOMPARE(f.rows(), (QStringList{u"予定 1件"_s, u"歯医者|2026年3月4日(水)"_s}));
        // Hides the calendar of the one result left, so a change of visibility must search again
        // under the same query.
        f.view->setVisibility({u"list"_s}, {});
        QCOMPARE(f.shownContent(), u"searchNoResults"_s);
    }

    // The screen: Ctrl+F opens the sheet afresh; a chosen date moves the
    // screen there and closes it; an undated task goes to the editor.
    void screenOpensSearchAndJumps()
    {
        QTemporaryDir folder;
        // Today is fixed at 4 March, so the event on 17 June lies in another week and month and
        // the jump can be seen in the navigation state.
        ManualClock clock{at(wednesday, QTime(10, 0))};
        Settings settings{folder.filePath(u"settings.ini"_s)};
        auto context = ModelContext::openFile(folder.filePath(u"s.sqlite"_s));
        SessionMonitor session;
        auto event = std::make_shared<CalendarEventRecord>(
            u"e1"_s, u"cal"_s, u"e1"_s, u"健康診断"_s, at(QDate(2026, 6, 17), QTime(9, 0)),
            at(QDate(2026, 6, 17), QTime(10, 0)), std::nullopt, std::nullopt, false, false,
            std::nullopt, std::nullopt, std::nullopt);
        context->insert(event);
        auto task = std::make_shared<TaskRecord>(u"t1"_s, u"list"_s, u"健康診断の予約"_s,
                                                 std::nullopt, u"needsAction"_s, std::nullopt,
                                                 std::nullopt, false, std::nullopt, std::nullopt);
        context->insert(task);
        context->save();

        // Declared before the screen because the edit callback keeps a reference to it.
        QList<TaskPointer> edited;
        WeekCalendarInputs inputs;
        inputs.visibleCalendarIDs = {u"cal"_s};
        inputs.visibleTaskListIDs = {u"list"_s};
        inputs.edit = [&edited](const TaskPointer &t) { edited.append(t); };
        // Built after the context, settings, clock and session it refers to, and so destroyed
        // before them.
        WeekCalendarView screen(*context, nullptr, settings, clock, session);
        screen.setInputs(inputs);
        screen.resize(1100, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A key shortcut bound to a window works while that window is active, so the screen is
        // made active before Ctrl+F is sent.
        screen.activateWindow();
        QApplication::setActiveWindow(&screen);

        QVERIFY(!screen.showsGlobalSearch());
        QTest::keyClick(&screen, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(screen.showsGlobalSearch());
        GlobalCalendarSearchView *search = screen.globalSearch();
        QVERIFY(search->isVisible());
        QCOMPARE(search->windowModality(), Qt::WindowModal);
        auto *field = search->findChild<QLineEdit *>(u"searchQueryField"_s);
        field->setText(u"健康"_s);
        QCOMPARE(search->results().events.size(), 1);
        // The query matches both records, giving heading, event, heading, task. Row 1 is the
        // event, which has a date and so moves the screen and closes the sheet.
        search->choose(1);
        QVERIFY(!screen.showsGlobalSearch());
        QCOMPARE(dayOf(screen.navigation().selectedDate), QDate(2026, 6, 17));
        QCOMPARE(dayOf(screen.navigation().monthDate), QDate(2026, 6, 17));
        // After a jump the screen stays on the chosen day and no longer moves along with today.
        QVERIFY(!screen.navigation().dayTracking.followsToday);

        // Reopened: empty query, scope すべて; the undated task opens its editor.
        QTest::mouseClick(screen.findChild<QToolButton *>(u"searchButton"_s), Qt::LeftButton);
        // The sheet was closed by the choice, so the earlier pointer is not used again; the screen
        // is asked anew and the answer checked for null.
        search = screen.globalSearch();
        QVERIFY(search);
        QCOMPARE(search->query(), QString());
        QCOMPARE(search->scope(), GlobalSearchScope::all);
        // 予約 occurs in the task's title but not in the event's. Row 1 is therefore the task this
        // time, below the one heading.
        search->findChild<QLineEdit *>(u"searchQueryField"_s)->setText(u"予約"_s);
        search->choose(1);
        QCOMPARE(edited.size(), 1);
        // Compares the shared pointers, so the editor must receive the cached record itself and
        // not a copy with equal fields.
        QCOMPARE(edited.first(), task);
        QVERIFY(!screen.showsGlobalSearch());
    }

    // Grabs the sheet to PNG files under the build folder ("screenshots") for
    // a person to look at: start, results with long titles, no results, in
    // light and dark.
    void looks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("content");
        // Three queries in two colour schemes make six rows. The scheme is part of the row name
        // because looks() builds the file name from it.
        for (const bool dark : {false, true}) {
            const QString scheme = dark ? u"dark"_s : u"light"_s;
            QTest::addRow("start %s", qPrintable(scheme))
                << QString() << dark << u"searchStartState"_s;
            QTest::addRow("results %s", qPrintable(scheme))
                << u"会議"_s << dark << u"searchResultList"_s;
            QTest::addRow("none %s", qPrintable(scheme))
                << u"存在しない予定"_s << dark << u"searchNoResults"_s;
        }
    }
    void looks()
    {
        QFETCH(QString, query);
        QFETCH(bool, dark);
        QFETCH(QString, content);
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        // The records are the same for each row of the table and the query alone decides which
        // page appears. They cover a long title, markup in a title, an all-day event and a task
        // without a title.
        SearchFixture f;
        f.addEvent(u"e1"_s,
                   u"四半期の事業計画レビュー会議（営業部・開発部・経営企画部の合同、"
                   u"資料は前日までに共有フォルダへ）"_s,
                   at(QDate(2026, 3, 9), QTime(10, 0)));
        f.addEvent(u"e2"_s, u"<b>会議</b> & 懇親会"_s, std::nullopt, u"2026-03-20"_s);
        f.addTask(u"t1"_s, u"会議資料を準備"_s, std::nullopt, u"2026-03-06"_s);
        f.addTask(u"t2"_s, QString(), u"会議のメモ"_s);
        GlobalCalendarSearchView &view = f.make();
        view.show();
        f.type(query);
        QCOMPARE(f.shownContent(), content);
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        // mkpath also succeeds when the folder is already there, so later runs write over the
        // earlier pictures.
        QVERIFY(QDir().mkpath(folder));
        // The row name becomes part of the file name with its spaces replaced: "results dark"
        // gives search-results-dark.png, and the picture with the keys on a result gives
        // search-results-dark-keys.png.
        const QString name =
            u"search-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(view.grab().save(folder + u'/' + name + u".png"_s));
        if (content == u"searchResultList") {
            // And with the keys on the first result.
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
            QTest::keyClick(view.findChild<QLineEdit *>(u"searchQueryField"_s), Qt::Key_Down);
            QVERIFY(view.resultList()->hasFocus());
            QVERIFY(view.grab().save(folder + u'/' + name + u"-keys.png"_s));
        }
        DorvikTheme::applyColorScheme(std::nullopt);
    }

    // The chosen scope stands out from the others in light and dark: a
    // raised plate and the accent, following a click.
    void chosenScopeShows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void chosenScopeShows()
    {
        QFETCH(bool, dark);
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        SearchFixture f;
        GlobalCalendarSearchView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Read after the scheme is applied, so the accent compared with is the one of the scheme
        // under test.
        const QColor accent = view.palette().color(QPalette::Highlight);
        // Paints one segment and measures two things: how many pixels have the accent's colour,
        // and how light the background is at a point near the left edge, half way down.
        const auto look = [&](const QString &name) {
            auto *segment = view.findChild<QToolButton *>(name);
            QCoreApplication::processEvents();
            const QImage image =
                view.grab(QRect(segment->mapTo(&view, QPoint(0, 0)), segment->size())).toImage();
            int accentInk = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Keeps pixels whose hue is within 11 degrees of the accent and whose
                    // saturation exceeds 120 of 255. An accent with hue 210 takes in 199 to 221;
                    // greys and the pale edges of smoothed text fall out by saturation.
                    if (std::abs(pixel.hslHue() - accent.hslHue()) < 12 &&
                        pixel.hslSaturation() > 120)
                        ++accentInk;
                }
            }
            // Between the text and the rounded corners.
            const int plate = image.pixelColor(10, image.height() / 2).lightness();
            return std::pair{accentInk, plate};
        };
        // Both segments are measured in the same state of the view, so the difference comes from
        // being chosen and not from a change between two moments.
        const auto check = [&](const QString &chosen, const QString &other) {
            const auto [chosenInk, chosenPlate] = look(chosen);
            const auto [otherInk, otherPlate] = look(other);
            QVERIFY2(chosenInk > 20, qPrintable(QString::number(chosenInk)));
            // One accent pixel in the other segment is enough to fail, so the mark cannot remain
            // on a segment that was left.
            QCOMPARE(otherInk, 0);

            // The lightness runs from 0 to 255 and must differ by 12 or more: 255 against 243
            // passes, 255 against 244 does not. Which of the two is lighter is left open, as it
            // may differ between schemes.
            QVERIFY2(std::abs(chosenPlate - otherPlate) >= 12,
                     qPrintable(u"%1 vs %2"_s.arg(chosenPlate).arg(otherPlate)));
        };
        check(u"searchScopeAll"_s, u"searchScopeTasks"_s);
        QTest::mouseClick(view.findChild<QToolButton *>(u"searchScopeTasks"_s), Qt::LeftButton);
        // Ties the number to the segment: the value 2 must remain the tasks scope, as the scope
        // column of rows_data() also assumes.
        QVERIFY(view.scope() == GlobalSearchScope(2));
        // The same check with the names exchanged, so both the accent and the plate must have
        // moved with the click.
        check(u"searchScopeTasks"_s, u"searchScopeAll"_s);
    }

    // The scope is one Tab stop, on the chosen segment, with its ring;
    // Left and Right choose the segment beside it and take the keys along.
    void scopesByKeyboard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void scopesByKeyboard()
    {
        QFETCH(bool, dark);
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        SearchFixture f;
        f.addEvent(u"e1"_s, u"会議 A"_s, at(QDate(2026, 4, 2), QTime(15, 30)));
        f.addTask(u"t1"_s, u"会議 準備"_s, std::nullopt, u"2026-05-01"_s);
        GlobalCalendarSearchView &view = f.make();
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *field = view.findChild<QLineEdit *>(u"searchQueryField"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        f.type(u"会議"_s);
        // Sends the key to whichever widget has the focus at that moment, so a series of presses
        // walks the sheet as a user would.
        const auto press = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
        };
        const auto focusName = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                               : QString();
        };
        // Measuring the ring leaves the focus one stop further on, and the Backtab brings it back.
        // The focusName() check after each call confirms that the walk continues from the same
        // segment.
        const auto ringed = [&] {
            // A QPointer turns null if the widget is destroyed while the ring is measured, and it
            // is tested below before it is dereferenced.
            QPointer<QWidget> stop = QApplication::focusWidget();
            const int ring = TabStopRings::ringPixelsOf(stop);
            const bool shown = stop && ring >= TabStopRings::leastRingPixels(*stop);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCoreApplication::processEvents();
            return shown;
        };
        // Reads the state that assistive tools receive, so a segment that merely looks chosen
        // would not pass.
        const auto checked = [&](const QString &name) {
            QAccessibleInterface *segment =
                QAccessible::queryAccessibleInterface(view.findChild<QToolButton *>(name));
            return segment && segment->state().checked;
        };

        // From the field the stops are the close button, the chosen segment and then the results.
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), u"searchCloseButton"_s);
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), u"searchScopeAll"_s);
        QVERIFY(ringed());
        QCOMPARE(focusName(), u"searchScopeAll"_s);

        press(Qt::Key_Right);
        QCOMPARE(focusName(), u"searchScopeEvents"_s);
        QCOMPARE(view.scope(), GlobalSearchScope::events);
        QVERIFY(checked(u"searchScopeEvents"_s) && !checked(u"searchScopeAll"_s));
        // The task disappears from the rows without the query being typed again, so the key
        // changes the results as well as the picker.
        QCOMPARE(f.rows(), (QStringList{u"予定 1件"_s, u"会議 A|2026年4月2日(木)"_s}));
        QVERIFY(ringed());
        QCOMPARE(focusName(), u"searchScopeEvents"_s);

        // The first press goes from events to tasks, the last segment. The second has to stay
        // there: wrapping round would end on the segment for all.
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(focusName(), u"searchScopeTasks"_s);
        QCOMPARE(view.scope(), GlobalSearchScope::tasks);
        press(Qt::Key_Left);
        QCOMPARE(focusName(), u"searchScopeEvents"_s);
        QCOMPARE(view.scope(), GlobalSearchScope::events);
        // One stop: Tab leaves the picker for the results.
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), u"searchResultList"_s);

        // A segment clicked becomes the stop; Space on it keeps it chosen.
        QTest::mouseClick(view.findChild<QToolButton *>(u"searchScopeTasks"_s), Qt::LeftButton);
        QCOMPARE(view.scope(), GlobalSearchScope::tasks);
        // Returns to a known start, so that two presses of Tab count the same way as before: the
        // close button, then the chosen segment.
        field->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), u"searchScopeTasks"_s);
        // Space on a segment that is already chosen could switch it off like a toggle; one scope
        // must remain chosen at all times.
        press(Qt::Key_Space);
        QCOMPARE(view.scope(), GlobalSearchScope::tasks);
        QVERIFY(checked(u"searchScopeTasks"_s));
    }

    // In week mode the chosen day's week is shown, the month stays.
    void weekModeJumpMovesTheWeek()
    {
        QTemporaryDir folder;
        ManualClock clock{at(wednesday, QTime(10, 0))};
        Settings settings{folder.filePath(u"settings.ini"_s)};
        auto context = ModelContext::openFile(folder.filePath(u"s.sqlite"_s));
        SessionMonitor session;
        WeekCalendarView screen(*context, nullptr, settings, clock, session);
        screen.setDisplayMode(CalendarDisplayMode::week);
        const QDateTime monthBefore = screen.navigation().monthDate;
        // Opened so that the last check can show that moving to a date closes the search. The date
        // is given to showDate() directly, with no result chosen and no window shown.
        screen.setShowsGlobalSearch(true);
        screen.showDate(at(QDate(2026, 5, 14), QTime(9, 0)));
        // 14 May 2026 is a Thursday and its week is expected to begin on Sunday, 10 May.
        QCOMPARE(screen.navigation().weekStart, QDate(2026, 5, 10));
        QCOMPARE(screen.navigation().monthDate, monthBefore);
        QVERIFY(!screen.showsGlobalSearch());
    }

    // In month mode the chosen day's month is shown and the day panel shows
    // the day itself: the panel is where the chosen day stands out.
    void monthModeJumpShowsTheDayInThePanel()
    {
        QTemporaryDir folder;
        ManualClock clock{at(wednesday, QTime(10, 0))};
        Settings settings{folder.filePath(u"settings.ini"_s)};
        auto context = ModelContext::openFile(folder.filePath(u"s.sqlite"_s));
        SessionMonitor session;
        WeekCalendarView screen(*context, nullptr, settings, clock, session);
        // With a new settings file the screen starts in month mode. The test relies on this and
        // never sets the mode itself.
        QCOMPARE(screen.navigation().displayMode, CalendarDisplayMode::month);
        const QDate weekBefore = screen.navigation().weekStart;
        screen.setShowsGlobalSearch(true);
        screen.showDate(at(QDate(2026, 5, 14), QTime(9, 0)));
        QCOMPARE(screen.navigation().monthDate.date(), QDate(2026, 5, 14));
        // The counterpart of weekModeJumpMovesTheWeek(): each mode moves its own anchor and leaves
        // the other's alone.
        QCOMPARE(screen.navigation().weekStart, weekBefore);
        // The grid must already hold the new month when showDate() returns, since no events are
        // processed in between.
        QVERIFY(screen.gridData().days.contains(QDate(2026, 5, 14)));
        QCOMPARE(screen.panelDay(), QDate(2026, 5, 14));
        QVERIFY(!screen.showsGlobalSearch());
    }
};

// Supplies main() with the application object the widgets need. The class declares Q_OBJECT in a
// source file, so the generated moc code has to be included after it, as done below.
QTEST_MAIN(GlobalCalendarSearchTest)
#include "tst_GlobalCalendarSearch.moc"
