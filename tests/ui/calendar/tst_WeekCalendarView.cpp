#include "PixelInk.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/CalendarHeaderTitle.h"
#include "ui/calendar/CalendarMessageBanner.h"
#include "ui/calendar/DayTaskPanel.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(CalendarDisplayMode)

namespace {

using EventPointer = std::shared_ptr<CalendarEventRecord>;

void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

QDateTime at(QDate day, QTime time)
{
    return *LocalTimeResolver::resolve(day, time, QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

// Wednesday 4 March 2026, 10:00 in Tokyo.
const QDate wednesday(2026, 3, 4);

QStringList keysOf(const QList<EventPointer> &events)
{
    QStringList keys;
    for (const auto &event : events)
        keys.append(event->remoteKey());
    return keys;
}

// One calendar screen on a real SQLite file, a range index over it, a manual
// clock and live settings.
struct ScreenFixture
{
    QTemporaryDir folder;
    ManualClock clock{at(wednesday, QTime(10, 0))};
    Settings settings{folder.filePath(u"settings.ini"_s)};
    std::unique_ptr<ModelContext> context = ModelContext::openFile(folder.filePath(u"s.sqlite"_s));
    std::unique_ptr<CalendarRangeIndex> index = std::make_unique<CalendarRangeIndex>(*context);
    SessionMonitor session;
    std::unique_ptr<WeekCalendarView> view;
    WeekCalendarInputs inputs;

    ScreenFixture()
    {
        inputs.visibleCalendarIDs = {u"cal"_s};
        inputs.visibleTaskListIDs = {u"list"_s};
        inputs.canCreateEvent = true;
        inputs.canCreateTask = true;
    }
    ~ScreenFixture() { view.reset(); }

    WeekCalendarView &make()
    {
        view = std::make_unique<WeekCalendarView>(*context, index.get(), settings, clock, session);
        view->setInputs(inputs);
        view->resize(1100, 700);
        return *view;
    }
    void refresh() { view->setInputs(inputs); }

    EventPointer addTimed(const QString &key, const QDateTime &start, const QDateTime &end,
                          const QString &calendar = u"cal"_s)
    {
        auto event = std::make_shared<CalendarEventRecord>(
            key, calendar, key, u"打ち合わせ "_s + key, start, end, std::nullopt, std::nullopt,
            false, false, std::nullopt, std::nullopt, std::nullopt);
        context->insert(event);
        context->save();
        return event;
    }
    EventPointer addAllDay(const QString &key, const QString &startKey, const QString &endKey)
    {
        auto event = std::make_shared<CalendarEventRecord>(
            key, u"cal"_s, key, u"出張 "_s + key, std::nullopt, std::nullopt, startKey, endKey,
            true, false, std::nullopt, std::nullopt, std::nullopt);
        context->insert(event);
        context->save();
        return event;
    }
    template<typename W = QWidget> W *find(const QString &name) const
    {
        return view->findChild<W *>(name);
    }
    QStringList title() const { return find<CalendarHeaderTitle>(u"headerTitle"_s)->parts(); }
};

// Counts the events of one type that reach the watched object.
struct EventCounter : QObject
{
    QEvent::Type type;
    int count = 0;
    explicit EventCounter(QEvent::Type counted) : type(counted) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == type;
        return false;
    }
};

} // namespace

class WeekCalendarViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        useZone("Asia/Tokyo");
        DorvikTheme::installApplicationLook();
    }
    void init() { useZone("Asia/Tokyo"); }

    void opensOnTodaysMonth()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        const CalendarNavigation &nav = view.navigation();
        QCOMPARE(nav.displayMode, CalendarDisplayMode::month);
        QCOMPARE(LocalTimeResolver::dateIn(nav.selectedDate, QTimeZone::systemTimeZone()),
                 wednesday);
        QCOMPARE(f.title(), (QStringList{u"3"_s, u"月"_s, u"2026"_s}));
        QCOMPARE(view.visibleDays().size(), 42);
        QCOMPARE(view.visibleDays().first(), QDate(2026, 3, 1));
        QCOMPARE(view.calendarPane()->objectName(), u"calendarPane"_s);
        QCOMPARE(view.calendarPane()->currentWidget(), static_cast<QWidget *>(view.monthGrid()));
        QCOMPARE(view.gridData().days, view.visibleDays());
    }

    // The header reads as a date is said, year first.
    void headerReadsYearFirst()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        auto *title = f.find<CalendarHeaderTitle>(u"headerTitle"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name),
                 u"2026年3月"_s);
        view.setDisplayMode(CalendarDisplayMode::week);
        QCOMPARE(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name),
                 u"2026年3月1日–7日"_s);
    }

    // The header's week/month switch moves the pane and keeps the selection in view.
    void modeSwitchKeepsSelection()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        QTest::mouseClick(f.find<QToolButton>(u"displayModeWeek"_s), Qt::LeftButton);
        QCOMPARE(view.navigation().displayMode, CalendarDisplayMode::week);
        QCOMPARE(view.calendarPane()->currentWidget(), view.weekHeader()->parentWidget());
        QCOMPARE(view.visibleDays().first(), QDate(2026, 3, 1));
        QCOMPARE(f.title(), (QStringList{u"3"_s, u"月"_s, u"1"_s, u"日"_s, u"–"_s, u"7"_s, u"日"_s,
                                         u"2026"_s}));
        QCOMPARE(view.gridData().days.size(), 7);
        QTest::mouseClick(f.find<QToolButton>(u"displayModeMonth"_s), Qt::LeftButton);
        QCOMPARE(view.navigation().displayMode, CalendarDisplayMode::month);
        QCOMPARE(view.calendarPane()->currentWidget(), static_cast<QWidget *>(view.monthGrid()));
    }

    // Coming back to the week opens it at the hour before now again, wherever
    // the user had scrolled it.
    void returningToTheWeekScrollsToTheCurrentHour()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.show();
        QTest::mouseClick(f.find<QToolButton>(u"displayModeWeek"_s), Qt::LeftButton);
        QScrollBar *bar =
            f.find<WeekTimeGrid>(u"weekTimeGrid"_s)->scrollView()->verticalScrollBar();
        QTRY_COMPARE(bar->value(), 9 * 56);
        bar->setValue(0);

        f.clock.advance(std::chrono::hours(5));
        QTest::mouseClick(f.find<QToolButton>(u"displayModeMonth"_s), Qt::LeftButton);
        QTest::mouseClick(f.find<QToolButton>(u"displayModeWeek"_s), Qt::LeftButton);
        QTRY_COMPARE(bar->value(), 14 * 56);
    }

    // Sunday to Monday while 1 to 7 March is shown keeps the week of Wednesday 4 March.
    void firstWeekdayKeepsWednesdaysWeek()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        QCOMPARE(view.navigation().weekStart, QDate(2026, 3, 1));
        f.settings.setValue(SettingsKeys::firstWeekday, 2);
        QCOMPARE(view.navigation().weekStart, QDate(2026, 3, 2));
        QCOMPARE(view.visibleDays().last(), QDate(2026, 3, 8));
        QCOMPARE(f.title(), (QStringList{u"3"_s, u"月"_s, u"2"_s, u"日"_s, u"–"_s, u"8"_s, u"日"_s,
                                         u"2026"_s}));
    }

    void aScreenStartsOnTheConfiguredFirstWeekday()
    {
        ScreenFixture f;
        f.settings.setValue(SettingsKeys::firstWeekday, 2);
        WeekCalendarView &view = f.make();
        QCOMPARE(view.navigation().weekStart, QDate(2026, 3, 2));
        QCOMPARE(view.visibleDays().first(), QDate(2026, 2, 23));
    }

    // A hand-edited or older file: a weekday outside Sunday (1) to Saturday (7),
    // however wide, counts weeks from Sunday, at start and when changed live.
    void storedFirstWeekdayOutsideTheWeekMeansSunday_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("firstWeekday");
        QTest::addColumn<QDate>("weekStart");
        const QDate sunday(2026, 3, 1);
        QTest::newRow("Monday") << QVariant(2) << 2 << QDate(2026, 3, 2);
        QTest::newRow("Saturday") << QVariant(7) << 7 << QDate(2026, 2, 28);
        QTest::newRow("Monday as text") << QVariant(u"2"_s) << 2 << QDate(2026, 3, 2);
        QTest::newRow("zero") << QVariant(0) << 1 << sunday;
        QTest::newRow("eight") << QVariant(8) << 1 << sunday;
        QTest::newRow("ninety-nine") << QVariant(99) << 1 << sunday;
        QTest::newRow("minus one") << QVariant(-1) << 1 << sunday;
        QTest::newRow("2^32 + 2") << QVariant(qint64(1) << 32 | 2) << 1 << sunday;
        QTest::newRow("2^32 + 2 as text") << QVariant(u"4294967298"_s) << 1 << sunday;
        QTest::newRow("-2^32 + 2") << QVariant(-(qint64(1) << 32) + 2) << 1 << sunday;
        QTest::newRow("2^40") << QVariant(qint64(1) << 40) << 1 << sunday;
        QTest::newRow("not a number") << QVariant(u"月曜日"_s) << 1 << sunday;
    }

    void storedFirstWeekdayOutsideTheWeekMeansSunday()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, firstWeekday);
        QFETCH(QDate, weekStart);
        {
            ScreenFixture f;
            f.settings.setValue(SettingsKeys::firstWeekday, stored);
            WeekCalendarView &view = f.make();
            view.setDisplayMode(CalendarDisplayMode::week);
            QCOMPARE(view.navigation().firstWeekday, firstWeekday);
            QCOMPARE(view.navigation().weekStart, weekStart);
            QCOMPARE(view.visibleDays().size(), 7);
        }
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        f.settings.setValue(SettingsKeys::firstWeekday, stored);
        QCOMPARE(view.navigation().firstWeekday, firstWeekday);
        QCOMPARE(view.navigation().weekStart, weekStart);
        QCOMPARE(view.visibleDays().first(), weekStart);
    }

    void monthStepClampsToTheLastDay()
    {
        ScreenFixture f;
        f.clock.setNow(at(QDate(2026, 1, 31), QTime(12, 0)));
        WeekCalendarView &view = f.make();
        view.shiftPeriod(7, 1);
        const QTimeZone zone = QTimeZone::systemTimeZone();
        QCOMPARE(LocalTimeResolver::dateIn(view.navigation().monthDate, zone), QDate(2026, 2, 28));
        QCOMPARE(LocalTimeResolver::dateIn(view.navigation().selectedDate, zone),
                 QDate(2026, 2, 28));
        QCOMPARE(f.title(), (QStringList{u"2"_s, u"月"_s, u"2026"_s}));
    }

    // Midnight moves the screen to the new day only while it shows today.
    void midnightFollowsToday_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<CalendarDisplayMode>("mode");
        QTest::addColumn<bool>("steppedAway");
        for (const QString &trigger : {u"timer"_s, u"becameActive"_s, u"woke"_s}) {
            QTest::addRow("%s, week, on today", qPrintable(trigger))
                << trigger << CalendarDisplayMode::week << false;
            QTest::addRow("%s, month, on today", qPrintable(trigger))
                << trigger << CalendarDisplayMode::month << false;
            QTest::addRow("%s, week, stepped away", qPrintable(trigger))
                << trigger << CalendarDisplayMode::week << true;
        }
    }
    void midnightFollowsToday()
    {
        QFETCH(QString, trigger);
        QFETCH(CalendarDisplayMode, mode);
        QFETCH(bool, steppedAway);
        ScreenFixture f;
        // Saturday 7 March, 23:59:30: the next day starts a new week.
        f.clock.setNow(at(QDate(2026, 3, 7), QTime(23, 59, 30)));
        WeekCalendarView &view = f.make();
        view.setDisplayMode(mode);
        if (steppedAway)
            view.shiftPeriod(-7, -1);
        const CalendarNavigation before = view.navigation();
        const QTimeZone zone = QTimeZone::systemTimeZone();

        if (trigger == u"timer") {
            f.clock.advance(std::chrono::seconds(60));
        } else {
            f.clock.setNow(at(QDate(2026, 3, 8), QTime(0, 0, 30)));
            if (trigger == u"becameActive") {
                f.session.setApplicationActive(true);
                f.session.setWindowShown(true);
            } else {
                f.session.reportWake();
            }
        }
        const CalendarNavigation &after = view.navigation();
        QCOMPARE(after.dayTracking.observedDay,
                 LocalTimeResolver::startOfDay(QDate(2026, 3, 8), zone));
        if (steppedAway) {
            QCOMPARE(after.weekStart, before.weekStart);
            QCOMPARE(after.selectedDate, before.selectedDate);
            QCOMPARE(after.scrollToNowRequest, before.scrollToNowRequest);
            return;
        }
        QCOMPARE(LocalTimeResolver::dateIn(after.selectedDate, zone), QDate(2026, 3, 8));
        QCOMPARE(after.weekStart, QDate(2026, 3, 8));
        QCOMPARE(LocalTimeResolver::dateIn(after.monthDate, zone), QDate(2026, 3, 8));
        QCOMPARE(after.scrollToNowRequest,
                 before.scrollToNowRequest + (mode == CalendarDisplayMode::week ? 1 : 0));
    }

    // The week lies wholly before the month grid: two reads, the event that
    // spans both is kept once.
    void spanningEventLoadedOnce()
    {
        ScreenFixture f;
        f.addAllDay(u"span"_s, u"2026-02-10"_s, u"2026-03-10"_s);
        f.addTimed(u"feb"_s, at(QDate(2026, 2, 16), QTime(9, 0)),
                   at(QDate(2026, 2, 16), QTime(10, 0)));
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        view.shiftPeriod(-14, 0);
        QCOMPARE(view.navigation().weekStart, QDate(2026, 2, 15));
        QCOMPARE(keysOf(view.events()), (QStringList{u"span"_s, u"feb"_s}));
        QCOMPARE(keysOf(view.gridData().events), (QStringList{u"span"_s, u"feb"_s}));
    }

    // What a refresh of the window writes into the loaded events.
    void reloadWritesOnlyOnChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QStringList>("keys");
        const QStringList both{u"a"_s, u"b"_s};
        QTest::newRow("nothing") << u"nothing"_s << 0 << both;
        QTest::newRow("a task sync time") << u"task sync"_s << 0 << both;
        QTest::newRow("a calendar sync time, same data") << u"calendar sync"_s << 0 << both;
        QTest::newRow("a revision, same data") << u"revision"_s << 0 << both;
        QTest::newRow("a record replaced under its key") << u"replaced"_s << 1 << both;
        QTest::newRow("a key hidden") << u"hidden"_s << 1 << QStringList{u"b"_s};
        QTest::newRow("no calendar shown") << u"no calendars"_s << 1 << QStringList();
    }
    void reloadWritesOnlyOnChange()
    {
        QFETCH(QString, change);
        QFETCH(int, writes);
        QFETCH(QStringList, keys);
        ScreenFixture f;
        auto a = f.addTimed(u"a"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
        f.addTimed(u"b"_s, at(wednesday, QTime(11, 0)), at(wednesday, QTime(12, 0)));
        WeekCalendarView &view = f.make();
        QCOMPARE(keysOf(view.events()), (QStringList{u"a"_s, u"b"_s}));
        const int before = view.eventsWriteCount();
        const QDateTime later = f.clock.now().addSecs(30);
        if (change == u"task sync") {
            f.inputs.taskSyncDate = later;
        } else if (change == u"calendar sync") {
            f.inputs.calendarSyncDate = later;
        } else if (change == u"revision") {
            ++f.inputs.dataRevision;
        } else if (change == u"replaced") {
            f.context->remove(a);
            f.context->save();
            f.addTimed(u"a"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
            f.inputs.calendarSyncDate = later;
        } else if (change == u"hidden") {
            f.inputs.locallyHiddenEventKeys = {u"a"_s};
        } else if (change == u"no calendars") {
            f.inputs.visibleCalendarIDs.clear();
        }
        f.refresh();
        f.refresh();
        QCOMPARE(view.eventsWriteCount() - before, writes);
        QCOMPARE(keysOf(view.events()), keys);
        if (change == u"replaced")
            QVERIFY(view.events().first() != a);
    }

    void hiddenEventComesBack()
    {
        ScreenFixture f;
        f.addTimed(u"a"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
        f.inputs.locallyHiddenEventKeys = {u"a"_s};
        WeekCalendarView &view = f.make();
        QVERIFY(view.events().isEmpty());
        f.inputs.locallyHiddenEventKeys.clear();
        f.refresh();
        QCOMPARE(keysOf(view.events()), QStringList{u"a"_s});
    }

    void withoutAnIndexNothingLoads()
    {
        ScreenFixture f;
        f.addTimed(u"a"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
        f.view =
            std::make_unique<WeekCalendarView>(*f.context, nullptr, f.settings, f.clock, f.session);
        f.view->setInputs(f.inputs);
        QVERIFY(f.view->events().isEmpty());
        QCOMPARE(f.view->navigation().displayMode, CalendarDisplayMode::month);
    }

    // The grids get the window's tasks of the shown days, completion feedback
    // and the tasks setting included, and the edit of a preview opens its source.
    void gridTasksFollowTheWindow()
    {
        ScreenFixture f;
        auto done = std::make_shared<TaskRecord>(
            u"done"_s, u"list"_s, u"請求書を送る"_s, std::nullopt, TaskRecord::statusCompleted,
            u"2026-03-04"_s, std::nullopt, false, std::nullopt, std::nullopt);
        auto repeating = std::make_shared<TaskRecord>(
            u"gym"_s, u"list"_s, u"ジム"_s, std::nullopt, TaskRecord::statusNeedsAction,
            u"2026-04-11"_s, std::nullopt, false, std::nullopt, std::nullopt);
        repeating->setRepeatRuleJSON(
            u"{\"anchor\":\"2026-04-11\",\"frequency\":\"daily\",\"seriesID\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\"}"_s);
        bool feedback = true;
        f.inputs.allTasks = {done, repeating};
        f.inputs.isShowingCompletionFeedback = [&](const TaskRecord &) { return feedback; };
        QList<std::shared_ptr<TaskRecord>> edited;
        f.inputs.edit = [&](const auto &task) { edited.append(task); };
        WeekCalendarView &view = f.make();
        // The grid ends on 11 April: the source itself, no preview yet.
        QCOMPARE(view.gridData().tasks.size(), 2);
        view.shiftPeriod(7, 1);
        // April's grid runs to 9 May: the source, then 28 previews.
        QCOMPARE(view.gridData().tasks.size(), 1 + 28);
        const auto preview = view.gridData().tasks.last();
        QVERIFY(preview->repeatPreviewSourceID());
        view.gridActions().edit(preview);
        QCOMPARE(edited, (QList<std::shared_ptr<TaskRecord>>{repeating}));

        view.shiftPeriod(-7, -1);
        feedback = false;
        f.refresh();
        // March's grid ends on 11 April, the source's own day.
        QCOMPARE(view.gridData().tasks, (QList<std::shared_ptr<TaskRecord>>{repeating}));
        f.settings.setValue(SettingsKeys::showTasksInCalendar, false);
        view.shiftPeriod(7, 1);
        QVERIFY(view.gridData().tasks.isEmpty());
    }

    void quickAddSelectsTheDay()
    {
        ScreenFixture f;
        QList<QDate> asked;
        f.inputs.quickAdd = [&](const QDate &day) { asked.append(day); };
        WeekCalendarView &view = f.make();
        view.gridActions().quickAdd(QDate(2026, 3, 12));
        QCOMPARE(asked, QList<QDate>{QDate(2026, 3, 12)});
        QCOMPARE(
            LocalTimeResolver::dateIn(view.navigation().selectedDate, QTimeZone::systemTimeZone()),
            QDate(2026, 3, 12));
        QVERIFY(!view.navigation().dayTracking.followsToday);
    }

    // Messages from Google and the sync show verbatim and plain, in queue order;
    // one longer than the banner's lines shows its beginning, ending in 「…」,
    // and the tooltip holds it whole.
    void bannersShowMessagesVerbatim()
    {
        ScreenFixture f;
        const QString longText(2000, u'長');
        f.inputs.mutationError = u"<b>x</b>"_s;
        f.inputs.taskSyncError = u"<img src=\"file:///etc/passwd\">"_s;
        f.inputs.calendarError = u"A & B"_s;
        f.inputs.calendarMutationError = longText;
        QStringList retried;
        f.inputs.retry = [&] { retried << u"retry"_s; };
        f.inputs.retryTaskSync = [&] { retried << u"tasks"_s; };
        f.inputs.retryCalendar = [&] { retried << u"calendar"_s; };
        f.inputs.retryCalendarMutation = [&] { retried << u"queue"_s; };
        WeekCalendarView &view = f.make();
        view.show();
        const QStringList names{u"taskMutationBanner"_s, u"taskSyncBanner"_s,
                                u"calendarSyncBanner"_s, u"calendarMutationBanner"_s};
        const QStringList texts{*f.inputs.mutationError, *f.inputs.taskSyncError,
                                *f.inputs.calendarError, longText};
        const QStringList buttons{u"再試行"_s, u"Tasksを再試行"_s, u"Calendarを再試行"_s,
                                  u"予定送信を再試行"_s};
        // Folded into the newest; the count opens the others above it.
        QTest::mouseClick(f.find<QToolButton>(u"bannerFoldButton"_s), Qt::LeftButton);
        int previousY = -1;
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto *banner = f.find<CalendarMessageBanner>(names[i]);
            QVERIFY(banner->isVisible());
            auto *label = f.find<QLabel>(names[i] + u"Text"_s);
            if (texts[i] == longText) {
                QVERIFY(label->text().endsWith(u'…'));
                QVERIFY(longText.startsWith(label->text().chopped(1)));
            } else {
                QCOMPARE(label->text(), texts[i]);
            }
            QCOMPARE(label->toolTip(), texts[i].toHtmlEscaped());
            QCOMPARE(label->textFormat(), Qt::PlainText);
            auto *button = f.find<QPushButton>(names[i] + u"Retry"_s);
            QCOMPARE(button->text(), buttons[i]);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(banner->y() > previousY);
            previousY = banner->y();
        }
        QCOMPARE(retried, (QStringList{u"retry"_s, u"tasks"_s, u"calendar"_s, u"queue"_s}));
        // An empty message still shows its banner; an absent one hides it.
        f.inputs.mutationError = QString();
        f.inputs.taskSyncError.reset();
        f.refresh();
        QVERIFY(f.find<CalendarMessageBanner>(names[0])->isVisible());
        QVERIFY(!f.find<CalendarMessageBanner>(names[1])->isVisible());
    }

    // The write-target notice, which comes or goes with the settings, pushes
    // the grid: while the pointer is pressed it waits for the release, so
    // that what was pressed stays under the pointer.
    void noticeWaitsForThePressedPointer_data()
    {
        QTest::addColumn<bool>("appears");
        QTest::newRow("appears") << true;
        QTest::newRow("vanishes") << false;
    }
    void noticeWaitsForThePressedPointer()
    {
        QFETCH(bool, appears);
        ScreenFixture f;
        f.inputs.canCreateEvent = appears;
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *pane = f.find(u"calendarPane"_s);
        auto *notice = f.find(u"writeTargetNotice"_s);
        const QPoint resting = pane->mapTo(&view, QPoint(0, 0));
        QCOMPARE(notice->isVisible(), !appears);

        QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(200, 200));
        f.inputs.canCreateEvent = !appears;
        f.refresh();
        QCoreApplication::processEvents();
        QCOMPARE(pane->mapTo(&view, QPoint(0, 0)), resting);
        QCOMPARE(notice->isVisible(), !appears);

        QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_COMPARE(notice->isVisible(), appears);
        QTRY_VERIFY(pane->mapTo(&view, QPoint(0, 0)) != resting);
    }

    // Sync and send failures come and go while the user works: a banner
    // that appears or vanishes just as the pointer rests on an event, or
    // presses it, leaves the event where it was. The banner shows at once,
    // along the bottom of the calendar, never over the dates, and takes its
    // own clicks; the grid, which hangs from its top, makes room for it and
    // gives the room back at once.
    void bannersNeverMoveTheGrid_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("appears");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<bool>("wholeDay");
        const QStringList names{u"taskMutationBanner"_s, u"taskSyncBanner"_s,
                                u"calendarSyncBanner"_s, u"calendarMutationBanner"_s};
        // Resting on the event, pressing beside it, or clicking it just
        // after the banner came: the click opens its popover.
        for (const QString &name : names) {
            for (const char *pointer : {"resting", "pressed", "clicked"}) {
                QTest::addRow("%s appears, pointer %s", qPrintable(name), pointer)
                    << name << true << QString::fromLatin1(pointer) << false;
                QTest::addRow("%s vanishes, pointer %s", qPrintable(name), pointer)
                    << name << false << QString::fromLatin1(pointer) << false;
            }
        }
        // With the whole day in view there is nothing to scroll.
        for (const bool appears : {true, false}) {
            QTest::addRow("taskMutationBanner %s, whole day in view",
                          appears ? "appears" : "vanishes")
                << u"taskMutationBanner"_s << appears << u"resting"_s << true;
        }
    }
    void bannersNeverMoveTheGrid()
    {
        QFETCH(QString, shown);
        QFETCH(bool, appears);
        QFETCH(QString, pointer);
        QFETCH(bool, wholeDay);
        ScreenFixture f;
        f.addTimed(u"a"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
        f.inputs.dataRevision = 1;
        const auto set = [&](bool present) {
            const std::optional<QString> message =
                present ? std::optional<QString>(u"同期できませんでした。"_s) : std::nullopt;
            if (shown == u"taskMutationBanner")
                f.inputs.mutationError = message;
            if (shown == u"taskSyncBanner")
                f.inputs.taskSyncError = message;
            if (shown == u"calendarSyncBanner")
                f.inputs.calendarError = message;
            if (shown == u"calendarMutationBanner")
                f.inputs.calendarMutationError = message;
        };
        set(!appears);
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *grid = f.find<WeekTimeGrid>(u"weekTimeGrid"_s);
        if (wholeDay)
            grid->setHourHeight(12);
        auto *canvas = grid->canvas();
        QTRY_COMPARE(canvas->blocks().size(), 1);
        QTRY_COMPARE(grid->scrollView()->verticalScrollBar()->maximum() == 0, wholeDay);
        const QPoint onEvent = canvas->blocks().first().rect().center().toPoint();
        const QPoint eventOnScreen = canvas->mapToGlobal(onEvent);
        auto *banner = f.find(shown);
        QCOMPARE(banner->isVisible(), !appears);

        // Pressed beside the event, so that the press opens no popover.
        const QPoint spot = pointer == u"pressed" ? onEvent + QPoint(0, 120) : onEvent;
        QTest::mouseMove(canvas, spot);
        if (pointer == u"pressed")
            QTest::mousePress(canvas, Qt::LeftButton, {}, spot);
        set(appears);
        f.refresh();
        QCoreApplication::processEvents();
        QCOMPARE(banner->isVisible(), appears);
        QCOMPARE(canvas->mapToGlobal(onEvent), eventOnScreen);
        QCOMPARE(canvas->blocks().first().rect().center().toPoint(), onEvent);
        if (pointer == u"pressed")
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, spot);
        if (pointer == u"clicked") {
            QTest::mouseClick(canvas, Qt::LeftButton, {}, spot);
            QWidget *popover = canvas->popovers().eventPopover();
            QVERIFY(popover && popover->isVisible());
            QCoreApplication::processEvents();
            QCOMPARE(canvas->mapToGlobal(onEvent), eventOnScreen);
            popover->close();
        }
        QCoreApplication::processEvents();
        QCOMPARE(canvas->mapToGlobal(onEvent), eventOnScreen);

        auto *pane = f.find(u"calendarPane"_s);
        auto *header = f.find(u"weekHeader"_s);
        auto *overlay = f.find(u"bannerOverlay"_s);
        auto *room = f.find(u"bannerRoom"_s);
        const auto paneBottom = [&] { return pane->mapTo(&view, QPoint(10, pane->height() - 2)); };
        const auto datesShow = [&] {
            const QRect dates(header->mapTo(&view, QPoint(0, 0)), header->size());
            return !overlay->isVisible() || !overlay->geometry().intersects(dates);
        };
        QVERIFY(datesShow());
        if (appears) {
            // Along the calendar's bottom, above the status bar, taking its
            // own clicks.
            QVERIFY(overlay->geometry().bottom() <
                    f.find(u"calendarStatusBar"_s)->geometry().top());
            auto *retry = f.find(shown + u"Retry"_s);
            QCOMPARE(view.childAt(retry->mapTo(&view, retry->rect().center())), retry);
        }
        // The hours hang from the top: the room changes at once, and none
        // stays empty.
        QTRY_COMPARE(room->height(), appears ? overlay->height() : 0);
        QCOMPARE(canvas->mapToGlobal(onEvent), eventOnScreen);
        QVERIFY(pane->isAncestorOf(view.childAt(paneBottom())));

        // Away from the content nothing changes.
        QTest::mouseMove(f.find(u"calendarHeader"_s), QPoint(5, 5));
        QCoreApplication::processEvents();
        QCOMPARE(room->height(), appears ? overlay->height() : 0);
        QVERIFY(datesShow());
        if (appears) {
            // As wide as the calendar however the window is sized.
            view.resize(view.width() - 120, view.height());
            QTRY_COMPARE(banner->width(), pane->width());
        }
    }

    // However many failures come, they take one row: the newest message,
    // and a count that opens the others above it. The dates stay in view
    // and the grid stays where it was.
    void bannersFoldIntoOneRow()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        view.resize(1380, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *grid = f.find(u"weekTimeGrid"_s);
        auto *header = f.find(u"weekHeader"_s);
        QTest::mouseMove(grid, QPoint(300, 200));
        const QPoint gridTop = grid->mapToGlobal(QPoint(0, 0));

        f.inputs.calendarError = u"Calendarと同期できませんでした。"_s;
        f.refresh();
        QCoreApplication::processEvents();
        auto *overlay = f.find(u"bannerOverlay"_s);
        const int oneRow = overlay->height();
        f.inputs.mutationError = u"送信できませんでした。"_s;
        f.inputs.taskSyncError = u"Tasksと同期できませんでした。"_s;
        f.refresh();
        QCoreApplication::processEvents();
        f.inputs.calendarMutationError = u"予定を送信できませんでした。"_s;
        f.refresh();
        QCoreApplication::processEvents();

        auto *fold = f.find<QToolButton>(u"bannerFoldButton"_s);
        QCOMPARE(overlay->height(), oneRow);
        QVERIFY(fold->isVisible());
        QCOMPARE(fold->text(), u"ほか3件"_s);
        // The newest reason is the one in view, its retry within reach.
        auto *newest = f.find(u"calendarMutationBanner"_s);
        QVERIFY(overlay->rect().contains(newest->geometry()));
        auto *retry = f.find(u"calendarMutationBannerRetry"_s);
        QCOMPARE(view.childAt(retry->mapTo(&view, retry->rect().center())), retry);
        for (const QString &older :
             {u"taskMutationBanner"_s, u"taskSyncBanner"_s, u"calendarSyncBanner"_s}) {
            QVERIFY(!overlay->rect().intersects(f.find(older)->geometry()));
            QVERIFY(!f.find(older + u"Retry"_s)->isEnabled());
        }
        QTRY_COMPARE(f.find(u"bannerRoom"_s)->height(), oneRow);
        QCOMPARE(grid->mapToGlobal(QPoint(0, 0)), gridTop);
        const QRect dates(header->mapTo(&view, QPoint(0, 0)), header->size());
        QVERIFY(!overlay->geometry().intersects(dates));

        // Opened, every message shows above the newest, which stays put.
        const QPoint newestOnScreen = newest->mapToGlobal(QPoint(0, 0));
        QTest::mouseClick(fold, Qt::LeftButton);
        QCOMPARE(fold->text(), u"たたむ"_s);
        QCOMPARE(newest->mapToGlobal(QPoint(0, 0)), newestOnScreen);
        QVERIFY(overlay->height() > 3 * oneRow);
        for (const QString &name : {u"taskMutationBanner"_s, u"taskSyncBanner"_s,
                                    u"calendarSyncBanner"_s, u"calendarMutationBanner"_s}) {
            QVERIFY(overlay->rect().contains(f.find(name)->geometry()));
            QVERIFY(f.find(name + u"Retry"_s)->isEnabled());
        }
        QTRY_COMPARE(f.find(u"bannerRoom"_s)->height(), overlay->height());
        QVERIFY(!overlay->geometry().intersects(dates));
        QTest::mouseClick(fold, Qt::LeftButton);
        QCOMPARE(overlay->height(), oneRow);
        QTRY_COMPARE(f.find(u"bannerRoom"_s)->height(), oneRow);

        // One left: no count; none left: no room.
        f.inputs.mutationError.reset();
        f.inputs.taskSyncError.reset();
        f.inputs.calendarMutationError.reset();
        f.refresh();
        QCoreApplication::processEvents();
        QVERIFY(!fold->isVisible());
        QCOMPARE(overlay->height(), oneRow);
        QVERIFY(f.find(u"calendarSyncBanner"_s)->geometry().intersects(overlay->rect()));
        f.inputs.calendarError.reset();
        f.refresh();
        QTRY_COMPARE(f.find(u"bannerRoom"_s)->height(), 0);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(grid->mapToGlobal(QPoint(0, 0)), gridTop);
    }

    // For a person to look at, under the build folder ("screenshots"): the
    // week with four failures, folded and opened, in light and dark.
    void bannerScreenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("unfolded");
        for (const bool dark : {false, true}) {
            for (const bool unfolded : {false, true})
                QTest::addRow("%s %s", dark ? "dark" : "light", unfolded ? "opened" : "folded")
                    << dark << unfolded;
        }
    }
    void bannerScreenshots()
    {
        QFETCH(bool, dark);
        QFETCH(bool, unfolded);
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        ScreenFixture f;
        f.addTimed(u"call"_s, at(wednesday, QTime(17, 15)), at(wednesday, QTime(18, 0)));
        f.inputs.dataRevision = 1;
        f.inputs.mutationError = u"タスクを送信できませんでした。"_s;
        f.inputs.taskSyncError = u"Google Tasksと同期できませんでした。"_s;
        f.inputs.calendarError = u"Google Calendarと同期できませんでした。"_s;
        f.inputs.calendarMutationError = u"予定を送信できませんでした。通信を確認してください。"_s;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        view.resize(1380, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseMove(f.find(u"calendarHeader"_s), QPoint(5, 5));
        if (unfolded)
            QTest::mouseClick(f.find<QToolButton>(u"bannerFoldButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.find(u"bannerRoom"_s)->height() > 0);
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString name =
            u"week-banners-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(view.grab().save(folder + u'/' + name + u".png"_s));
    }

    // What the user holds or aims at stays under the pointer: banners that
    // come while a button is held, or while the pointer is in another
    // window, move no part of the grid; the drop lands at the time under
    // the pointer, and the next click on the day it aimed at.
    void bannersWaitForThePointer_data()
    {
        QTest::addColumn<CalendarDisplayMode>("mode");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("week, button held") << CalendarDisplayMode::week << true;
        QTest::newRow("week, pointer in another window") << CalendarDisplayMode::week << false;
        QTest::newRow("month, button held") << CalendarDisplayMode::month << true;
        QTest::newRow("month, pointer in another window") << CalendarDisplayMode::month << false;
    }
    void bannersWaitForThePointer()
    {
        QFETCH(CalendarDisplayMode, mode);
        QFETCH(bool, pressed);
        ScreenFixture f;
        f.addTimed(u"call"_s, at(wednesday, QTime(17, 15)), at(wednesday, QTime(18, 0)));
        f.inputs.dataRevision = 1;
        QList<QDateTime> moved;
        f.inputs.moveEvent = [&](const EventPointer &, const QDateTime &start) {
            moved.append(start);
        };
        WeekCalendarView &view = f.make();
        view.setDisplayMode(mode);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *pane = f.find(u"calendarPane"_s);
        const QRect paneOnScreen(pane->mapToGlobal(QPoint(0, 0)), pane->size());
        auto *canvas = f.find<WeekTimeGrid>(u"weekTimeGrid"_s)->canvas();
        auto *month = f.find<MonthCalendarGrid>(u"monthCalendarGrid"_s);
        QWidget *grid = mode == CalendarDisplayMode::week ? static_cast<QWidget *>(canvas) : month;
        QPoint spot = grid->rect().center();
        if (mode == CalendarDisplayMode::week) {
            QTRY_COMPARE(canvas->blocks().size(), 1);
            // Taken by its top edge, where its start is.
            const QRectF block = canvas->blocks().first().rect();
            spot = QPointF(block.center().x(), block.top() + 3).toPoint();
        }
        const QPoint spotOnScreen = grid->mapToGlobal(spot);

        QWidget editor;
        editor.resize(300, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::mouseMove(grid, spot);
        // Held on the grid and carried out of the window, as a drag's grab
        // of the pointer takes it from the window; or just gone there.
        if (pressed)
            QTest::mousePress(grid, Qt::LeftButton, {}, spot);
        QTest::mouseMove(&editor, QPoint(20, 20));
        f.inputs.mutationError = u"送信できませんでした。"_s;
        f.inputs.taskSyncError = u"同期できませんでした。"_s;
        f.refresh();
        // The hours hang from the grid's top; the month's rows fill it.
        const auto inPlace = [&] {
            return grid->mapToGlobal(spot) == spotOnScreen &&
                   (mode == CalendarDisplayMode::week ||
                    QRect(pane->mapToGlobal(QPoint(0, 0)), pane->size()) == paneOnScreen);
        };
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(inPlace());

        if (pressed && mode == CalendarDisplayMode::week) {
            // Carried one day to the right and dropped: the same time of day.
            const int column = canvas->columnAt(spot.x());
            const QPoint thursday(canvas->columnRect(column + 1).center().toPoint().x(), spot.y());
            QMimeData data;
            data.setText(u"calendar-event:call"_s);
            QDragEnterEvent enter(thursday, Qt::MoveAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(canvas, &enter);
            QDropEvent drop(QPointF(thursday), Qt::MoveAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(canvas, &drop);
            QTRY_COMPARE(moved, QList<QDateTime>{at(wednesday.addDays(1), QTime(17, 15))});
        }
        if (pressed)
            QTest::mouseRelease(grid, Qt::LeftButton, {}, spot);
        editor.hide();
        QCoreApplication::processEvents();
        // Back on the grid, every day is where the user left it.
        QTest::mouseMove(grid, spot);
        QCoreApplication::processEvents();
        QVERIFY(inPlace());
    }

    // A message that changes its length changes its banner's height; the
    // banners stay stacked edge to edge, none over another.
    void bannersRestackWhenAMessageChanges()
    {
        ScreenFixture f;
        f.inputs.mutationError = u"送信できませんでした。"_s;
        f.inputs.taskSyncError = u"同期できませんでした。"_s;
        f.inputs.calendarError = u"同期できませんでした。"_s;
        f.inputs.calendarMutationError = QString(2000, u'長');
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseClick(f.find<QToolButton>(u"bannerFoldButton"_s), Qt::LeftButton);
        const QStringList names{u"taskMutationBanner"_s, u"taskSyncBanner"_s,
                                u"calendarSyncBanner"_s, u"calendarMutationBanner"_s};
        const auto stacked = [&] {
            for (qsizetype i = 0; i + 1 < names.size(); ++i) {
                const QRect upper = f.find(names[i])->geometry();
                const QRect lower = f.find(names[i + 1])->geometry();
                if (upper.height() < f.find(names[i])->sizeHint().height() ||
                    lower.top() != upper.bottom() + 1)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(stacked());
        const int longHeight = f.find(names[3])->height();

        f.inputs.calendarMutationError = u"送信できませんでした。"_s;
        f.refresh();
        QTRY_VERIFY(f.find(names[3])->height() < longHeight);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(stacked());
    }

    // The all-day row keeps its fixed height whatever room the window gives:
    // the hour grid, not the row, takes what is left, right under it.
    void allDayRowKeepsItsHeight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(900, 600);
        QTest::newRow("1440 x 900 window") << QSize(1380, 820);
        QTest::newRow("tall") << QSize(1380, 1400);
    }
    void allDayRowKeepsItsHeight()
    {
        QFETCH(QSize, size);
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *header = f.find<WeekHeader>(u"weekHeader"_s);
        auto *grid = f.find(u"weekTimeGrid"_s);
        QTRY_COMPARE(header->height(), 218);
        QCOMPARE(header->y(), 0);
        const int dividerBottom = header->geometry().bottom() + 2;
        QCOMPARE(grid->y(), dividerBottom);
        QCOMPARE(grid->geometry().bottom(), grid->parentWidget()->height() - 1);
    }

    // Folded, the row is as tall as the tallest banner shown, whichever came
    // last and however many lines its message takes: the newest is whole, no
    // strip of another banner shows above it, and the grid keeps its height
    // as the newest changes.
    void foldedRowIsAsTallAsItsBanner_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString longText = QString(400, u'長');
        const QString shortText = u"同期できませんでした。"_s;
        QTest::newRow("three lines last") << shortText << longText;
        QTest::newRow("one line last") << longText << shortText;
        QTest::newRow("one line each") << shortText << shortText;
    }
    void foldedRowIsAsTallAsItsBanner()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The pointer comes in over the month and rests on the header, away
        // from what the room would move; the move is new whatever an earlier
        // test left behind.
        QTest::mouseMove(&view, view.rect().center());
        QTest::mouseMove(f.find(u"calendarHeader"_s), QPoint(5, 5));
        auto *overlay = f.find(u"bannerOverlay"_s);
        auto *room = f.find(u"bannerRoom"_s);
        auto *grid = f.find(u"monthCalendarGrid"_s);
        // Arriving one after the other: the later one is the newest.
        f.inputs.taskSyncError = first;
        f.refresh();
        QCoreApplication::processEvents();
        QTRY_COMPARE(room->height(), overlay->height());
        const int gridHeight = grid->height();
        f.inputs.mutationError = second;
        f.refresh();
        QCoreApplication::processEvents();
        auto *newest = f.find(u"taskMutationBanner"_s);
        auto *older = f.find(u"taskSyncBanner"_s);
        QTRY_VERIFY(f.find<QToolButton>(u"bannerFoldButton"_s)->isVisible());
        const auto needed = [](const QWidget *banner) {
            return banner->hasHeightForWidth() ? banner->heightForWidth(banner->width())
                                               : banner->sizeHint().height();
        };
        QVERIFY(newest->height() >= needed(newest));
        QCOMPARE(newest->height(), std::max(needed(newest), needed(older)));
        QCOMPARE(newest->geometry().bottom(), overlay->height() - 1);
        // One pixel of edge along the top, then the banner, nothing more.
        QCOMPARE(overlay->height(), newest->height() + 1);
        QVERIFY(!overlay->rect().intersects(older->geometry()));
        QTRY_COMPARE(room->height(), overlay->height());
        QCOMPARE(grid->height() == gridHeight, needed(older) >= needed(newest));

        // The older one shown again is the newest now: nothing moves.
        const int roomHeight = room->height();
        f.inputs.taskSyncError.reset();
        f.refresh();
        f.inputs.taskSyncError = first;
        f.refresh();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(overlay->rect().contains(older->geometry()), true);
        QCOMPARE(room->height(), roomHeight);
    }

    // A message that offers no retry, such as the one of a store opened
    // read-only, is as tall as one that does: the room keeps its height as
    // the bottom message changes between them.
    void bannersKeepOneHeightWithOrWithoutRetry()
    {
        ScreenFixture f;
        f.inputs.syncHeld = u"Googleとの同期は止まっています。"_s;
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseMove(&view, view.rect().center());
        QTest::mouseMove(f.find(u"calendarHeader"_s), QPoint(5, 5));
        auto *room = f.find(u"bannerRoom"_s);
        auto *grid = f.find(u"monthCalendarGrid"_s);
        QTRY_VERIFY(room->height() > 0);
        const int roomHeight = room->height();
        const QRect gridOnScreen(grid->mapToGlobal(QPoint(0, 0)), grid->size());
        for (const bool present : {true, false, true}) {
            f.inputs.calendarError =
                present ? std::optional<QString>(u"Calendarと同期できませんでした。"_s)
                        : std::nullopt;
            f.refresh();
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
            QCOMPARE(f.find(u"calendarSyncBanner"_s)->isVisible(), present);
            QCOMPARE(room->height(), roomHeight);
            QCOMPARE(QRect(grid->mapToGlobal(QPoint(0, 0)), grid->size()), gridOnScreen);
        }
    }

    // Opened, the messages take their own room above the status bar: the
    // month keeps its six weeks and the hour grid its last hours in view,
    // not under the messages; folded again, the grid takes the room back.
    void openedBannersLeaveTheGridInView_data()
    {
        QTest::addColumn<CalendarDisplayMode>("mode");
        QTest::newRow("month") << CalendarDisplayMode::month;
        QTest::newRow("week") << CalendarDisplayMode::week;
    }
    void openedBannersLeaveTheGridInView()
    {
        QFETCH(CalendarDisplayMode, mode);
        ScreenFixture f;
        f.inputs.mutationError = u"タスクを送信できませんでした。"_s;
        f.inputs.taskSyncError = u"Google Tasksと同期できませんでした。"_s;
        f.inputs.calendarError = u"Google Calendarと同期できませんでした。"_s;
        f.inputs.calendarMutationError = u"予定を送信できませんでした。"_s;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(mode);
        view.resize(1200, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseMove(f.find(u"calendarHeader"_s), QPoint(5, 5));
        auto *overlay = f.find(u"bannerOverlay"_s);
        auto *room = f.find(u"bannerRoom"_s);
        QTRY_COMPARE(room->height(), overlay->height());
        const int oneRow = overlay->height();
        auto *month = f.find<MonthCalendarGrid>(u"monthCalendarGrid"_s);
        auto *hours = f.find<WeekTimeGrid>(u"weekTimeGrid"_s)->scrollView();
        QWidget *grid = mode == CalendarDisplayMode::month ? static_cast<QWidget *>(month) : hours;
        const auto gridBottom = [&] { return grid->mapTo(&view, QPoint(0, grid->height())).y(); };

        QTest::mouseClick(f.find<QToolButton>(u"bannerFoldButton"_s), Qt::LeftButton);
        QVERIFY(overlay->height() > 3 * oneRow);
        QTRY_COMPARE(room->height(), overlay->height());
        QVERIFY(gridBottom() <= overlay->geometry().top());
        if (mode == CalendarDisplayMode::month) {
            // Six weeks below the weekday header, the last one whole.
            QCOMPARE(month->layout().cells().size(), 42);
            QVERIFY(month->layout().cells().last().rect.bottom() <= month->height());
        } else {
            // Scrolled to the end, midnight shows above the messages.
            QScrollBar *bar = hours->verticalScrollBar();
            bar->setValue(bar->maximum());
            QWidget *canvas = f.find<WeekTimeGrid>(u"weekTimeGrid"_s)->canvas();
            QCOMPARE(canvas->mapTo(&view, QPoint(0, canvas->height())).y(), gridBottom());
        }

        QTest::mouseClick(f.find<QToolButton>(u"bannerFoldButton"_s), Qt::LeftButton);
        QTRY_COMPARE(room->height(), oneRow);
        QVERIFY(gridBottom() <= overlay->geometry().top());
    }

    // After a restart the calendar is built under a pointer that rests on
    // the month and has not moved since: Qt does not know yet that it is
    // there. A message that comes then moves no day, so the click the user
    // aimed at a day lands on it; the room is taken once the pointer goes.
    void bannersWaitForAPointerThatHasNotMoved()
    {
        QWidget window;
        ScreenFixture f;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint resting = window.mapToGlobal(QPoint(550, 400));
        QCursor::setPos(resting);
        QTRY_VERIFY(window.underMouse());
        WeekCalendarView &view = f.make();
        column->addWidget(&view);
        view.show();
        auto *month = f.find<MonthCalendarGrid>(u"monthCalendarGrid"_s);
        QTRY_VERIFY(month->isVisible());
        // The first layout passes settle before the message comes.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(QApplication::widgetAt(resting), month);
        // On a display, Qt marks a widget shown under a resting pointer only
        // when the pointer next moves; offscreen marks it at once. Leave the
        // view as a display would, so only the pointer's place tells.
        view.setAttribute(Qt::WA_UnderMouse, false);
        for (QWidget *child : view.findChildren<QWidget *>())
            child->setAttribute(Qt::WA_UnderMouse, false);
        const QPoint monthTop = month->mapToGlobal(QPoint(0, 0));
        const QSize monthSize = month->size();

        f.inputs.calendarError = u"Google Calendarの同期に失敗しました。"_s;
        f.refresh();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(f.find(u"calendarSyncBanner"_s)->isVisible());
        QCOMPARE(month->mapToGlobal(QPoint(0, 0)), monthTop);
        QCOMPARE(month->size(), monthSize);
        QCOMPARE(f.find(u"bannerRoom"_s)->height(), 0);

        QTest::mouseMove(f.find(u"calendarHeader"_s), QPoint(5, 5));
        QTRY_VERIFY(f.find(u"bannerRoom"_s)->height() > 0);
    }

    // A shown banner lays itself out once, not on every turn of the event
    // loop: the window stays idle.
    void shownBannerLeavesTheLoopIdle()
    {
        ScreenFixture f;
        f.inputs.taskSyncError = u"同期できませんでした。"_s;
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        auto *overlay = f.find(u"bannerOverlay"_s);
        QVERIFY(overlay->isVisible());
        EventCounter layouts(QEvent::LayoutRequest);
        overlay->installEventFilter(&layouts);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(layouts.count, 0);
    }

    void writeTargetNoticeWhenEventsCannotBeCreated()
    {
        ScreenFixture f;
        f.inputs.canCreateEvent = false;
        int opened = 0;
        f.inputs.openSettings = [&] { ++opened; };
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(f.find(u"writeTargetNotice"_s)->isVisible());
        QTest::mouseClick(f.find<QToolButton>(u"writeTargetSettingsLink"_s), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(!f.find<QAction>(u"addEventAction"_s)->isEnabled());
        QVERIFY(f.find<QAction>(u"addTaskAction"_s)->isEnabled());
        f.inputs.canCreateEvent = true;
        f.refresh();
        QVERIFY(!f.find(u"writeTargetNotice"_s)->isVisible());
    }

    // Each side shows its own last sync; a later one of the other side
    // never stands in for it.
    void statusShowsEachSidesSync_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("taskSync");
        QTest::addColumn<std::optional<QDateTime>>("calendarSync");
        QTest::addColumn<QString>("text");
        const auto t5 = std::optional(at(wednesday, QTime(10, 0, 5)));
        const auto t30 = std::optional(at(wednesday, QTime(10, 0, 30)));
        const std::optional<QDateTime> none;
        QTest::newRow("calendar later")
            << t5 << t30 << u"同期: Tasks 10:00:05、Calendar 10:00:30"_s;
        QTest::newRow("tasks later") << t30 << t5 << u"同期: Tasks 10:00:30、Calendar 10:00:05"_s;
        QTest::newRow("task only") << t5 << none << u"同期: Tasks 10:00:05、Calendar 未同期"_s;
        QTest::newRow("calendar only") << none << t30 << u"同期: Tasks 未同期、Calendar 10:00:30"_s;
        QTest::newRow("none") << none << none << u"今すぐ同期"_s;
    }
    void statusShowsEachSidesSync()
    {
        QFETCH(std::optional<QDateTime>, taskSync);
        QFETCH(std::optional<QDateTime>, calendarSync);
        QFETCH(QString, text);
        ScreenFixture f;
        f.inputs.taskSyncDate = taskSync;
        f.inputs.calendarSyncDate = calendarSync;
        f.make();
        auto *button = f.find<QToolButton>(u"syncStatusButton"_s);
        QCOMPARE(button->text(), text);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), text);
    }

    // A double press starts one sync; the button reads "同期中…" until it ends.
    void doublePressStartsOneSync()
    {
        ScreenFixture f;
        int started = 0;
        f.inputs.manualSync = [&]() -> QCoro::Task<> {
            ++started;
            co_await f.clock.sleep(std::chrono::seconds(5));
        };
        WeekCalendarView &view = f.make();
        view.show();
        auto *button = f.find<QToolButton>(u"syncStatusButton"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        view.startManualSync();
        QCOMPARE(started, 1);
        QVERIFY(view.isManualSyncing());
        QCOMPARE(button->text(), u"同期中…"_s);
        QVERIFY(!button->isEnabled());
        f.clock.advance(std::chrono::seconds(5));
        QVERIFY(!view.isManualSyncing());
        QCOMPARE(button->text(), u"今すぐ同期"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(started, 2);
        f.clock.advance(std::chrono::seconds(5));
    }

    void stoppedSyncingOffersNoSync_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("taskSync");
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("synced before") << std::optional(at(wednesday, QTime(10, 0))) << true;
        // It would read "今すぐ同期".
        QTest::newRow("never synced") << std::optional<QDateTime>() << false;
    }
    // While syncing waits for Dorvik to open again, the bar keeps only the
    // time of the last sync: nothing offers a sync or says when the next
    // one comes.
    void stoppedSyncingOffersNoSync()
    {
        QFETCH(std::optional<QDateTime>, taskSync);
        QFETCH(bool, buttonShown);
        ScreenFixture f;
        f.inputs.taskSyncDate = taskSync;
        f.inputs.syncHeld = u"止まっています"_s;
        WeekCalendarView &view = f.make();
        view.show();
        auto *button = f.find<QToolButton>(u"syncStatusButton"_s);
        QCOMPARE(button->isVisible(), buttonShown);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->toolTip().isEmpty());
        QVERIFY(!f.find<QLabel>(u"syncIntervalsText"_s)->isVisible());

        f.inputs.syncHeld.reset();
        view.setInputs(f.inputs);
        QVERIFY(button->isVisible() && button->isEnabled());
        QVERIFY(f.find<QLabel>(u"syncIntervalsText"_s)->isVisible());
    }

    void sampleModeDisablesTheSyncButton()
    {
        ScreenFixture f;
        f.inputs.sampleMode = true;
        f.make();
        QVERIFY(!f.find<QToolButton>(u"syncStatusButton"_s)->isEnabled());
    }

    // At the narrowest window the calendar screen gets and at a wide one,
    // light and dark, the status bar shows its texts whole, while a sync
    // backs off too, each readable on the bar. For a person to look at,
    // under the build folder ("screenshots").
    void statusBarFitsAndReads_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("backingOff");
        for (const int width : {760 - 58, 1380}) {
            for (const bool dark : {false, true}) {
                for (const bool backingOff : {false, true})
                    QTest::addRow("%s %s%s", width < 900 ? "narrow" : "wide",
                                  dark ? "dark" : "light", backingOff ? " backing off" : "")
                        << width << dark << backingOff;
            }
        }
    }
    void statusBarFitsAndReads()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, backingOff);
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        ScreenFixture f;
        f.inputs.isCompactWindow = width < 900;
        f.inputs.taskSyncDate = at(wednesday, QTime(9, 59, 45));
        f.inputs.calendarSyncDate = at(wednesday, QTime(10, 0, 0));
        if (backingOff)
            f.inputs.taskBackOffUntil = at(wednesday, QTime(10, 4, 45));
        WeekCalendarView &view = f.make();
        view.resize(width, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // The texts never widen the screen past the window's room.
        QCOMPARE(view.width(), width);

        auto *bar = f.find(u"calendarStatusBar"_s);
        auto *button = f.find<QToolButton>(u"syncStatusButton"_s);
        auto *intervals = f.find<QLabel>(u"syncIntervalsText"_s);
        const auto inBar = [&](const QWidget *part) {
            return QRect(part->mapTo(bar, QPoint()), part->size());
        };
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(u"%1 < %2"_s.arg(button->width()).arg(button->sizeHint().width())));
        const int linesHigh = intervals->wordWrap() ? intervals->heightForWidth(intervals->width())
                                                    : intervals->fontMetrics().height();
        QVERIFY(intervals->height() >= linesHigh);
        if (!intervals->wordWrap())
            QVERIFY(intervals->width() >=
                    intervals->fontMetrics().horizontalAdvance(intervals->text()));
        QVERIFY(bar->rect().contains(inBar(button)));
        QVERIFY(bar->rect().contains(inBar(intervals)));
        QVERIFY(!inBar(button).intersects(inBar(intervals)));

        const auto looks = [&](const QWidget *part, const QRect &area) {
            return view.grab(QRect(part->mapTo(&view, area.topLeft()), area.size())).toImage();
        };
        // The time's text, clear of the symbol before it.
        const int textStart = button->iconSize().width() + 6;
        const double timeContrast =
            inkContrast(looks(button, button->rect().adjusted(textStart, 0, 0, 0)));
        const double intervalsContrast = inkContrast(looks(intervals, intervals->rect()));
        QVERIFY2(timeContrast >= 4.5, qPrintable(QString::number(timeContrast)));
        QVERIFY2(intervalsContrast >= 4.5, qPrintable(QString::number(intervalsContrast)));

        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString name =
            u"status-bar-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(view.grab().save(folder + u'/' + name + u".png"_s));
    }

    // The add menu shows the keys of the 追加 menu and registers none.
    void addMenuShowsTheShortcutSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::newRow("defaults") << QString() << QString() << u"Ctrl+N"_s;
        QTest::newRow("N with option") << u"N"_s << u"commandOption"_s << u"Ctrl+Alt+N"_s;
        QTest::newRow("empty key") << u""_s << u"commandShift"_s << u"Ctrl+Shift+N"_s;
    }
    void addMenuShowsTheShortcutSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, modifiers);
        QFETCH(QString, shown);
        ScreenFixture f;
        int created = 0;
        f.inputs.createEvent = [&] { ++created; };
        f.make();
        if (!key.isNull())
            f.settings.setValue(SettingsKeys::shortcutEventKey, key);
        if (!modifiers.isNull())
            f.settings.setValue(SettingsKeys::shortcutEventModifiers, modifiers);
        auto *addEvent = f.find<QAction>(u"addEventAction"_s);
        QCOMPARE(addEvent->text(), u"予定を追加\t"_s + shown);
        QVERIFY(addEvent->shortcut().isEmpty());
        QCOMPARE(f.find<QAction>(u"addTaskAction"_s)->text(), u"タスクを追加\tCtrl+Shift+N"_s);
        addEvent->trigger();
        QCOMPARE(created, 1);
    }

    // Real key presses on the window: Ctrl+Left and Ctrl+Right step, Ctrl+T
    // returns to today.
    void navigationShortcuts()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.setDisplayMode(CalendarDisplayMode::week);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Through the window system, as a real key press travels.
        QWindow *window = view.windowHandle();
        // A button's shortcut animates a click: it lands a moment later.
        QTest::keyClick(window, Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(view.navigation().weekStart, QDate(2026, 2, 22));
        QTest::keyClick(window, Qt::Key_Right, Qt::ControlModifier);
        QTRY_COMPARE(view.navigation().weekStart, QDate(2026, 3, 1));
        QTest::keyClick(window, Qt::Key_Right, Qt::ControlModifier);
        QTRY_COMPARE(view.navigation().weekStart, QDate(2026, 3, 8));
        const int scrolls = view.navigation().scrollToNowRequest;
        QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(view.navigation().weekStart, QDate(2026, 3, 1));
        QCOMPARE(view.navigation().scrollToNowRequest, scrolls + 1);
        QVERIFY(view.navigation().dayTracking.followsToday);

        auto *previous = f.find<QAbstractButton>(u"previousButton"_s);
        QCOMPARE(previous->accessibleName(), u"前の週または月"_s);
        QCOMPARE(previous->toolTip(), u"前の週／月（Ctrl+←）"_s);
        QCOMPARE(f.find<QAbstractButton>(u"nextButton"_s)->accessibleName(), u"次の週または月"_s);
        QCOMPARE(f.find<QAbstractButton>(u"todayButton"_s)->toolTip(), u"今日へ移動（Ctrl+T）"_s);
    }

    void doubleClickOnTheEmptyHeaderMaximises()
    {
        ScreenFixture f;
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseDClick(f.find(u"headerZoomArea"_s), Qt::LeftButton);
        QTRY_VERIFY(view.isMaximized());
        QTest::mouseDClick(f.find(u"headerZoomArea"_s), Qt::LeftButton);
        QTRY_VERIFY(!view.isMaximized());
    }

    void panelListsTheSelectedDaysItems()
    {
        ScreenFixture f;
        f.addTimed(u"today"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
        f.addTimed(u"tomorrow"_s, at(wednesday.addDays(1), QTime(9, 0)),
                   at(wednesday.addDays(1), QTime(10, 0)));
        f.addAllDay(u"trip"_s, u"2026-03-03"_s, u"2026-03-05"_s);
        f.inputs.dataRevision = 1;
        WeekCalendarView &view = f.make();
        QCOMPARE(view.panelDay(), wednesday);
        const auto sections = view.dayPanel()->sections();
        QCOMPARE(sections.size(), 1);
        QCOMPARE(keysOf(sections.first().events), (QStringList{u"trip"_s, u"today"_s}));
        QCOMPARE(f.find<QLabel>(u"dayPanelSummary"_s)->text(), u"予定2件・未完了タスク0件"_s);
    }

    void panelWidthFollowsSampleMode_data()
    {
        QTest::addColumn<bool>("sampleMode");
        QTest::addColumn<int>("expected");
        QTest::newRow("standard") << false << 280;
        QTest::newRow("sample mode") << true << 224;
    }
    void panelWidthFollowsSampleMode()
    {
        QFETCH(bool, sampleMode);
        QFETCH(int, expected);
        ScreenFixture f;
        f.inputs.sampleMode = sampleMode;
        WeekCalendarView &view = f.make();
        view.resize(1300, 800);
        view.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(view.dayPanel()->width(), expected);
        f.inputs.isCompactWindow = true;
        f.refresh();
        QVERIFY(view.dayPanel()->isHidden());
    }

    // At the narrowest window the calendar screen gets (760 less the 58 of
    // the sidebar), the compact header shows every control whole: the week
    // title with its year, and the three action buttons inside their frame.
    void headerFitsTheNarrowestWindow_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("week");
        QTest::newRow("week across the new year") << QDate(2026, 12, 30) << true;
        QTest::newRow("week in one month") << QDate(2026, 3, 18) << true;
        QTest::newRow("month") << QDate(2026, 12, 30) << false;
    }

    void headerFitsTheNarrowestWindow()
    {
        QFETCH(QDate, today);
        QFETCH(bool, week);
        ScreenFixture f;
        f.clock.setNow(at(today, QTime(10, 0)));
        f.inputs.isCompactWindow = true;
        WeekCalendarView &view = f.make();
        view.resize(760 - 58, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (week)
            QTest::mouseClick(f.find<QToolButton>(u"displayModeWeek"_s), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto *header = f.find(u"calendarHeader"_s);
        QVERIFY(header->minimumSizeHint().width() <= header->width());
        auto *title = f.find<CalendarHeaderTitle>(u"headerTitle"_s);
        QVERIFY2(title->contentWidth() <= title->width(),
                 qPrintable(u"%1 > %2"_s.arg(title->contentWidth()).arg(title->width())));
        auto *actions = f.find(u"headerActions"_s);
        QCOMPARE(actions->width(), 110);
        // Whole, side by side, in a capsule that keeps its padding.
        QList<QRect> buttons;
        for (const QToolButton *button : actions->findChildren<QToolButton *>()) {
            if (!button->isVisible())
                continue;
            const QRect inFrame(button->mapTo(actions, QPoint()), button->size());
            QVERIFY2(actions->rect().contains(inFrame), qPrintable(button->objectName()));
            for (const QRect &other : std::as_const(buttons))
                QVERIFY2(!other.intersects(inFrame), qPrintable(button->objectName()));
            buttons.append(inFrame);
            const QWidget *capsule = button->parentWidget();
            QVERIFY(capsule->width() >= capsule->sizeHint().width());
        }
        QCOMPARE(buttons.size(), 3);
        QVERIFY(view.grab().save(QCoreApplication::applicationDirPath() + u"/header-"_s +
                                 QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                                 u".png"_s));
    }

    // The compact window hides the panel beside the grid and offers it in a
    // popup under the header's button instead; a click elsewhere closes it.
    void compactWindowOpensThePanelInAPopup()
    {
        ScreenFixture f;
        f.addTimed(u"today"_s, at(wednesday, QTime(9, 0)), at(wednesday, QTime(10, 0)));
        f.inputs.dataRevision = 1;
        WeekCalendarView &view = f.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *button = f.find<QToolButton>(u"compactPanelButton"_s);
        QVERIFY(button->isHidden());

        f.inputs.isCompactWindow = true;
        f.refresh();
        QVERIFY(button->isVisible());
        QSignalSpy changes(&view, &WeekCalendarView::showsCompactPanelChanged);
        button->click();
        QVERIFY(view.showsCompactPanel());
        DayTaskPanel *panel = view.compactPanel();
        QCOMPARE(panel->size(), QSize(320, 560));
        QCOMPARE(keysOf(panel->sections().first().events), QStringList{u"today"_s});
        QCOMPARE(panel->findChild<QLabel *>(u"dayPanelSummary"_s)->text(),
                 u"予定1件・未完了タスク0件"_s);

        // A new event shows in the open popup too.
        f.addTimed(u"later"_s, at(wednesday, QTime(15, 0)), at(wednesday, QTime(16, 0)));
        f.inputs.dataRevision = 2;
        f.refresh();
        QCOMPARE(keysOf(panel->sections().first().events), (QStringList{u"today"_s, u"later"_s}));

        QTest::mouseClick(panel->window(), Qt::LeftButton, {}, QPoint(-20, -20));
        QTRY_VERIFY(!view.showsCompactPanel());
        QCOMPARE(changes.count(), 2);

        // Leaving the compact width closes the popup and hides its button.
        button->click();
        QVERIFY(view.showsCompactPanel());
        f.inputs.isCompactWindow = false;
        f.refresh();
        QTRY_VERIFY(!view.showsCompactPanel());
        QVERIFY(button->isHidden());
    }
};

QTEST_MAIN(WeekCalendarViewTest)
#include "tst_WeekCalendarView.moc"
