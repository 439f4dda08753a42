// The calendar search in the real window with the keyboard alone: Ctrl+F
// puts the keys in its field and Escape gives them back to where they were;
// a result opened by Return or a click leaves the grid with the keys, on the
// item that was opened, so that the arrows go on from there.

#include "CalendarEditFixture.h"

#include "model/LocalTimeResolver.h"
#include "ui/base/PaintedItemList.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/GlobalCalendarSearchView.h"
#include "ui/calendar/GlobalSearchResultModel.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QListView>

using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH handle values by metatype, so the enum has to be declared before it
// can fill the "mode" column. The declaration must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(CalendarDisplayMode)

namespace {

// The expected names further down spell out the dates counted from this day: 9 March is the
// Monday, addDays(2) the Wednesday 11 March. Moving it means rewriting those strings.
const QDate monday(2026, 3, 9);

// The resolver's result is dereferenced unchecked, so `day` and `time` must name a moment that
// exists in the system time zone. init() sets Asia/Tokyo before the first call, a zone without
// daylight saving gaps.
QDateTime at(QDate day, QTime time)
{
    return *LocalTimeResolver::resolve(day, time, QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

// The widget a user's key goes to: the open popup's focus, else the focus.
QWidget *keyTarget()
{
    // An open popup takes the keys ahead of the window's focus widget, and takes them itself when
    // none of its children has focus.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    // This can be null when no window is active; press() then fails the test instead of sending a
    // key to nothing.
    return QApplication::activeWindow();
}

// The target is looked up anew for each key, since the key before may have moved the focus. A
// failed QVERIFY returns from this function only, so a caller that loops has to ask
// QTest::currentTestFailed() itself.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

bool focusIsOn(const QString &objectName)
{
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == objectName;
}

// The name of the item the accessible tree reports focused in `grid`.
QString focusedItemName(QWidget &grid)
{
    // With no accessible interface the loop is skipped and the empty string comes back. The names
    // the test expects are not empty, so that shows up as a failed comparison.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&grid);
    for (int index = 0; tree && index < tree->childCount(); ++index) {
        QAccessibleInterface *item = tree->child(index);
        if (item && item->state().focused)
            return item->text(QAccessible::Name);
    }
    return QString();
}

} // namespace

class tst_SearchByKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    // Runs after each data row, failed ones included, so no window or record reaches the next row.
    void cleanup() { m_f.reset(); }

    void ctrlFStartsInTheFieldAndEscapeGivesTheKeysBack_data();
    void ctrlFStartsInTheFieldAndEscapeGivesTheKeysBack();
    void anOpenedResultHasTheGridsKeys_data();
    void anOpenedResultHasTheGridsKeys();

private:
    // Dereferences the fixture and its calendar view, so it may be called only between init() and
    // cleanup().
    WeekCalendarView &screen() const { return *m_f->view->weekCalendarView(); }
    void addTimedEvent(const QString &id, const QString &title, QDate day, QTime from);
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &title, QDate due);
    // Ctrl+F, `query` pasted, and Down through the results to `title`.
    GlobalCalendarSearchView *searchFor(const QString &query, const QString &title);
    QWidget *grid(const QString &name) const;
    // Tabs until `reached` holds, at most a hundred times.
    template<typename Reached> bool tabUntil(Reached reached);

    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_SearchByKeyboard::init()
{
    // The zone comes first because at() reads it for every event below, and the expected names
    // contain local clock times such as 10:00.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
    m_f->addCalendar();
    m_f->addTask(monday.toString(Qt::ISODate));
    addTask(u"task-2"_s, u"報告書"_s, monday.addDays(1));
    addTask(u"task-3"_s, u"請求書"_s, monday.addDays(3));
    addTimedEvent(u"evt-a"_s, u"定例会議"_s, monday, QTime(10, 0));
    addTimedEvent(u"evt-b"_s, u"面談"_s, monday.addDays(2), QTime(14, 0));
    // Friday is too full for a month cell: its last event is counted in "ほか n 件".
    for (int hour = 0; hour < 8; ++hour)
        addTimedEvent(u"busy-%1"_s.arg(hour), u"作業 %1"_s.arg(hour), monday.addDays(4),
                      QTime(hour, 0));
    // The ninth event of Friday 13 March, after the eight that start from 0:00 to 7:00. Its late
    // start puts it behind them, so it is the one the cell has no room for.
    addTimedEvent(u"evt-late"_s, u"締め切り会議"_s, monday.addDays(4), QTime(23, 0));
    // The records went straight into the context, so the revision is raised by hand once all of
    // them are in.
    m_f->view->state().bumpCalendarDataRevision();
    m_f->view->setSelectedSection(AppSection::calendar);
    QCoreApplication::processEvents();
}

void tst_SearchByKeyboard::addTimedEvent(const QString &id, const QString &title, QDate day,
                                         QTime from)
{
    const QString calendar = CalendarEditFixture::calendarID;
    // The key is built from calendar and id together, so each id passed in must be new within the
    // fixture's calendar.
    m_f->context->insert(std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, title, at(day, from),
        at(day, from.addSecs(3600)), std::nullopt, std::nullopt, false, false, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, std::nullopt));
    m_f->context->save();
}

std::shared_ptr<TaskRecord> tst_SearchByKeyboard::addTask(const QString &id, const QString &title,
                                                          QDate due)
{
    auto task = std::make_shared<TaskRecord>(
        id, u"list-1"_s, title, std::nullopt, TaskRecord::statusNeedsAction,
        due.toString(Qt::ISODate), u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt,
        std::nullopt);
    m_f->context->insert(task);
    m_f->context->save();
    return task;
}

template<typename Reached> bool tst_SearchByKeyboard::tabUntil(Reached reached)
{
    // The condition is asked before the first Tab, so no key is sent if the focus is already
    // there. The limit ends the walk when the tab ring never meets the target.
    for (int tab = 0; tab < 100 && !reached(); ++tab) {
        press(Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return false;
    }
    // Asked once more so that a target reached by the hundredth Tab still counts.
    return reached();
}

void tst_SearchByKeyboard::ctrlFStartsInTheFieldAndEscapeGivesTheKeysBack_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<Qt::Key>("closeKey");
    QTest::newRow("month grid, Escape") << u"monthCalendarGrid"_s << Qt::Key_Escape;
    QTest::newRow("today button, Escape") << u"todayButton"_s << Qt::Key_Escape;
    QTest::newRow("search button, Escape") << u"searchButton"_s << Qt::Key_Escape;
    // Space stands for the close button in this table: the test reads it as the sign to Tab to
    // that button first.
    QTest::newRow("month grid, close button") << u"monthCalendarGrid"_s << Qt::Key_Space;
}

void tst_SearchByKeyboard::ctrlFStartsInTheFieldAndEscapeGivesTheKeysBack()
{
    QFETCH(QString, start);
    QFETCH(Qt::Key, closeKey);
    QVERIFY(tabUntil([&] { return focusIsOn(start); }));
    // A QPointer turns null if the widget is deleted while the search is open, so the last
    // comparison never handles a dangling pointer.
    QPointer<QWidget> before = QApplication::focusWidget();

    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(screen().globalSearch());
    QTRY_VERIFY(focusIsOn(u"searchQueryField"_s));
    // Space presses whichever button has the focus, and in the query field it would only be typed.
    // Escape needs no such walk and is sent from the field.
    if (closeKey == Qt::Key_Space) {
        QVERIFY(tabUntil([] { return focusIsOn(u"searchCloseButton"_s); }));
    }
    press(closeKey);
    QTRY_VERIFY(!screen().showsGlobalSearch());
    QTRY_COMPARE(QApplication::focusWidget(), before.data());
}

GlobalCalendarSearchView *tst_SearchByKeyboard::searchFor(const QString &query,
                                                          const QString &title)
{
    press(Qt::Key_F, Qt::ControlModifier);
    GlobalCalendarSearchView *search = screen().globalSearch();
    // QTRY_VERIFY contains a plain `return;`, which does not compile in a function that returns a
    // pointer, hence the void lambda. A failure is recorded but leaves only the lambda.
    [&] { QTRY_VERIFY(focusIsOn(u"searchQueryField"_s)); }();
    // The titles are Japanese and have no Qt::Key codes to click, so the query goes in by way of
    // the clipboard.
    QGuiApplication::clipboard()->setText(query);
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Down);
    QListView *list = search->resultList();
    // One Down has been sent already, and up to ten more follow until the current row has the
    // title. The comparison after the loop catches a list that ran out first.
    for (int down = 0; down < 10 && list->currentIndex().data().toString() != title; ++down)
        press(Qt::Key_Down);
    [&] { QCOMPARE(list->currentIndex().data().toString(), title); }();
    return search;
}

QWidget *tst_SearchByKeyboard::grid(const QString &name) const
{
    if (name == u"month grid")
        return screen().monthGrid();
    if (name == u"all-day row")
        return screen().weekHeader();
    // Any other name, "hour grid" in the table, means the canvas inside the time grid: that widget
    // takes the focus, not the view around it.
    return screen().weekTimeGrid()->canvas();
}

void tst_SearchByKeyboard::anOpenedResultHasTheGridsKeys_data()
{
    QTest::addColumn<CalendarDisplayMode>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("grid");
    // `focused` is matched as a prefix, since the count in "ほか n 件" is left open; `afterArrow` has
    // to match in full.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<Qt::Key>("arrow");
    QTest::addColumn<QString>("afterArrow");
    using Mode = CalendarDisplayMode;
    const QString meeting = u"定例会議、3月9日 月曜日、10:00〜11:00"_s;
    const QString interview = u"面談、3月11日 水曜日、14:00〜15:00"_s;
    QTest::newRow("month, event by Return")
        << Mode::month << u"定例会議"_s << false << u"month grid"_s << meeting << Qt::Key_Right
        << u"報告書、3月10日 火曜日、未完了"_s;
    QTest::newRow("month, task by click")
        << Mode::month << u"報告書"_s << true << u"month grid"_s
        << u"報告書、3月10日 火曜日、未完了"_s << Qt::Key_Right << interview;
    // The event has no item of its own in the month cell, so the focus belongs on Friday's count.
    // Left then goes to Thursday 12 March and its task.
    QTest::newRow("month, event in a full day")
        << Mode::month << u"締め切り会議"_s << false << u"month grid"_s << u"ほか"_s << Qt::Key_Left
        << u"請求書、3月12日 木曜日、未完了"_s;
    // Left goes from Wednesday straight to Monday's meeting: Tuesday holds only a task, which is
    // not in the hour grid.
    QTest::newRow("week, timed event by Return")
        << Mode::week << u"面談"_s << false << u"hour grid"_s << interview << Qt::Key_Left
        << meeting;
    // Right goes from 10 March to 12 March, because Wednesday's interview is a timed event and not
    // in the all-day row.
    QTest::newRow("week, task by Return") << Mode::week << u"報告書"_s << false << u"all-day row"_s
                                          << u"報告書、3月10日 火曜日、未完了"_s << Qt::Key_Right
                                          << u"請求書、3月12日 木曜日、未完了"_s;
}

// The grid has the keys on the result, and the arrows go on from it.
void tst_SearchByKeyboard::anOpenedResultHasTheGridsKeys()
{
    QFETCH(CalendarDisplayMode, mode);
    QFETCH(QString, title);
    QFETCH(bool, byClick);
    QFETCH(QString, grid);
    QFETCH(QString, focused);
    QFETCH(Qt::Key, arrow);
    QFETCH(QString, afterArrow);
    screen().setDisplayMode(mode);
    QCoreApplication::processEvents();
    // Starting on a button outside the grid means that the grid can have the keys later only
    // because the result was opened.
    QVERIFY(tabUntil([] { return focusIsOn(u"todayButton"_s); }));

    GlobalCalendarSearchView *search = searchFor(title, title);
    QVERIFY(search);
    if (byClick) {
        QListView *list = search->resultList();
        // visualRect() is in viewport coordinates and item views take their mouse events there, so
        // the click goes to the viewport and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->currentIndex()).center());
    } else {
        press(Qt::Key_Return);
    }
    QTRY_VERIFY(!screen().showsGlobalSearch());

    // The fetched string `grid` hides the method of the same name, hence `this->`.
    QWidget *shown = this->grid(grid);
    QTRY_COMPARE(QApplication::focusWidget(), shown);
    // A day's count reads "ほか n 件".
    QVERIFY2(focusedItemName(*shown).startsWith(focused), qPrintable(focusedItemName(*shown)));
    press(arrow);
    QCOMPARE(focusedItemName(*shown), afterArrow);
}

QTEST_MAIN(tst_SearchByKeyboard)
#include "tst_SearchByKeyboard.moc"
