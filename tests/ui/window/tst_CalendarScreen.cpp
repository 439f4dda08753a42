// The calendar screen inside the main window: made while signed in, gone
// after signing out, fed with the window's cache, status and actions.

#include "WindowFixture.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/window/SyncScheduler.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <ctime>

using namespace Qt::StringLiterals;
using Case = GoogleSignInService::State::Case;

namespace {

// Setting TZ alone may not reach the C library, which can keep the zone it has already read;
// tzset() makes it read the variable again.
void useTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Keeps order and duplicates, so comparing the result with a list also catches an event shown
// twice.
QStringList keysOf(const QList<std::shared_ptr<CalendarEventRecord>> &events)
{
    QStringList keys;
    for (const auto &event : events)
        keys.append(event->remoteKey());
    return keys;
}

} // namespace

// These cases check the seam between the main window and its calendar screen: when the screen
// exists, which inputs it receives, and where its actions lead. Most start from signedInWindow(),
// which waits for the first sync and takes write access away from the synced calendars, then add
// the records they need. The screen belongs to the window and is destroyed on sign-out or a change
// of section, so a pointer to it must not be kept across either.
class tst_CalendarScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init()
    {
        // The zone comes before the fixture, so that the window and its dates are made under it.
        useTimeZone("Asia/Tokyo");
        m_f = std::make_unique<WindowFixture>();
    }
    void cleanup() { m_f.reset(); }

    void signingInShowsTheScreenAndSigningOutRemovesIt();
    void screenGetsTheWindowsCacheAndCalendars();
    void statusBarDoublePressSyncsOnce();
    void openersOnlyRecordTheRequest();
    void settingsReachTheScreenOnce_data();
    void settingsReachTheScreenOnce();

private:
    ContentView &signedInWindow();
    void addCalendar(const QString &id, const QString &title, const QString &accessRole,
                     bool isVisible, bool isDefault);
    std::shared_ptr<CalendarEventRecord> addEvent(const QString &calendar, const QString &id);

    std::unique_ptr<WindowFixture> m_f;
};

ContentView &tst_CalendarScreen::signedInWindow()
{
    // The cached address is stored before the window is shown, so the window already finds the
    // account when it starts.
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountA);
    // On failure QVERIFY runs a plain return, which does not compile in a function that returns a
    // reference. The lambda gives it a void function to leave. A failure is still recorded, but
    // this helper goes on.
    [&] { QVERIFY(m_f->waitForState(Case::signedIn)); }();
    [&] {
        // Both first syncs have to finish here. One still running could bring the synced calendars
        // back with their own roles after the loop below, and would add to the pulls that a case
        // counts.
        QTRY_VERIFY(view.syncScheduler().taskSync().lastSyncedAt() &&
                    view.syncScheduler().calendarSync().lastSyncedAt());
    }();
    // The account's own calendars from the first sync become read-only, so
    // that each case decides which calendars may be written.
    for (const auto &calendar : m_f->context->fetch<CalendarRecord>()) {
        calendar->setAccessRole(u"reader"_s);
        calendar->setDefaultWriteTarget(false);
    }
    m_f->context->save();
    return view;
}

// Role, visibility and default mark are set independently, so a case can build combinations such
// as a read-only calendar marked as default.
void tst_CalendarScreen::addCalendar(const QString &id, const QString &title,
                                     const QString &accessRole, bool isVisible, bool isDefault)
{
    m_f->context->insert(std::make_shared<CalendarRecord>(id, title, u"#1685FF"_s, false, isVisible,
                                                          accessRole, isDefault, true, std::nullopt,
                                                          std::nullopt));
    m_f->context->save();
}

std::shared_ptr<CalendarEventRecord> tst_CalendarScreen::addEvent(const QString &calendar,
                                                                  const QString &id)
{
    // The day lies in March 2025, the month the screen opens on, so the event is in view without
    // paging.
    const QDateTime start(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::systemTimeZone());
    auto event = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, u"定例会議"_s, start,
        start.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, std::nullopt);
    m_f->context->insert(event);
    // Saving does not raise the data revision. A case that needs the screen to load the event has
    // to do that itself.
    m_f->context->save();
    return event;
}

void tst_CalendarScreen::signingInShowsTheScreenAndSigningOutRemovesIt()
{
    ContentView &view = m_f->show();
    QVERIFY(!view.weekCalendarView());
    QVERIFY(!m_f->find<WeekCalendarView>(u"weekCalendarView"_s));

    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    m_f->restore(WindowFixture::accountA);
    QVERIFY(m_f->waitForState(Case::signedIn));
    // A QPointer turns null when its widget is destroyed, so the check after signing out shows
    // that the screen is gone and not just hidden.
    QPointer<WeekCalendarView> first = view.weekCalendarView();
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), m_f->find(u"weekCalendarSlot"_s));
    QTRY_VERIFY(first->isVisible());
    // Moves away from today, so that a screen which kept its place would be on April when it is
    // shown again.
    first->shiftPeriod(7, 1);

    view.signOut();
    QVERIFY(m_f->waitForState(Case::signedOut));
    QVERIFY(!view.weekCalendarView());
    // The window lets go of the screen at once, but the widget may be destroyed on a later turn of
    // the event loop, hence the wait.
    QTRY_VERIFY(!first);

    // Shown again, the screen starts over on today's month.
    m_f->restore(WindowFixture::accountA);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QVERIFY(view.weekCalendarView());
    QCOMPARE(view.weekCalendarView()->navigation().monthDate.date().month(), 3);

    // Another section removes it too; it comes back from today, in the
    // week or month the user chose.
    view.weekCalendarView()->setDisplayMode(CalendarDisplayMode::week);
    // Two weeks ahead, today is outside the shown week. The weekDays() check below can therefore
    // pass only if the new screen starts from today again.
    view.weekCalendarView()->shiftPeriod(14, 0);
    view.setSelectedSection(AppSection::tasks);
    QVERIFY(!view.weekCalendarView());
    view.setSelectedSection(AppSection::calendar);
    QVERIFY(view.weekCalendarView());
    // The chosen mode outlives the screen, while its position does not.
    QCOMPARE(view.weekCalendarView()->navigation().displayMode, CalendarDisplayMode::week);
    const QDate today = m_f->clock->now().date();
    QVERIFY(view.weekCalendarView()->navigation().weekDays().contains(today));
    // The mode must also have reached the page on display, not just the navigation state.
    QVERIFY(view.weekCalendarView()->calendarPane()->currentWidget() !=
            view.weekCalendarView()->monthGrid());
}

void tst_CalendarScreen::screenGetsTheWindowsCacheAndCalendars()
{
    ContentView &view = signedInWindow();
    // The three calendars separate the rules: one is visible and default but read-only, one is
    // writable and default but hidden, and one is writable and visible but not default.
    addCalendar(u"b-read"_s, u"B 閲覧"_s, u"reader"_s, true, true);
    addCalendar(u"c-write"_s, u"C 書込"_s, u"writer"_s, false, true);
    addCalendar(u"d-own"_s, u"D 所有"_s, u"owner"_s, true, false);
    addEvent(u"d-own"_s, u"e1"_s);
    addEvent(u"c-write"_s, u"hidden-calendar"_s);
    m_f->context->insert(
        std::make_shared<TaskListRecord>(u"list-1"_s, u"個人"_s, true, std::nullopt, std::nullopt));
    auto task = std::make_shared<TaskRecord>(u"task-1"_s, u"list-1"_s, u"買い物"_s, std::nullopt,
                                             TaskRecord::statusNeedsAction, u"2025-03-05"_s,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    m_f->context->insert(task);
    m_f->context->save();
    // Raised once, after all records are stored, so that the screen derives its inputs from the
    // full set.
    view.state().bumpCalendarDataRevision();

    WeekCalendarView *screen = view.weekCalendarView();
    QVERIFY(screen);
    const WeekCalendarInputs &inputs = screen->inputs();
    QCOMPARE(inputs.email, WindowFixture::accountA);
    // The reader is no default; the hidden writer still is, and counts.
    QCOMPARE(inputs.defaultWriteCalendarID, std::optional<QString>(u"c-write"_s));
    // Being hidden does not take a calendar off the writable list; being read-only does.
    QCOMPARE(inputs.writableCalendarIDs, (QSet<QString>{u"c-write"_s, u"d-own"_s}));
    QVERIFY(inputs.canCreateEvent);
    // The event of the hidden calendar is stored but must not appear, although that calendar is
    // still the default for new events.
    QCOMPARE(keysOf(screen->events()),
             QStringList{CalendarEventRecord::remoteKeyFor(u"d-own"_s, u"e1"_s)});
    QVERIFY(screen->gridData().tasks.contains(task));
    QVERIFY(screen->gridData().writableCalendarIDs.contains(u"d-own"_s));

    // A grid's due move goes through the window's task actions.
    screen->gridActions().moveDue(task, u"2025-03-07"_s);
    QCOMPARE(task->dueDateKey(), std::optional<QString>(u"2025-03-07"_s));

    // A local deletion hides the event at once.
    const QString deletedKey = CalendarEventRecord::remoteKeyFor(u"d-own"_s, u"e1"_s);
    m_f->context->fetchByKey<CalendarEventRecord>(deletedKey)
        ->setLocalDeletedAt(QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC));
    // No revision is raised after this, so the change of hidden keys has to refresh the screen by
    // itself.
    view.state().setLocallyHiddenEventKeys({deletedKey});
    QVERIFY(screen->events().isEmpty());
}

void tst_CalendarScreen::statusBarDoublePressSyncsOnce()
{
    ContentView &view = signedInWindow();
    // Past the controllers' own two-second absorption of repeated requests.
    m_f->clock->advance(std::chrono::seconds(3));
    // The first sync has already pulled, so the counts are taken here and the presses are measured
    // as a difference from them.
    const int taskPulls = m_f->listPulls();
    const int calendarPulls = m_f->calendarPulls();
    auto *button = m_f->find<QToolButton>(u"syncStatusButton"_s);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The second press comes while the sync from the first is under way and must be absorbed by
    // it.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(view.weekCalendarView()->isManualSyncing());
    QTRY_VERIFY(!view.weekCalendarView()->isManualSyncing());
    // The button's own busy state can end before both controllers are idle. Waiting for them as
    // well lets an unwanted second pull show up in the counts.
    QTRY_VERIFY(!view.syncScheduler().taskSync().isSynchronizing() &&
                !view.syncScheduler().calendarSync().isSynchronizing());
    QCOMPARE(m_f->listPulls(), taskPulls + 1);
    QCOMPARE(m_f->calendarPulls(), calendarPulls + 1);
    QVERIFY(button->text().startsWith(u"同期: "_s));
}

void tst_CalendarScreen::openersOnlyRecordTheRequest()
{
    ContentView &view = signedInWindow();
    WeekCalendarView *screen = view.weekCalendarView();
    // signedInWindow() left no calendar writable, so a request for a new event must be ignored,
    // while quick add for a day is still recorded.
    QVERIFY(!screen->inputs().canCreateEvent);
    const QDateTime start(QDate(2025, 3, 4), QTime(15, 0), QTimeZone::systemTimeZone());
    screen->gridActions().quickAddEvent(start);
    QVERIFY(!view.state().calendarRequests().showingEventEditor);
    screen->gridActions().quickAdd(QDate(2025, 3, 4));
    QCOMPARE(view.state().calendarRequests().quickAddDate, std::optional<QDate>(QDate(2025, 3, 4)));

    // The revision is not raised here: saving a writable default calendar has to be enough to
    // change canCreateEvent.
    addCalendar(u"d-own"_s, u"D 所有"_s, u"owner"_s, true, true);
    screen = view.weekCalendarView();
    QVERIFY(screen->inputs().canCreateEvent);
    auto event = addEvent(u"d-own"_s, u"e1"_s);
    screen->gridActions().quickAddEvent(start);
    QCOMPARE(view.state().calendarRequests().newEventStart, std::optional<QDateTime>(start));
    QVERIFY(view.state().calendarRequests().showingEventEditor);
    // Editing and deleting are recorded in separate fields, so the second request must not clear
    // the first.
    screen->gridActions().editEvent(event);
    screen->gridActions().deleteEvent(event);
    QCOMPARE(view.state().calendarRequests().editingEvent, event);
    QCOMPARE(view.state().calendarRequests().eventToDelete, event);
    // Nothing was queued for Google by any of them.
    QCOMPARE(m_f->context->count<PendingCalendarMutation>(), 0);
}

// Each setting the screen shows reaches it, and lays its grids out once.
void tst_CalendarScreen::settingsReachTheScreenOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // Each row changes one setting and expects the default for the other, so a change that spills
    // over into the other value fails too.
    QTest::addColumn<int>("firstWeekday"); // Qt's numbering: Monday is 1
    QTest::addColumn<int>("displayStyle");

    // The setting and Qt count weekdays differently: the stored 2 means Monday, which Qt calls 1.
    // In the other row the default first day is Sunday, Qt's 7.
    QTest::newRow("first weekday") << SettingsKeys::firstWeekday << QVariant(2) << 1
                                   << int(CalendarEventDisplayStyle::minimal);
    QTest::newRow("display style") << SettingsKeys::calendarEventDisplayStyle << QVariant(u"dot"_s)
                                   << 7 << int(CalendarEventDisplayStyle::dot);
}

void tst_CalendarScreen::settingsReachTheScreenOnce()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, firstWeekday);
    QFETCH(int, displayStyle);
    ContentView &view = signedInWindow();
    WeekCalendarView *screen = view.weekCalendarView();
    QVERIFY(screen);
    // In week mode the first visible day is the week's first day, which is what the weekday check
    // reads.
    screen->setDisplayMode(CalendarDisplayMode::week);
    // The spy is made after the mode is switched, so the signals from that switch are not counted.
    QSignalSpy derived(screen, &WeekCalendarView::gridInputsChanged);

    m_f->settings->setValue(key, value);

    // Checked without a turn of the event loop, so the setting has to arrive while setValue()
    // runs. A count of 2 would mean that the grids were laid out twice for one change.
    QCOMPARE(derived.count(), 1);
    QCOMPARE(screen->visibleDays().first().dayOfWeek(), firstWeekday);
    QCOMPARE(int(screen->gridData().displayStyle), displayStyle);
}

// As the class is declared in this .cpp, its moc output is included below.
QTEST_MAIN(tst_CalendarScreen)
#include "tst_CalendarScreen.moc"
