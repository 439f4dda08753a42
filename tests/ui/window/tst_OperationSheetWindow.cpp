/*
 * Drives a signed-in window against a fake calendar service and checks how operation sheets open,
 * finish and close. A sheet has one of two hosts: a slot of the window, reached through the
 * fixture's sheets(), or the event editor, whose operations() presents it as a child of the
 * editor. The helpers open a sheet and, for the series sheets, wait until it has loaded; the tests
 * then press its buttons and spin the event loop until the outcome shows. They judge by the slots'
 * presented identities, the data revision, the pending rows in the store and the requests the fake
 * has counted. A write that must outlast its sheet is held at the fake before the button is
 * pressed and released after the sign-out.
 */
#include "SeriesSheetWindowFixture.h"
#include "TabStopRings.h"

#include "model/PendingCalendarKind.h"
#include "sync/events/CalendarEventMoveController.h"
#include "ui/events/CalendarEventMoveSheet.h"
#include "ui/events/CalendarStoredTimeZoneSheet.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/window/CalendarScreen.h"
#include "ui/window/EventDeleteConfirmation.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/WindowPresentations.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The second calendar's ID serves three ends: it adds the calendar, finds it in the move sheet's
// picker and looks up the moved event at the fake.
const QString family = u"family@group.calendar.google.com"_s;
// The name under which the fake holds and counts move requests.
const QString moveRoute = u"calendar.events.move"_s;

} // namespace

Q_DECLARE_METATYPE(PresentationSlot)

// The series sheets as the window and the event editor present them: each
// opening in its slot, completion, and a sign-out that closes them all,
// busy or not.
class tst_OperationSheetWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The look is installed once, before the first init() makes a window.
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }
    void deleteConfirmationOpensSeriesSheets_data();
    void deleteConfirmationOpensSeriesSheets();
    void completionRaisesTheRevision();
    void everyOpeningHasItsOwnControllers();
    void reopeningTheSameEventKeepsTheNewSheet();
    void signOutDuringADelayedWriteClosesEverySheet();
    void editorOpensSeriesSheets_data();
    void editorOpensSeriesSheets();
    void everyStopOfASeriesSheetActs_data();
    void everyStopOfASeriesSheetActs();
    void closingTheEditorsSheetKeepsTheEditor();
    void closingTheEditorsSheetGivesItsButtonTheKeys();
    void signOutClosesTheEditorsBusySheet();
    void editorMoveRowOpensTheMoveSheet();
    void signOutDuringADelayedMoveClosesTheSheet();
    void editorStoredTimeZoneButtonOpensItsCheck();

private:
    QPointer<SeriesOperationSheet> openLoaded(PresentationSlot slot);
    EventEditorSheet *openEditor();
    // The editor of a plain event, with a second calendar to move it to.
    EventEditorSheet *openPlainEditor();
    // The editor's whole-series edit sheet, opened from the editor and
    // loaded; none when it did not open or load.
    static QPointer<SeriesOperationSheet> openMetadataSheet(EventEditorSheet &editor);
    // A new title for the sheet's series, ticked.
    static void fillInNewTitle(SeriesOperationSheet &sheet);
    // The editor's move sheet, opened from its move row.
    QPointer<CalendarEventMoveSheet> openMoveSheet(EventEditorSheet &editor);
    // Chooses the second calendar, ticks and presses "移動する".
    static void pressMove(CalendarEventMoveSheet &sheet);
    // Whether the one recorded row says that its write's outcome is open.
    bool settledUncertain() const
    {
        // Read from the store at each call, so it can be spun on. No row, or a second one, counts
        // as not settled, which also catches a write that was recorded twice.
        const auto rows = m_f->rows();
        return rows.size() == 1 &&
               rows.constFirst()->seriesOperationState() == SeriesOperationState::unknown;
    }

    // Made by init() and dropped by cleanup(), so a window, sheet or event taken from it is good
    // for one test row.
    std::unique_ptr<SeriesSheetWindowFixture> m_f;
};

// Runs before each test function and before each of its data rows, so pending rows, held requests
// and request counts start afresh. The series is seeded before the sign-in, so that it is there
// when the window comes up.
void tst_OperationSheetWindow::init()
{
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    m_f->seedWeekly();
    m_f->signedIn();
}

QPointer<SeriesOperationSheet> tst_OperationSheetWindow::openLoaded(PresentationSlot slot)
{
    m_f->sheets().open(slot, m_f->selected());
    QPointer<SeriesOperationSheet> sheet = m_f->sheets().sheet(slot);
    // A sheet that does not become idle is reported as null, so that the caller's one QVERIFY
    // covers both a sheet that did not open and one that did not load.
    if (sheet && !waitUntilIdle(sheet))
        return nullptr;
    return sheet;
}

EventEditorSheet *tst_OperationSheetWindow::openEditor()
{
    // The selected event belongs to the weekly series, which is what lets the editor offer the
    // series sheets. The callers that test closing keep the result in a QPointer, because the
    // editor is deleted when it closes.
    m_f->view->openEventEditor(m_f->selected());
    return m_f->view->eventEditor().sheet();
}

EventEditorSheet *tst_OperationSheetWindow::openPlainEditor()
{
    // The calendar comes first, so that the editor finds a destination to offer when it opens.
    m_f->addCalendar(family, u"家族"_s, u"owner"_s);
    const auto event = m_f->seedPlain(u"歯医者の予約"_s, u"Asia/Tokyo"_s);
    if (!event)
        return nullptr;
    m_f->view->openEventEditor(event);
    return m_f->view->eventEditor().sheet();
}

QPointer<SeriesOperationSheet> tst_OperationSheetWindow::openMetadataSheet(EventEditorSheet &editor)
{
    editor.openSeriesMetadata();
    // The cast gives null both when the editor presents nothing and when it presents a sheet of
    // another class.
    QPointer<SeriesOperationSheet> sheet =
        qobject_cast<SeriesOperationSheet *>(editor.operations().sheet());
    return sheet && waitUntilIdle(sheet) ? sheet : nullptr;
}

void tst_OperationSheetWindow::fillInNewTitle(SeriesOperationSheet &sheet)
{
    // One changed field and the tick are enough to make the save button pressable, for the
    // whole-series sheet and for the split sheet alike.
    sheet.findChild<QLineEdit *>(u"seriesTitleField"_s)->setText(u"読書会（新）"_s);
    sheet.findChild<QCheckBox *>(u"acknowledgedCheckBox"_s)->setChecked(true);
}

QPointer<CalendarEventMoveSheet> tst_OperationSheetWindow::openMoveSheet(EventEditorSheet &editor)
{
    auto *row = editor.findChild<QPushButton *>(u"eventEditorMoveButton"_s);
    // A click on a disabled button would do nothing, so a missing or disabled row is reported as
    // null here, before the sheet is looked for.
    if (!row || !row->isEnabled())
        return nullptr;
    QTest::mouseClick(row, Qt::LeftButton);
    return qobject_cast<CalendarEventMoveSheet *>(editor.operations().sheet());
}

void tst_OperationSheetWindow::pressMove(CalendarEventMoveSheet &sheet)
{
    // A failed check leaves this helper but not the test that called it: the test is marked failed
    // and runs on to its own next check.
    auto *picker = sheet.findChild<QComboBox *>(u"destinationPicker"_s);
    QVERIFY(picker);
    // Found by the calendar's ID, not by the name shown. findData() gives -1 for a calendar that
    // is not offered, and that index leaves the picker without a choice.
    picker->setCurrentIndex(picker->findData(family));
    sheet.findChild<QCheckBox *>(u"acknowledgedCheckBox"_s)->setChecked(true);
    QVERIFY(canPress(sheet, u"eventMoveButton"_s));
    QTest::mouseClick(sheetButton(sheet, u"eventMoveButton"_s), Qt::LeftButton);
}

// Ties an answer of the confirmation, given by its button's text, to the slot it must fill and the
// object name of the sheet that must appear there.
void tst_OperationSheetWindow::deleteConfirmationOpensSeriesSheets_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<PresentationSlot>("slot");
    QTest::addColumn<QString>("sheetName");
    QTest::newRow("trim") << EventDeleteConfirmation::trimText << PresentationSlot::seriesTrimSheet
                          << u"seriesTrimSheet"_s;
    QTest::newRow("whole series") << EventDeleteConfirmation::seriesText
                                  << PresentationSlot::seriesDeleteSheet << u"seriesDeleteSheet"_s;
}

void tst_OperationSheetWindow::deleteConfirmationOpensSeriesSheets()
{
    QFETCH(QString, answer);
    QFETCH(PresentationSlot, slot);
    QFETCH(QString, sheetName);
    ContentView &view = *m_f->view;
    const auto event = m_f->selected();
    // The call returns with the box still open, so the test can find it and answer it in the same
    // turn.
    view.calendarScreen().requestEventDeletion(event);
    auto *box = m_f->find<QMessageBox>(u"eventDeleteConfirmation"_s);
    QVERIFY(box);
    // The answer is matched by the button's text. If no button bears it, nothing is clicked and
    // the missing sheet fails the test below.
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == answer)
            button->click();
    }
    QPointer<SeriesOperationSheet> sheet = m_f->sheets().sheet(slot);
    QVERIFY(sheet);
    QCOMPARE(sheet->objectName(), sheetName);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->parentWidget(), &view);
    // Two places remember what the slot shows: the window's presentations hold the event's remote
    // key and the sheet presenter holds the event. Both must be set while the sheet is open and
    // empty once it is closed.
    QCOMPARE(view.presentations().presentedIdentity(slot), event->remoteKey());
    QCOMPARE(m_f->sheets().event(slot), event);
    QVERIFY(waitUntilIdle(sheet));
    // No write is on record for the series, so the sheet opens in its normal form and not on the
    // result check.
    QCOMPARE(sheet->mode(), SeriesOperationSheet::Mode::normal);

    // The slot is checked straight after the rejection, without a turn of the event loop, so it
    // has to be emptied by the closing itself and not by the later deletion of the sheet.
    sheet->reject();
    QVERIFY(!view.presentations().presentedIdentity(slot));
    QVERIFY(!m_f->sheets().event(slot));
}

void tst_OperationSheetWindow::completionRaisesTheRevision()
{
    ContentView &view = *m_f->view;
    // Taken before the sheet opens, so the comparison below also shows that opening and loading
    // did not raise it: from 4, say, it must be 5 after the deletion, neither 4 nor 6.
    const int revision = view.state().calendarDataRevision();
    QPointer<SeriesOperationSheet> sheet = openLoaded(PresentationSlot::seriesDeleteSheet);
    QVERIFY(sheet);
    confirmDeletion(*sheet, SeriesSheetWindowFixture::seriesTitle);
    QTest::mouseClick(sheetButton(*sheet, u"seriesDeleteButton"_s), Qt::LeftButton);
    // The slot empties itself once the write has gone through; nothing here closes the sheet.
    QVERIFY(spinUntil([&] {
        return !view.presentations().presentedIdentity(PresentationSlot::seriesDeleteSheet);
    }));
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    // The pending row has been removed after the success, and one request was enough.
    QVERIFY(m_f->rows().isEmpty());
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.delete"_s), 1);
}

void tst_OperationSheetWindow::everyOpeningHasItsOwnControllers()
{
    QPointer<SeriesOperationSheet> first = openLoaded(PresentationSlot::seriesTrimSheet);
    QVERIFY(first);
    // A refusal of the first opening stays with it.
    confirmDeletion(*first, SeriesSheetWindowFixture::seriesTitle);
    first->reject();
    // The first sheet must be deleted, not merely hidden, before the second opens; otherwise the
    // test would not tell a new sheet from one shown again.
    QVERIFY(spinUntil([&] { return !first; }));
    QPointer<SeriesOperationSheet> second = openLoaded(PresentationSlot::seriesTrimSheet);
    QVERIFY(second);
    // The title typed into the first sheet would have readied the button. Neither it nor the tick
    // may come back with the second sheet, although the slot and the event are the same.
    QVERIFY(!canPress(*second, u"seriesTrimButton"_s));
    QCOMPARE(second->findChild<QLineEdit *>(u"confirmationTitleField"_s)->text(), QString());
}

void tst_OperationSheetWindow::reopeningTheSameEventKeepsTheNewSheet()
{
    ContentView &view = *m_f->view;
    const PresentationSlot slot = PresentationSlot::seriesTrimSheet;
    QPointer<SeriesOperationSheet> first = openLoaded(slot);
    QVERIFY(first);
    // Opened over the first, which is still up for the same slot and the same event. An identity
    // check by event alone could not tell the two apart.
    QPointer<SeriesOperationSheet> second = openLoaded(slot);
    QVERIFY(second && second != first);
    // The remaining checks wait for the first sheet's deletion, because its late end is what could
    // wrongly empty the slot the second now holds.
    QVERIFY(spinUntil([&] { return !first; }));
    QVERIFY(second->isVisible());
    QCOMPARE(view.presentations().presentedIdentity(slot), m_f->selected()->remoteKey());
    QCOMPARE(m_f->sheets().sheet(slot), second.data());
    QCOMPARE(m_f->sheets().event(slot), m_f->selected());
}

void tst_OperationSheetWindow::signOutDuringADelayedWriteClosesEverySheet()
{
    ContentView &view = *m_f->view;
    QList<QPointer<SeriesOperationSheet>> sheets;
    // The window keeps one sheet per slot, so the series sheets can be open together.
    for (const PresentationSlot slot : OperationSheetPresenter::seriesSlots) {
        sheets.append(openLoaded(slot));
        QVERIFY(sheets.constLast());
    }
    // Relies on the delete sheet's slot being the first of seriesSlots; with another order the
    // button pressed below would be looked for on the wrong sheet.
    QPointer<SeriesOperationSheet> deletion = sheets.constFirst();
    // Set before the button is pressed, so that the request reaches the fake and waits there
    // unanswered while the sheet stays busy.
    m_f->fake->injectFault(u"calendar.events.delete"_s, FakeFault::hold());
    confirmDeletion(*deletion, SeriesSheetWindowFixture::seriesTitle);
    QTest::mouseClick(sheetButton(*deletion, u"seriesDeleteButton"_s), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return m_f->fake->heldCount() == 1; }));
    QVERIFY(deletion->isBusy());

    view.signOut();
    QVERIFY(m_f->waitForState(SeriesSheetWindowFixture::Case::signedOut));
    // Right after the sign-out the slots must be empty, but a sheet may still exist as long as it
    // is hidden. Its deletion comes on a later turn and is waited for below.
    for (const PresentationSlot slot : OperationSheetPresenter::seriesSlots) {
        QVERIFY(!view.presentations().presentedIdentity(slot));
        QVERIFY(!m_f->sheets().sheet(slot) || !m_f->sheets().sheet(slot)->isVisible());
    }
    QVERIFY(spinUntil([&] {
        return std::none_of(sheets.cbegin(), sheets.cend(), [](const auto &s) { return bool(s); });
    }));

    // The write ends without its sheet. The account it started under has
    // gone, so its outcome stays open: the row is kept, and nothing is sent again.
    m_f->fake->releaseHeld();
    QVERIFY(spinUntil([&] { return settledUncertain(); }));
    // Counted after the outcome has settled, so a second attempt made on the late answer would
    // show as 2.
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.delete"_s), 1);
}

void tst_OperationSheetWindow::editorOpensSeriesSheets_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("action");
    QTest::newRow("whole series") << false << u"seriesMetadataSheet"_s
                                  << u"seriesMetadataSaveButton"_s;
    QTest::newRow("this and following")
        << true << u"seriesSplitSheet"_s << u"seriesSplitSaveButton"_s;
}

// Goes through an edit from the editor to its end: the sheet opens over the editor, a new title is
// saved, and both close. The same steps serve both sheets; the row chooses which one opens.
void tst_OperationSheetWindow::editorOpensSeriesSheets()
{
    QFETCH(bool, split);
    QFETCH(QString, sheetName);
    QFETCH(QString, action);
    ContentView &view = *m_f->view;
    QPointer<EventEditorSheet> editor = openEditor();
    QVERIFY(editor);
    if (split)
        editor->openSeriesSplit();
    else
        editor->openSeriesMetadata();
    // The editor keeps a flag of its own for the sheet it shows, set by the time the opening call
    // returns.
    QVERIFY(split ? editor->state().showingSeriesSplit : editor->state().showingSeriesMetadata);
    QPointer<SeriesOperationSheet> sheet =
        qobject_cast<SeriesOperationSheet *>(editor->operations().sheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->objectName(), sheetName);
    QCOMPARE(sheet->parentWidget(), editor.data());
    QVERIFY(sheet->isVisible());
    // Over the editor, not in the window's slots.
    for (const PresentationSlot slot : OperationSheetPresenter::seriesSlots)
        QVERIFY(!view.presentations().presentedIdentity(slot));
    QVERIFY(waitUntilIdle(sheet));

    // Taken once the sheet has loaded, so that the rise measured below comes from the save.
    const int revision = view.state().calendarDataRevision();
    fillInNewTitle(*sheet);
    QVERIFY(canPress(*sheet, action));
    QTest::mouseClick(sheetButton(*sheet, action), Qt::LeftButton);
    // The editor hears of it once and closes with its sheet.
    QVERIFY(spinUntil([&] {
        return !view.presentations().presentedIdentity(PresentationSlot::eventEditorSheet);
    }));
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    // The empty slot says that the editor is no longer presented; the two QPointers say that both
    // widgets are really gone.
    QVERIFY(spinUntil([&] { return !editor && !sheet; }));
    QVERIFY(m_f->rows().isEmpty());
}

void tst_OperationSheetWindow::everyStopOfASeriesSheetActs_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("whole series") << false;
    QTest::newRow("this and following") << true;
}

// Tab goes round the sheet's fields and buttons, and nothing else: its
// scrolling body, with nothing to scroll, stopped the keys after 閉じる
// with no name and nothing to do.
void tst_OperationSheetWindow::everyStopOfASeriesSheetActs()
{
    QFETCH(bool, split);
    QPointer<EventEditorSheet> editor = openEditor();
    QVERIFY(editor);
    if (split)
        editor->openSeriesSplit();
    else
        editor->openSeriesMetadata();
    QPointer<SeriesOperationSheet> sheet =
        qobject_cast<SeriesOperationSheet *>(editor->operations().sheet());
    QVERIFY(sheet && waitUntilIdle(sheet));
    // Keyboard focus belongs to the active window, so the sheet is made active before its tab
    // stops are followed.
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));

    const QList<QWidget *> stops = tabChain(*sheet);
    // Guards the last check: a ring that is empty or nearly so would have no idle stops either and
    // would pass without proving anything.
    QVERIFY(stops.size() > 2);
    QVERIFY(stops.contains(sheetButton(*sheet, u"operationSheetCloseButton"_s)));
    // Compared as a list, so that a failure prints the names of the idle stops.
    QCOMPARE(idleStops(stops), QStringList());
}

void tst_OperationSheetWindow::closingTheEditorsSheetKeepsTheEditor()
{
    ContentView &view = *m_f->view;
    QPointer<EventEditorSheet> editor = openEditor();
    QVERIFY(editor);
    QPointer<SeriesOperationSheet> sheet = openMetadataSheet(*editor);
    QVERIFY(sheet);
    // Closing without saving changes no data, so this number has to stay as it is, where a
    // completion adds one.
    const int revision = view.state().calendarDataRevision();
    QTest::mouseClick(sheetButton(*sheet, u"operationSheetCloseButton"_s), Qt::LeftButton);
    // The flag falls and the editor stays in the same turn as the click; the sheet's deletion
    // follows later. The flag must fall for the sheet to be opened again.
    QVERIFY(!editor->state().showingSeriesMetadata);
    QVERIFY(editor->isVisible());
    QCOMPARE(view.state().calendarDataRevision(), revision);
    QVERIFY(spinUntil([&] { return !sheet; }));
    // And it opens again, anew.
    sheet = openMetadataSheet(*editor);
    QVERIFY(sheet);
    // The second opening has gone the whole way: the editor presents a sheet again and its flag is
    // set again.
    QVERIFY(editor->operations().sheet() != nullptr && editor->state().showingSeriesMetadata);
}

// Opened from the banner's button by the keyboard, the sheet gives the keys
// back to that button when it closes, also once the editor is active again:
// the editor's title took them.
void tst_OperationSheetWindow::closingTheEditorsSheetGivesItsButtonTheKeys()
{
    QPointer<EventEditorSheet> editor = openEditor();
    QVERIFY(editor);
    auto *opener = editor->findChild<QPushButton *>(u"eventSeriesWholeButton"_s);
    QVERIFY(opener);
    // Focus arrives as with Tab and the button is pressed with the space bar, so the button holds
    // the keys when the sheet opens and is the one to get them back.
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    QPointer<SeriesOperationSheet> sheet =
        qobject_cast<SeriesOperationSheet *>(editor->operations().sheet());
    QVERIFY(sheet && waitUntilIdle(sheet));
    // Closed with the mouse, while the sheet is the active window, so the keys do not reach the
    // button by way of this click.
    QTest::mouseClick(sheetButton(*sheet, u"operationSheetCloseButton"_s), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return !sheet; }));
    // The editor active again, as a window manager makes it.
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    // A few turns let a focus change that comes after the activation happen before the check,
    // which would otherwise pass too early.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), opener);
}

void tst_OperationSheetWindow::signOutClosesTheEditorsBusySheet()
{
    ContentView &view = *m_f->view;
    QPointer<EventEditorSheet> editor = openEditor();
    QVERIFY(editor);
    QPointer<SeriesOperationSheet> sheet = openMetadataSheet(*editor);
    QVERIFY(sheet);
    // Saving the whole series goes out as a patch; holding it keeps the sheet busy at the moment
    // of the sign-out.
    m_f->fake->injectFault(u"calendar.events.patch"_s, FakeFault::hold());
    fillInNewTitle(*sheet);
    QTest::mouseClick(sheetButton(*sheet, u"seriesMetadataSaveButton"_s), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return m_f->fake->heldCount() == 1; }));
    QVERIFY(sheet->isBusy());

    view.signOut();
    QVERIFY(m_f->waitForState(SeriesSheetWindowFixture::Case::signedOut));
    // The editor's own slot is what empties here, since the sheet over it fills none of the
    // window's. The sheet may still exist for a moment, but hidden.
    QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!sheet || !sheet->isVisible());
    QVERIFY(spinUntil([&] { return !editor && !sheet; }));
    // Released after both widgets are gone, so that the answer arrives with nothing left on the
    // screen to receive it.
    m_f->fake->releaseHeld();
    QVERIFY(spinUntil([&] { return settledUncertain(); }));
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.patch"_s), 1);
}

void tst_OperationSheetWindow::editorMoveRowOpensTheMoveSheet()
{
    ContentView &view = *m_f->view;
    QPointer<EventEditorSheet> editor = openPlainEditor();
    QVERIFY(editor);
    QPointer<CalendarEventMoveSheet> sheet = openMoveSheet(*editor);
    QVERIFY(sheet);
    // The same bond to the editor as with the series sheets: a flag in its state and the editor as
    // the sheet's parent.
    QVERIFY(editor->state().showingMove);
    QCOMPARE(sheet->parentWidget(), editor.data());
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->mode(), OperationSheet::Mode::normal);

    const int revision = view.state().calendarDataRevision();
    pressMove(*sheet);
    // The editor hears of it once and closes with its sheet.
    QVERIFY(spinUntil([&] {
        return !view.presentations().presentedIdentity(PresentationSlot::eventEditorSheet);
    }));
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    QVERIFY(spinUntil([&] { return !editor && !sheet; }));
    QVERIFY(m_f->rows().isEmpty());
    // One request was sent, and the fake's second calendar now holds the event, so the move took
    // effect there and not just in the window.
    QCOMPARE(m_f->fake->requestCount(moveRoute), 1);
    QCOMPARE(m_f->store().calendar(family).events.size(), 1);
}

void tst_OperationSheetWindow::signOutDuringADelayedMoveClosesTheSheet()
{
    ContentView &view = *m_f->view;
    QPointer<EventEditorSheet> editor = openPlainEditor();
    QVERIFY(editor);
    QPointer<CalendarEventMoveSheet> sheet = openMoveSheet(*editor);
    QVERIFY(sheet);
    bool controllerGone = false;
    // Watched apart from the sheet, because the controller has to see the held move to its end
    // after the sheet is deleted.
    connect(&sheet->controller(), &QObject::destroyed, this, [&] { controllerGone = true; });
    m_f->fake->injectFault(moveRoute, FakeFault::hold());
    pressMove(*sheet);
    QVERIFY(spinUntil([&] { return m_f->fake->heldCount() == 1; }));
    QVERIFY(sheet->isBusy());

    view.signOut();
    QVERIFY(m_f->waitForState(SeriesSheetWindowFixture::Case::signedOut));
    QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    // The sheet is gone before the move is released, so the controller's end, waited for below, is
    // brought about with no sheet to drive it.
    QVERIFY(spinUntil([&] { return !editor && !sheet; }));

    // The move ends without its sheet, and its controller goes after it. The
    // row it recorded stays for a later check; nothing is sent again.
    m_f->fake->releaseHeld();
    QVERIFY(spinUntil([&] { return controllerGone; }));
    QCOMPARE(m_f->fake->requestCount(moveRoute), 1);
    // The row is what a later check goes by, so one of the kind for a move must be left although
    // the fake has answered.
    const auto rows = m_f->rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.constFirst()->kind(), PendingCalendarKind::move);
}

void tst_OperationSheetWindow::editorStoredTimeZoneButtonOpensItsCheck()
{
    ContentView &view = *m_f->view;
    const auto event = m_f->seedPlain(u"時差のある打ち合わせ"_s, u"Asia/Tokyo"_s);
    QVERIFY(event);
    // A zone change on record, stored before the editor opens, gives the stored-zone sheet
    // something to check.
    m_f->context->insert(std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::timeZoneChange, event->calendarID(), event->remoteKey(),
        event->remoteID(), event->title(), *event->startAt(), *event->endAt(), false, std::nullopt,
        m_f->clock->now()));
    m_f->context->save();
    m_f->view->openEventEditor(event);
    QPointer<EventEditorSheet> editor = m_f->view->eventEditor().sheet();
    QVERIFY(editor);
    // Has the editor take in the record before its button is looked for.
    editor->refresh();
    auto *button = editor->findChild<QPushButton *>(u"eventEditorStoredTimeZoneButton"_s);
    QVERIFY(button && button->isVisibleTo(editor));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(editor->state().showingStoredTimeZones);
    QPointer<CalendarStoredTimeZoneSheet> sheet =
        qobject_cast<CalendarStoredTimeZoneSheet *>(editor->operations().sheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->parentWidget(), editor.data());
    QVERIFY(sheet->isVisible());
    // With a change on record the sheet opens on its result, not on the form for a new change. No
    // loading is waited for.
    QCOMPARE(sheet->mode(), OperationSheet::Mode::resultCheck);

    // Dropping the record is a completion too: the editor closes behind it.
    const int revision = view.state().calendarDataRevision();
    // The sheet lays out its result block, shown as it appeared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // mouseClick() aims at the middle of the button, which is in its place only once the layout
    // above has run.
    QTest::mouseClick(sheetButton(*sheet, u"discardChangeButton"_s), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return !editor && !sheet; }));
    QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::eventEditorSheet));
    // Discarding counts once, as a save does, and takes the pending row with it.
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    QVERIFY(m_f->rows().isEmpty());
}

QTEST_MAIN(tst_OperationSheetWindow)
#include "tst_OperationSheetWindow.moc"
