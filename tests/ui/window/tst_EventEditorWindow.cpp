/*
 * Drives a signed-in window and checks how the event editor sheet enters and leaves the window's
 * eventEditorSheet slot. Each test gets a new fixture with one calendar and one event, opens the
 * sheet through the week calendar's editEvent input, and then closes it, tries to save it or opens
 * its date picker. Closing is read from two sides: the identity the presentations hold for the
 * slot, and the editingEvent request in the window's state. The save tests also count queued
 * calendar rows and undo steps, so that a refused save is seen to leave both alone.
 */
#include "CalendarEditFixture.h"

#include "model/PendingCalendarKind.h"
#include "platform/SettingsKeys.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/window/EventEditorActions.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/UndoHistory.h"
#include "ui/window/WindowPresentations.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;

// The event editor in the window: the calendar's "edit" presents it in its
// slot, and closing it in any way empties the slot.
class tst_EventEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }
    void editPresentsTheEditorInItsSlot();
    void newRemoteKeyStillDismisses();
    void signOutClosesTheEditor();
    void savedEditClosesTheEditor();
    void refusedSaveKeepsTheEditorOpen();
    void refusedWriteIsDiscardedFromTheEditor();
    void datePickersStartOnTheStoredFirstWeekday_data();
    void datePickersStartOnTheStoredFirstWeekday();

private:
    EventEditorSheet *openEditor();

    std::unique_ptr<CalendarEditFixture> m_f;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_EventEditorWindow::init()
{
    // The zone is set first, before the fixture and the event's local times are made.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->addCalendar();
    // The event is in the store before the window signs in, so the window finds it there from the
    // start.
    m_event = m_f->addEvent(CalendarEditFixture::local(2025, 3, 5, 10, 0),
                            CalendarEditFixture::local(2025, 3, 5, 11, 0));
    m_f->signedInWindow();
}

// Takes the same input the calendar screen uses for its "edit". Gives null without a week calendar
// view, so callers check the pointer before they use it.
EventEditorSheet *tst_EventEditorWindow::openEditor()
{
    WeekCalendarView *screen = m_f->view->weekCalendarView();
    if (!screen)
        return nullptr;
    screen->inputs().editEvent(m_event);
    return m_f->view->eventEditor().sheet();
}

void tst_EventEditorWindow::editPresentsTheEditorInItsSlot()
{
    const QString key = m_event->remoteKey();
    EventEditorSheet *sheet = openEditor();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    // The slot is identified by the event's remote key, not by the record itself.
    QCOMPARE(m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet), key);
    QCOMPARE(m_f->view->state().calendarRequests().editingEvent, m_event);
    QCOMPARE(sheet->state().existingEvent, m_event);
    QCOMPARE(sheet->findChild<QLineEdit *>(u"eventEditorTitle"_s)->text(), m_event->title());
    QVERIFY(m_f->view->presentations().isEditorOpen());

    // Closing must clear both the slot and the request that filled it.
    sheet->findChild<QToolButton *>(u"eventEditorClose"_s)->click();
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!m_f->view->state().calendarRequests().editingEvent);
}

void tst_EventEditorWindow::newRemoteKeyStillDismisses()
{
    // Read before the key changes: the slot has to go on reporting this old value.
    const QString key = m_event->remoteKey();
    EventEditorSheet *sheet = openEditor();
    QVERIFY(sheet);
    // Google's key replaces the local one, as when a create is confirmed.
    m_event->setRemoteKey(CalendarEditFixture::calendarID + u"|confirmed"_s);
    m_f->context->save();
    QCOMPARE(m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet), key);

    // The event's current key no longer equals the slot's identity here, so a dismissal that
    // looked the slot up by the current key would leave it occupied.
    sheet->reject();
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!m_f->view->presentations().isEditorOpen());
}

void tst_EventEditorWindow::signOutClosesTheEditor()
{
    // A QPointer, because signing out may delete the sheet. The check below accepts a deleted
    // sheet as well as a hidden one.
    QPointer<EventEditorSheet> sheet = openEditor();
    QVERIFY(sheet);
    m_f->view->signOut();
    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedOut));
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!m_f->view->state().calendarRequests().editingEvent);
}

void tst_EventEditorWindow::savedEditClosesTheEditor()
{
    QPointer<EventEditorSheet> sheet = openEditor();
    QVERIFY(sheet);
    sheet->setTitle(u"週次定例"_s);
    // Return in the title field submits the sheet, with no click on its save button.
    QTest::keyClick(sheet->findChild<QLineEdit *>(u"eventEditorTitle"_s), Qt::Key_Return);

    QVERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    QCOMPARE(m_event->title(), u"週次定例"_s);
    // One save makes one queued update and one undo step.
    QCOMPARE(m_f->calendarRows(PendingCalendarKind::update).size(), 1);
    QCOMPARE(m_f->view->undoHistory().stack().count(), 1);
}

// The event was deleted while the editor was open: the save is refused, and
// the typed title must survive in the open editor with the reason beside it.
void tst_EventEditorWindow::refusedSaveKeepsTheEditorOpen()
{
    const QString key = m_event->remoteKey();
    QPointer<EventEditorSheet> sheet = openEditor();
    QVERIFY(sheet);
    sheet->setTitle(u"週次定例"_s);
    // Marks the record as deleted behind the open sheet, which still holds the event it was opened
    // with.
    m_event->setLocalDeletedAt(CalendarEditFixture::local(2025, 3, 1, 9, 0));
    m_f->context->save();
    // Counted after the deletion is stored, so that only a row queued by the refused save would
    // change it.
    const int rowsBefore = m_f->calendarRowCount();

    QTest::keyClick(sheet->findChild<QLineEdit *>(u"eventEditorTitle"_s), Qt::Key_Return);

    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet), key);
    QCOMPARE(sheet->findChild<QLineEdit *>(u"eventEditorTitle"_s)->text(), u"週次定例"_s);
    // didSubmit must be false again and canSave() true, or the user could not try the save a
    // second time.
    QVERIFY(!sheet->state().didSubmit);
    QCOMPARE(sheet->state().validationMessage, EventEditorActions::changedMeanwhileText);
    auto *message = sheet->findChild<QLabel *>(u"eventEditorValidation"_s);
    // isVisibleTo() asks whether the label is shown within the sheet, whatever the state of the
    // window around it.
    QVERIFY(message->isVisibleTo(sheet));
    QCOMPARE(message->text(), EventEditorActions::changedMeanwhileText);
    // The reason belongs to the sheet alone; the window's own write error stays empty.
    QVERIFY(!m_f->view->calendarWriteError());
    QCOMPARE(m_f->view->undoHistory().stack().count(), 0);
    QCOMPARE(m_f->calendarRowCount(), rowsBefore);
    QVERIFY(sheet->canSave());
}

// Google refused the event's edit for good: the editor says so and drops
// it, and the calendar is read anew so that Google's copy comes back.
void tst_EventEditorWindow::refusedWriteIsDiscardedFromTheEditor()
{
    // The refusal is stored as a row of its own kind with the event's keys, before the editor
    // opens, so that the sheet finds it and can show its notice.
    m_f->context->insert(std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::refusedWrite, CalendarEditFixture::calendarID, m_event->remoteKey(),
        m_event->remoteID(), m_event->title(), *m_event->startAt(), *m_event->endAt(), false,
        std::nullopt));
    m_f->context->save();
    QPointer<EventEditorSheet> sheet = openEditor();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QVERIFY(sheet->notices().first().startsWith(u"Googleがこの予定の変更を受け付けなかった"_s));
    auto *discard = sheet->findChild<QPushButton *>(u"eventEditorDiscardAccessReview"_s);
    QVERIFY(discard->isEnabled());
    discard->click();
    QVERIFY(sheet->operations().discardQuestion());
    // The button is found by its role, so the wording of the question can change without breaking
    // the test.
    for (QAbstractButton *button : sheet->operations().discardQuestion()->buttons()) {
        if (sheet->operations().discardQuestion()->buttonRole(button) ==
            QMessageBox::DestructiveRole)
            button->click();
    }

    QVERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    // The refused row is gone and discarding it has queued no other.
    QCOMPARE(m_f->calendarRowCount(), 0);
    const auto calendar = m_f->context->fetchByKey<CalendarRecord>(CalendarEditFixture::calendarID);
    // Without a time of the last full sync, the calendar counts as not yet read in full.
    QCOMPARE(calendar->lastFullSyncAt(), std::nullopt);
}

void tst_EventEditorWindow::datePickersStartOnTheStoredFirstWeekday_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("firstTitle");
    // With nothing stored the week starts on Sunday (日); the stored number 2 makes it start on
    // Monday (月).
    QTest::newRow("nothing stored") << QVariant() << u"日"_s;
    QTest::newRow("Monday") << QVariant(2) << u"月"_s;
}

// The date picker follows the calendar's week, not the system locale's.
void tst_EventEditorWindow::datePickersStartOnTheStoredFirstWeekday()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, firstTitle);
    // An invalid variant leaves the key unset, which is the default case under test. The setting
    // is written before the editor opens, so the picker is built with it in place.
    if (stored.isValid())
        m_f->settings->setValue(SettingsKeys::firstWeekday, stored);
    EventEditorSheet *sheet = openEditor();
    QVERIFY(sheet);
    sheet->openDateField(EventEditorState::startFieldTitle);
    QVERIFY(sheet->datePopover().picker());
    QCOMPARE(sheet->datePopover().picker()->weekdayTitles().first(), firstTitle);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(tst_EventEditorWindow)
#include "tst_EventEditorWindow.moc"
