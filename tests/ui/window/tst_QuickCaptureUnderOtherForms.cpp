// A quick-capture request (the "追加" menu or a "dorvik" link) while the
// window shows something else, or while nobody is signed in.

#include "CalendarEditFixture.h"

#include "model/PendingTaskKind.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/window/AccountGuard.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/OperationSheetPresenter.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/QuickCaptureRequests.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/WindowPresentations.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PresentationSlot)

class tst_QuickCaptureUnderOtherForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }

    void requestMeetsAnOpenForm_data();
    void requestMeetsAnOpenForm();
    void linkWhileSignedOutIsNotKept();

private:
    QuickCreationSheet *openCapture() const { return m_f->view->quickCapture().openSheet(); }
    // Signed in as B over a cache that still holds an unsent edit of A, so
    // that the window asks before it empties the cache.
    ContentView &askingAboutUnsentEdits();

    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_QuickCaptureUnderOtherForms::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->addCalendar();
}

ContentView &tst_QuickCaptureUnderOtherForms::askingAboutUnsentEdits()
{
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, CalendarEditFixture::accountA);
    m_f->context->insert(std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, u"task-1"_s, u"list-1"_s, u"牛乳"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt, m_f->clock->now()));
    m_f->context->save();
    ContentView &view = m_f->show();
    m_f->restore(CalendarEditFixture::accountB);
    [&] { QTRY_VERIFY(view.accountGuard().isAwaitingAnswer()); }();
    return view;
}

void tst_QuickCaptureUnderOtherForms::requestMeetsAnOpenForm_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<PresentationSlot>("slot"); // where `open` shows
    QTest::addColumn<bool>("replaced");
    QTest::newRow("event editor, edited")
        << u"edited event editor"_s << PresentationSlot::eventEditorSheet << false;
    QTest::newRow("event editor, untouched")
        << u"event editor"_s << PresentationSlot::eventEditorSheet << true;
    QTest::newRow("series sheet") << u"series sheet"_s << PresentationSlot::seriesDeleteSheet
                                  << false;
    QTest::newRow("task-list sheet")
        << u"list sheet"_s << PresentationSlot::taskListManagerSheet << false;
    // Not a presentation of a slot: the slot column is unused.
    QTest::newRow("account-switch question")
        << u"question"_s << PresentationSlot::eventEditorSheet << false;
}

// Typed input is never thrown away, and nothing opens under a sheet or a
// question where the user could not reach it; what is held back opens once
// that form closes.
void tst_QuickCaptureUnderOtherForms::requestMeetsAnOpenForm()
{
    QFETCH(QString, open);
    QFETCH(PresentationSlot, slot);
    QFETCH(bool, replaced);
    const bool question = open == u"question";
    ContentView &view = question ? askingAboutUnsentEdits() : m_f->signedInWindow();
    const auto event = m_f->addEvent(CalendarEditFixture::local(2025, 3, 5, 10, 0),
                                     CalendarEditFixture::local(2025, 3, 5, 11, 0));
    if (open.endsWith(u"event editor"_s)) {
        view.openEventEditor(event);
        if (open.startsWith(u"edited"_s))
            view.eventEditor().sheet()->setTitle(u"定例会議（延期）"_s);
    } else if (open == u"series sheet") {
        view.operationSheets().open(PresentationSlot::seriesDeleteSheet, event);
    } else if (open == u"list sheet") {
        view.taskEditor().openTaskListManager();
    }
    const std::optional<QString> shown = view.presentations().presentedIdentity(slot);
    QVERIFY(question || shown);

    view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}});
    QCoreApplication::processEvents();

    QCOMPARE(bool(openCapture()), replaced);
    if (replaced) {
        QCOMPARE(openCapture()->title(), u"牛乳"_s);
        QVERIFY(!view.presentations().presentedIdentity(slot));
        return;
    }
    if (question) {
        QVERIFY(view.accountGuard().isAwaitingAnswer());
        view.findChild<QPushButton *>(u"accountSwitchConfirm"_s)->click();
    } else {
        QCOMPARE(view.presentations().presentedIdentity(slot), shown);
        if (open.startsWith(u"edited"_s)) {
            QCOMPARE(
                view.eventEditor().sheet()->findChild<QLineEdit *>(u"eventEditorTitle"_s)->text(),
                u"定例会議（延期）"_s);
        }
        view.presentations().dismiss(slot, *shown);
    }
    QTRY_VERIFY(openCapture());
    QCOMPARE(openCapture()->title(), u"牛乳"_s);
}

// Only the launch's restore makes a link wait; one that comes while signed
// out later is refused, saying why, and a sign-in afterwards does not bring
// it back.
void tst_QuickCaptureUnderOtherForms::linkWhileSignedOutIsNotKept()
{
    ContentView &view = m_f->signedInWindow();
    view.signOut();
    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedOut));

    QCOMPARE(view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}}),
             QuickCaptureRequests::signedOutText);
    QCOMPARE(view.handleQuickEventNotification({{u"title"_s, u"会議"_s}}),
             QuickCaptureRequests::signedOutText);
    QVERIFY(!view.quickCaptureRequests().hasWaitingRequest());
    auto *alert = view.findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), QuickCaptureRequests::signedOutText);
    // Once read, the next refusal says so again.
    alert->accept();
    view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    alert = view.quickCaptureRequests().refusalAlert();
    QVERIFY(alert && alert->isVisible());

    m_f->client->next = m_f->user(CalendarEditFixture::accountA);
    view.connectAccount();
    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedIn));
    QCoreApplication::processEvents();
    QVERIFY(!openCapture());
    QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::newTaskCapturePanel));
    QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::newEventCapturePanel));
}

QTEST_MAIN(tst_QuickCaptureUnderOtherForms)
#include "tst_QuickCaptureUnderOtherForms.moc"
