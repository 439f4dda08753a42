// The event editor's saves in the main window: an edit of an existing event,
// a new event or series, their undo, and every refusal, which the editor
// shows itself while nothing changes; on a real store with FakeGoogle on
// loopback.

#include "CalendarEditFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "model/CalendarSeriesDraft.h"
#include "model/EventAccessSettings.h"
#include "model/EventReminders.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventRemindersPanel.h"
#include "ui/window/EventEditorActions.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/UndoHistory.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QPushButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

const QString eventID = u"meeting01"_s;
const QDateTime eventStart(QDate(2025, 3, 1), QTime(20, 0));

// What the editor showed when it opened. The values match the event that addSyncedEvent() stores,
// including its missing location. A save compares the edited fields with these, so a mismatch with
// the stored event would blur what a test changes.
EventEditorSaveValues::Fields openingFields()
{
    return {u"定例会議"_s, u"議題"_s, QString(), false, eventStart, eventStart.addSecs(3600)};
}

// Writes the time in UTC and names the zone beside it: in the zone that init() sets, 20:00 on 1
// March becomes 2025-03-01T11:00:00Z.
QJsonObject googleTime(const QDateTime &at)
{
    return {{u"dateTime"_s, at.toUTC().toString(Qt::ISODate)}, {u"timeZone"_s, u"Asia/Tokyo"_s}};
}

// A save in which the user changed nothing. Tests alter only `edited` or the optional values, so
// the difference from `opening` is exactly the edit under test.
EventEditorSaveValues unchangedValues()
{
    EventEditorSaveValues values;
    values.opening = openingFields();
    values.edited = openingFields();
    values.calendarID = CalendarEditFixture::calendarID;
    return values;
}

} // namespace

// Each test starts with a signed-in window and adds the calendar or event it needs itself. Saves
// go straight to the window's editor actions, except in the reminder test, which clicks through
// the sheet. Results are checked in up to four places: the local record, the queue of calendar
// rows, the undo stack and FakeGoogle. Rows leave the queue only while the event loop runs, hence
// the QTRY waits before FakeGoogle is read.
class tst_EventWindowActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void editQueuesOnePatchAndUndoes();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void untouchedFieldsKeepWhatASyncBrought();
    void undoRestoresOnlyWhatItsStepChanged_data();
    void undoRestoresOnlyWhatItsStepChanged();
    void backToTheCalendarsDefaultReminders_data();
    void backToTheCalendarsDefaultReminders();
    void saveOfAnEventGoneMeanwhileIsRefused_data();
    void saveOfAnEventGoneMeanwhileIsRefused();
    void createdEventColour_data();
    void createdEventColour();
    void refusedCreation_data();
    void refusedCreation();
    void createdEventAppliedThenDroppedExistsOnce();
    void seriesCreationHasNoUndo();
    void undoingACreationLeavesNoCopy();
    void undoingACreationSendsOnlyWhatGoogleMustHear_data();
    void undoingACreationSendsOnlyWhatGoogleMustHear();

private:
    // The event, on FakeGoogle and in the cache as a sync stored it, with
    // the calendar's default reminders unless `reminders` says otherwise.
    void addSyncedEvent(const QJsonObject &reminders = {});
    // Opens the editor of the event from the calendar screen and sets its
    // reminders in their panel: the calendar's default ones, or one of the
    // event's own.
    EventEditorSheet *editReminders(bool useDefault);
    // Gives nothing when the save is accepted, otherwise the refusal text that the editor would
    // show.
    std::optional<QString> save(const EventEditorSaveValues &values)
    {
        return m_f->view->eventEditorActions().saveEventEditor(m_event, values);
    }
    FakeCalendarStore &store() { return m_f->fake->calendar(CalendarEditFixture::accountA); }
    // These three count the requests FakeGoogle has received since the fixture was made, so a test
    // with earlier traffic must compare with a count taken before its own step.
    int patches() const { return m_f->requests(u"calendar.events.patch"_s); }
    int inserts() const { return m_f->requests(u"calendar.events.insert"_s); }
    int deletes() const { return m_f->requests(u"calendar.events.delete"_s); }

    std::unique_ptr<CalendarEditFixture> m_f;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_EventWindowActions::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
}

void tst_EventWindowActions::cleanup()
{
    // The record is let go before the fixture, so that the test does not hold it beyond the
    // context it came from.
    m_event.reset();
    m_f.reset();
}

void tst_EventWindowActions::addSyncedEvent(const QJsonObject &reminders)
{
    QJsonObject event{{u"id"_s, eventID},
                      {u"summary"_s, u"定例会議"_s},
                      {u"description"_s, u"議題"_s},
                      {u"start"_s, googleTime(eventStart)},
                      {u"end"_s, googleTime(eventStart.addSecs(3600))}};
    // Left out when empty: an event without this member stands on the calendar's default
    // reminders.
    if (!reminders.isEmpty())
        event.insert(u"reminders"_s, reminders);
    m_event = m_f->addSyncedEvent(event);
    QVERIFY(m_event);
    QCOMPARE(m_event->title(), u"定例会議"_s);
}

void tst_EventWindowActions::editQueuesOnePatchAndUndoes()
{
    addSyncedEvent();
    ContentView &view = *m_f->view;
    // Read after the event was added, so that the later comparison counts the save alone.
    const int revision = view.state().calendarDataRevision();
    EventEditorSaveValues values = unchangedValues();
    values.edited.title = u"週次定例"_s;
    values.eventColorID = u"5"_s;

    // Title and colour change in one save, and everything below expects one of each: one row, one
    // patch, one undo step and one new data revision.
    QCOMPARE(save(values), std::nullopt);

    QCOMPARE(m_event->title(), u"週次定例"_s);
    QCOMPARE(m_f->calendarRows(PendingCalendarKind::update).size(), 1);
    QCOMPARE(m_f->calendarRowCount(), 1);
    QTRY_COMPARE(patches(), 1);
    QCOMPARE(view.undoHistory().stack().count(), 1);
    QCOMPARE(view.undoHistory().stack().undoText(), EventActions::editActionName);
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    QVERIFY(!view.calendarWriteError());

    // The patch has arrived but is held unanswered, so its row is still queued. It is answered
    // before the undo, which then reverses a confirmed write and cannot fold into a waiting one.
    m_f->fake->clearFaults();
    m_f->fake->releaseHeld();
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    m_f->pressUndo();

    QCOMPARE(m_event->title(), u"定例会議"_s);
    // The colour goes back together with the title, as both belong to the same step. The event had
    // no colour of its own before.
    QCOMPARE(m_event->eventColorID(), std::nullopt);
    // The local record is back at once, but the undo's own patch still has to be sent before
    // FakeGoogle can show the old title.
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(store().event(CalendarEditFixture::calendarID, eventID).value(u"summary"_s),
             u"定例会議"_s);
}

void tst_EventWindowActions::refusedSaveChangesNothing_data()
{
    // The shared rows also declare the "situation" and "alert" columns, so a row added here must
    // give its values in that order.
    CalendarEditFixture::addRefusedMoveRows();
    // The controller's own text, whatever it says.
    QTest::newRow("the controller refuses the visibility") << u"visibility"_s << QString();
}

void tst_EventWindowActions::refusedSaveChangesNothing()
{
    QFETCH(QString, situation);
    QFETCH(QString, alert);
    ContentView &view = *m_f->view;
    // Only "reader" is made through the calendar's role. The other situations start from a
    // calendar the user owns and get their obstacle from makeUnmovable().
    m_f->addCalendar(situation == u"reader" ? u"reader"_s : u"owner"_s);
    m_event = m_f->addEvent(eventStart, eventStart.addSecs(3600));
    m_f->makeUnmovable(situation, m_event);
    EventEditorSaveValues values = unchangedValues();
    values.edited.title = u"週次定例"_s;
    // Well-formed JSON with a visibility the controller does not accept, so the refusal comes from
    // the controller and not from a failure to read the text.
    if (situation == u"visibility")
        values.accessSettingsJSON = u"{\"visibility\":\"secret\"}"_s;
    // Both counts are taken once the situation is set up, so that whatever it queued or sent is
    // not blamed on the save.
    const int rowsBefore = m_f->calendarRowCount();
    const int patchesBefore = patches();

    const std::optional<QString> refusal = save(values);

    QVERIFY(refusal && !refusal->isEmpty());
    // An empty expectation leaves the wording open; the check above still demands some text.
    if (!alert.isEmpty())
        QCOMPARE(*refusal, alert);
    QVERIFY(!view.calendarWriteError());
    // The refusal is returned to the caller and must not also be left as an error on the window or
    // the controller.
    QVERIFY(!m_f->calendarMutations->errorMessage());
    QCOMPARE(m_event->title(), u"定例会議"_s);
    QCOMPARE(m_f->calendarRowCount(), rowsBefore);
    QCOMPARE(view.undoHistory().stack().count(), 0);
    // Lets the event loop run once, so that a patch wrongly scheduled by the save would have a
    // chance to show.
    QTest::qWait(0);
    QCOMPARE(patches(), patchesBefore);
}

void tst_EventWindowActions::untouchedFieldsKeepWhatASyncBrought()
{
    addSyncedEvent();
    m_f->fake->clearFaults();
    // The editor opened; then a sync brings a new title from elsewhere.
    EventEditorSaveValues values = unchangedValues();
    // Goes straight into FakeGoogle's store, as another client's write would; the app learns of it
    // only by syncing.
    store().patchEvent(CalendarEditFixture::calendarID, eventID,
                       {{u"summary"_s, u"定例会議（場所変更）"_s}});
    m_f->clock->advance(std::chrono::seconds(3));
    // The task is kept in a local while the wait below runs the event loop that carries the sync
    // to its end.
    QCoro::Task<> sync = m_f->view->syncScheduler().runManualSync();
    QTRY_VERIFY(!m_f->view->syncScheduler().isManualSyncing());
    QTRY_COMPARE(m_event->title(), u"定例会議（場所変更）"_s);

    // `values` still holds the old title in both `opening` and `edited`. The record now has the
    // new one, but since the two old titles are equal, the title must not count as changed and
    // must not be written back.
    values.edited.location = u"会議室A"_s;
    QCOMPARE(save(values), std::nullopt);

    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    const QJsonObject onGoogle = store().event(CalendarEditFixture::calendarID, eventID);
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), u"定例会議（場所変更）"_s);
    QCOMPARE(onGoogle.value(u"location"_s).toString(), u"会議室A"_s);
    QCOMPARE(onGoogle.value(u"description"_s).toString(), u"議題"_s);
}

// Each row names a step made here, what Google is given after it, and the title, notes and start
// expected after the undo. The expected values mix the two: the step's own fields return to their
// first values, the others keep what came from elsewhere.
void tst_EventWindowActions::undoRestoresOnlyWhatItsStepChanged_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QJsonObject>("elsewhere"); // written on Google between step and undo
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QDateTime>("start");

    const QString renamed = u"定例会議（場所変更）"_s;
    const QDateTime nextDay = eventStart.addDays(1);
    // The drag takes the start from 20:00 to 22:00 and the undo takes it back to 20:00; the new
    // title and notes stay.
    QTest::newRow("move, then renamed and noted elsewhere")
        << u"move"_s << QJsonObject{{u"summary"_s, renamed}, {u"description"_s, u"新しい議題"_s}}
        << renamed << u"新しい議題"_s << eventStart;
    // Only the title was changed here, so the undo must leave the start on 2 March at 20:00, where
    // the other client put it.
    QTest::newRow("editor title, then noted and moved elsewhere")
        << u"title"_s
        << QJsonObject{{u"description"_s, u"新しい議題"_s},
                       {u"start"_s, googleTime(nextDay)},
                       {u"end"_s, googleTime(nextDay.addSecs(3600))}}
        << u"定例会議"_s << u"新しい議題"_s << nextDay;
    QTest::newRow("editor times, then renamed elsewhere")
        << u"times"_s << QJsonObject{{u"summary"_s, renamed}} << renamed << u"議題"_s << eventStart;
    QTest::newRow("editor notes, then renamed elsewhere")
        << u"notes"_s << QJsonObject{{u"summary"_s, renamed}} << renamed << u"議題"_s << eventStart;
}

// Ctrl+Z puts back what its step changed and nothing else: what another
// client wrote meanwhile survives, here and on Google.
void tst_EventWindowActions::undoRestoresOnlyWhatItsStepChanged()
{
    QFETCH(QString, step);
    QFETCH(QJsonObject, elsewhere);
    QFETCH(QString, title);
    QFETCH(QString, notes);
    QFETCH(QDateTime, start);
    addSyncedEvent();
    m_f->fake->clearFaults();
    // Two hours on, so the event runs from 22:00 to 23:00 and keeps its length of one hour.
    const QDateTime later = eventStart.addSecs(2 * 3600);
    EventEditorSaveValues values = unchangedValues();
    // The drag has its own action and makes its undo step there; the other steps only prepare
    // values for the save further down.
    if (step == u"move")
        m_f->view->eventActions().moveEvent(m_event, later);
    if (step == u"title")
        values.edited.title = u"週次定例"_s;
    if (step == u"times") {
        values.edited.start = later;
        values.edited.end = later.addSecs(3600);
    }
    if (step == u"notes")
        values.edited.notes = u"議題（更新）"_s;
    if (step != u"move")
        QCOMPARE(save(values), std::nullopt);
    QCOMPARE(m_f->view->undoHistory().stack().count(), 1);
    // The step has to reach Google before the other client writes, or its late patch would land on
    // top of that write.
    QTRY_COMPARE(m_f->calendarRowCount(), 0);

    store().patchEvent(CalendarEditFixture::calendarID, eventID, elsewhere);
    m_f->clock->advance(std::chrono::seconds(3));
    QCoro::Task<> sync = m_f->view->syncScheduler().runManualSync();
    QTRY_VERIFY(!m_f->view->syncScheduler().isManualSyncing());
    const QJsonObject synced = store().event(CalendarEditFixture::calendarID, eventID);
    // Makes sure the sync brought the other client's values into the record. Otherwise the undo
    // would run on old data and prove nothing about keeping them.
    QCOMPARE(m_event->title(), synced.value(u"summary"_s).toString());
    QCOMPARE(m_event->notes(), std::optional(synced.value(u"description"_s).toString()));
    m_f->pressUndo();
    QTRY_COMPARE(m_f->calendarRowCount(), 0);

    QCOMPARE(m_event->title(), title);
    QCOMPARE(m_event->notes(), std::optional(notes));
    QCOMPARE(m_event->startAt(), std::optional(start));
    const QJsonObject onGoogle = store().event(CalendarEditFixture::calendarID, eventID);
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), title);
    QCOMPARE(onGoogle.value(u"description"_s).toString(), notes);
    // Compared as points in time: 11:00 in UTC equals 20:00 in Tokyo, so the form in which the
    // time is stored does not matter.
    QCOMPARE(
        QDateTime::fromString(onGoogle.value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                              Qt::ISODate),
        start);
}

// Works through real clicks and leaves the sheet open with the change unsaved; the caller still
// has to press the primary button. Gives null when the sheet or the panel did not open.
EventEditorSheet *tst_EventWindowActions::editReminders(bool useDefault)
{
    m_f->view->weekCalendarView()->inputs().editEvent(m_event);
    EventEditorSheet *sheet = m_f->view->eventEditor().sheet();
    if (!sheet)
        return nullptr;
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"eventEditorRemindersButton"_s),
                      Qt::LeftButton);
    EventRemindersPanel *panel = sheet->options().remindersPanel();
    if (!panel)
        return nullptr;
    auto *box = panel->findChild<QCheckBox *>(u"eventRemindersUseDefault"_s);
    // A click toggles the box, so it is clicked only when it does not yet show the wanted state.
    if (box->isChecked() != useDefault)
        QTest::mouseClick(box, Qt::LeftButton);
    // One click adds one reminder, which is why the caller later expects exactly one override.
    if (!useDefault)
        QTest::mouseClick(panel->findChild<QPushButton *>(u"eventRemindersAdd"_s), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton *>(u"eventRemindersDone"_s), Qt::LeftButton);
    return sheet;
}

void tst_EventWindowActions::backToTheCalendarsDefaultReminders_data()
{
    QTest::addColumn<bool>("byUndo");
    // An event with a reminder of its own, ticked back to the default.
    QTest::newRow("ticked in the editor") << false;
    // An event on the default given one of its own, then Ctrl+Z.
    QTest::newRow("undo of an added reminder") << true;
}

// Google keeps the event's own reminders through an update that asks only
// for the default ones, and refuses the two together; the app clears them.
void tst_EventWindowActions::backToTheCalendarsDefaultReminders()
{
    QFETCH(bool, byUndo);
    const QJsonArray ownTen{QJsonObject{{u"method"_s, u"popup"_s}, {u"minutes"_s, 10}}};
    // Each case starts from the opposite of what it does: the undo case from the calendar's
    // default, the other from an own popup reminder at 10 minutes.
    addSyncedEvent(byUndo ? QJsonObject()
                          : QJsonObject{{u"useDefault"_s, false}, {u"overrides"_s, ownTen}});
    m_f->fake->clearFaults();

    EventEditorSheet *sheet = editReminders(!byUndo);
    QVERIFY(sheet);
    // The title is changed in the same save, so that the undo has to bring back title and
    // reminders in one step.
    if (byUndo)
        sheet->setTitle(u"週次定例"_s);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"eventEditorPrimary"_s), Qt::LeftButton);
    QCOMPARE(m_f->view->undoHistory().stack().count(), 1);
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    if (byUndo) {
        // Proves that the added reminder did reach Google. Without this, the final checks would
        // also pass if it had never been sent.
        QCOMPARE(store()
                     .event(CalendarEditFixture::calendarID, eventID)
                     .value(u"reminders"_s)
                     .toObject()
                     .value(u"overrides"_s)
                     .toArray()
                     .size(),
                 1);
        // Offscreen, the window is not made active again when the editor closes.
        m_f->view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
        m_f->pressUndo();
        // Shows that the key press was received and used up the only step.
        QVERIFY(!m_f->view->undoHistory().stack().canUndo());
        QTRY_COMPARE(m_f->calendarRowCount(), 0);
    }

    const QJsonObject onGoogle = store().event(CalendarEditFixture::calendarID, eventID);
    const QJsonObject reminders = onGoogle.value(u"reminders"_s).toObject();
    // toBool() gives false for a missing member, so Google must state the default explicitly.
    QCOMPARE(reminders.value(u"useDefault"_s).toBool(), true);
    // Holds for an empty list as well as for a missing one, as toArray() gives an empty array for
    // both.
    QCOMPARE(reminders.value(u"overrides"_s).toArray(), QJsonArray());
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), u"定例会議"_s);
    QVERIFY(!m_f->calendarMutations->errorMessage());
    QCOMPARE(EventReminders::decode(m_event->remindersJSON())->useDefault, true);
}

void tst_EventWindowActions::saveOfAnEventGoneMeanwhileIsRefused_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("deleted here") << false;
    QTest::newRow("gone from the cache") << true;
}

void tst_EventWindowActions::saveOfAnEventGoneMeanwhileIsRefused()
{
    QFETCH(bool, removed);
    m_f->addCalendar();
    m_event = m_f->addEvent(eventStart, eventStart.addSecs(3600));
    // The event can vanish in two ways: taken out of the cache, or still there but marked as
    // deleted. In the first case m_event keeps the record alive, so the save is given a record the
    // cache no longer has.
    if (removed)
        m_f->context->remove(m_event);
    else
        m_event->setLocalDeletedAt(eventStart);
    m_f->context->save();
    EventEditorSaveValues values = unchangedValues();
    values.edited.location = u"会議室A"_s;

    // Both ways end in the same text, and the typed location must leave no row and no undo step
    // behind.
    QCOMPARE(save(values), std::optional(EventEditorActions::changedMeanwhileText));

    QCOMPARE(m_f->calendarRowCount(), 0);
    QCOMPARE(m_f->view->undoHistory().stack().count(), 0);
    QVERIFY(!m_f->view->calendarWriteError());
}

// The palette stored by the test knows only colour 5. The other rows all expect #1685FF, the
// calendar's colour, whether the ID is missing from the palette, the calendar's colour was picked
// or no ID is given.
void tst_EventWindowActions::createdEventColour_data()
{
    QTest::addColumn<std::optional<QString>>("colorID");
    QTest::addColumn<QString>("colorHex");
    QTest::newRow("from the palette") << std::optional(u"5"_s) << u"#FBD75B"_s;
    QTest::newRow("missing from the palette") << std::optional(u"9"_s) << u"#1685FF"_s;
    QTest::newRow("calendar colour chosen") << std::optional(QString()) << u"#1685FF"_s;
    QTest::newRow("no colour ID") << std::optional<QString>() << u"#1685FF"_s;
}

void tst_EventWindowActions::createdEventColour()
{
    QFETCH(std::optional<QString>, colorID);
    QFETCH(QString, colorHex);
    ContentView &view = *m_f->view;
    m_f->settings->setValue(SettingsKeys::eventColorPalette, u"{\"5\":\"#FBD75B\"}"_s);
    m_f->addCalendar();
    // A title left over from an earlier request, unlike the one being saved. The creation must use
    // the saved title and clear this one.
    view.state().calendarRequests().newEventTitle = u"買い物"_s;
    const int revision = view.state().calendarDataRevision();
    EventEditorSaveValues values = unchangedValues();
    values.edited.title = u"新しい予定"_s;
    values.eventColorID = colorID;
    values.timeZoneID = u"Asia/Tokyo"_s;

    QCOMPARE(view.eventEditorActions().createEvent(values), std::nullopt);

    const auto rows = m_f->calendarRows(PendingCalendarKind::create);
    QCOMPARE(rows.size(), 1);
    // createEvent() returns only a refusal, so the new record is found through the key in its
    // queued row.
    const auto created =
        m_f->context->fetchByKey<CalendarEventRecord>(rows.first()->eventRemoteKey());
    QCOMPARE(created->title(), u"新しい予定"_s);
    QCOMPARE(created->colorHex(), std::optional(colorHex));
    QCOMPARE(view.undoHistory().stack().undoText(), EventEditorActions::createActionName);
    // A creation raises the data revision by exactly one, like an edit.
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    QCOMPARE(view.state().calendarRequests().newEventTitle, QString());
}

void tst_EventWindowActions::refusedCreation_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("read-only calendar")
        << u"reader"_s << EventEditorActions::noWritableCalendarText;
    QTest::newRow("unknown calendar") << u"unknown"_s << EventEditorActions::noWritableCalendarText;
    QTest::newRow("cache save fails")
        << u"save fails"_s << CalendarMutationController::createSaveFailedMessage;
}

void tst_EventWindowActions::refusedCreation()
{
    QFETCH(QString, situation);
    QFETCH(QString, refusal);
    ContentView &view = *m_f->view;
    // For "unknown" no calendar is added at all, though the values still name one.
    if (situation != u"unknown")
        m_f->addCalendar(situation == u"reader" ? u"reader"_s : u"owner"_s);
    // Armed after the calendar is stored, so that the failure hits the save made by the creation
    // and not the setup.
    if (situation == u"save fails")
        m_f->context->failNextSaveForTesting(u"disk full"_s);
    view.state().calendarRequests().newEventTitle = u"買い物"_s;

    QCOMPARE(view.eventEditorActions().createEvent(unchangedValues()), std::optional(refusal));

    QCOMPARE(m_f->calendarRowCount(), 0);
    // A failed cache save must not leave the new event behind as a record either.
    QCOMPARE(m_f->context->count<CalendarEventRecord>(), 0);
    QCOMPARE(view.undoHistory().stack().count(), 0);
    QVERIFY(!view.calendarWriteError());
    // The waiting title is cleared even though the creation was refused.
    QCOMPARE(view.state().calendarRequests().newEventTitle, QString());
    QTest::qWait(0);
    QCOMPARE(inserts(), 0);
}

void tst_EventWindowActions::createdEventAppliedThenDroppedExistsOnce()
{
    FakeCalendar calendar;
    calendar.id = CalendarEditFixture::calendarID;
    calendar.summary = u"仕事"_s;
    // The calendar is added on FakeGoogle too and not only in the cache, because this test needs
    // the insert to be carried out there.
    store().addCalendar(calendar);
    m_f->addCalendar();
    // FakeGoogle carries out the insert but drops the answer, so the app cannot tell whether the
    // event exists and has to try again.
    m_f->fake->injectFault(u"calendar.events.insert"_s, FakeFault::applyThenDrop());
    EventEditorSaveValues values = unchangedValues();
    values.edited.title = u"一度だけ"_s;

    QCOMPARE(m_f->view->eventEditorActions().createEvent(values), std::nullopt);
    QTRY_COMPARE(inserts(), 1);
    // Time is moved on before the retry, so that the retry does not depend on waiting in real
    // time.
    m_f->clock->advance(std::chrono::minutes(5));
    m_f->view->syncScheduler().retryCalendarMutations();
    QTRY_VERIFY(!m_f->calendarMutations->isProcessing());

    int copies = 0;
    FakeEventFilter all;
    for (const QJsonObject &event : store().listEvents(CalendarEditFixture::calendarID, all))
        copies += event.value(u"summary"_s).toString() == u"一度だけ"_s;
    // The count is checked on FakeGoogle: 0 would mean a lost event, 2 a retry that made a second
    // one.
    QCOMPARE(copies, 1);
}

void tst_EventWindowActions::seriesCreationHasNoUndo()
{
    ContentView &view = *m_f->view;
    m_f->addCalendar();
    // Put there beforehand to show that creating a series leaves the undo history as it is, both
    // its steps and its notice.
    view.undoHistory().setNotice(u"予定を削除しました"_s);
    CalendarSeriesDraft draft;
    draft.frequency = CalendarSeriesDraft::Frequency::weekly;
    draft.interval = 1;
    draft.count = 4;
    draft.ending = CalendarSeriesDraft::Ending::count;
    draft.timeZoneID = u"Asia/Tokyo"_s;

    QCOMPARE(view.eventEditorActions().createEventSeries(unchangedValues(), draft), std::nullopt);

    const auto rows = m_f->calendarRows(PendingCalendarKind::create);
    QCOMPARE(rows.size(), 1);
    // The whole series is one row that carries its draft as JSON, not one row for each of the 4
    // occurrences.
    QVERIFY(rows.first()->seriesCreationJSON());
    QCOMPARE(view.undoHistory().stack().count(), 0);
    QCOMPARE(view.undoHistory().notice(), std::optional(u"予定を削除しました"_s));
}

void tst_EventWindowActions::undoingACreationLeavesNoCopy()
{
    ContentView &view = *m_f->view;
    FakeCalendar calendar;
    calendar.id = CalendarEditFixture::calendarID;
    calendar.summary = u"仕事"_s;
    store().addCalendar(calendar);
    m_f->addCalendar();
    QCOMPARE(view.eventEditorActions().createEvent(unchangedValues()), std::nullopt);
    // The key is read from the row before the undo, which may take the row away.
    const auto created = m_f->context->fetchByKey<CalendarEventRecord>(
        m_f->calendarRows(PendingCalendarKind::create).first()->eventRemoteKey());

    // Undone in the same turn, before the queue had a chance to send.
    view.undoHistory().stack().undo();

    // Either outcome will do: the record is marked as deleted or is gone from the context.
    QVERIFY(created->localDeletedAt() || !created->isInContext());
    // The hidden key keeps the event off the calendar, whatever the queue still has to do.
    QVERIFY(view.state().locallyHiddenEventKeys().contains(created->remoteKey()));
    m_f->clock->advance(std::chrono::seconds(30));
    m_f->view->syncScheduler().retryCalendarMutations();
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    FakeEventFilter live;
    QVERIFY(store().listEvents(CalendarEditFixture::calendarID, live).isEmpty());
}

void tst_EventWindowActions::undoingACreationSendsOnlyWhatGoogleMustHear_data()
{
    QTest::addColumn<bool>("sentFirst");
    QTest::addColumn<int>("expectedInserts");
    QTest::addColumn<int>("expectedDeletes");
    // Before sending, the undo needs no request at all; afterwards it costs one delete on top of
    // the insert already made.
    QTest::newRow("undone before sending") << false << 0 << 0;
    QTest::newRow("undone once on Google") << true << 1 << 1;
}

// An unsent new event is taken back without a word to Google; one that
// reached Google is deleted there.
void tst_EventWindowActions::undoingACreationSendsOnlyWhatGoogleMustHear()
{
    QFETCH(bool, sentFirst);
    QFETCH(int, expectedInserts);
    QFETCH(int, expectedDeletes);
    ContentView &view = *m_f->view;
    FakeCalendar calendar;
    calendar.id = CalendarEditFixture::calendarID;
    calendar.summary = u"仕事"_s;
    store().addCalendar(calendar);
    m_f->addCalendar();
    EventEditorSaveValues values = unchangedValues();
    values.edited.title = u"取り消す予定"_s;
    QCOMPARE(view.eventEditorActions().createEvent(values), std::nullopt);
    const auto created = m_f->context->fetchByKey<CalendarEventRecord>(
        m_f->calendarRows(PendingCalendarKind::create).first()->eventRemoteKey());
    // An empty queue means that Google has answered the insert. In the other case the event loop
    // gets no turn between creation and undo.
    if (sentFirst)
        QTRY_COMPARE(m_f->calendarRowCount(), 0);

    view.undoHistory().stack().undo();

    QVERIFY(view.state().locallyHiddenEventKeys().contains(created->remoteKey()));
    m_f->clock->advance(std::chrono::seconds(30));
    view.syncScheduler().retryCalendarMutations();
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
    // The queue must also have come to rest before the requests are counted, or one still under
    // way could be missed.
    QTRY_VERIFY(!m_f->calendarMutations->isProcessing());
    QCOMPARE(inserts(), expectedInserts);
    QCOMPARE(deletes(), expectedDeletes);
    FakeEventFilter live;
    // Passes when nothing is listed, as in the unsent case; an event that is still listed must be
    // a cancelled one.
    for (const QJsonObject &event : store().listEvents(CalendarEditFixture::calendarID, live))
        QCOMPARE(event.value(u"status"_s).toString(), u"cancelled"_s);
}

QTEST_MAIN(tst_EventWindowActions)
#include "tst_EventWindowActions.moc"
