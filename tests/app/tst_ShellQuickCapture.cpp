// A link handed to the running application, followed the whole way: from the
// hand-over socket through the application and its main window to the
// capture panel, and from the panel's confirmation to one new task.

#include "EmulatorEnvironment.h"
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/AppProfile.h"
#include "app/DorvikURL.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/EmulatorBrowser.h"
#include "platform/SettingsKeys.h"
#include "platform/SingleInstance.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/ContentView.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/QuickCaptureRequests.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

using State = GoogleSignInService::State;

namespace {

// Plays links and typed titles through a whole application that talks to a fake Google on this
// machine. A case usually writes the task list into the store file, builds the application, signs
// in, and then passes a link to SingleInstance::receive() or opens a form itself. It then checks
// three places: the open panel or refusal, the application's own model, and the requests or tasks
// the fake has seen. The list ID and account are shared by the store file and the fake, so a task
// made locally has a list to arrive in. The store must be filled before the application opens it.
const QString alice = u"alice@example.com"_s;
const QString listID = u"list-1"_s;

} // namespace

// The application is a local of each case, so it is destroyed when the case returns and before
// cleanup() takes away the fake, the browser and the fixture it was built on.
class tst_ShellQuickCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void handedOverLinkOpensFocusedPanelAndCreatesOnce();
    void cancelledTitleStaysWithItsPanel();
    void linkThatCannotOpenIsRefusedToItsSender_data();
    void linkThatCannotOpenIsRefusedToItsSender();
    void linkWaitsForTheTypedPanel();
    void linkDueSetsTheDayOrNone_data();
    void linkDueSetsTheDayOrNone();
    void titleLongerThanGoogleTakesIsRefusedWhereTyped_data();
    void titleLongerThanGoogleTakesIsRefusedWhereTyped();
    void typedTaskTheStoreRefusesStaysInThePanel();
    void settingsWindowWorksBesideThePanel();

private:
    NimbrelMacApp::Environment emulatorEnvironment();
    void keepListInStore();
    // Shows the window, taking links through `instance`, and signs in.
    void startSignedIn(NimbrelMacApp &app, SingleInstance &instance);
    int tasksTitled(NimbrelMacApp &app, const QString &title) const;

    // The order matters: the fake holds a pointer to the fixture's clock and the browser is built
    // from the fake's address. Destruction in reverse, as cleanup() also does it, lets none of
    // them outlive what it was made from.
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<EmulatorBrowser> m_browser;
};

void tst_ShellQuickCapture::initTestCase()
{
    // Set before any case builds an application, so that days and times do not depend on the zone
    // of the machine. tzset() makes the C library read the new value.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    DorvikTheme::installApplicationLook();
}

void tst_ShellQuickCapture::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    // The fake runs on the fixture's clock, so a case that advances that clock moves the fake's
    // time as well.
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, &m_fixture->clock});
    QVERIFY(m_fake->isListening());
    m_fake->addAccount(alice);
    m_fake->oauth().registerClient(ShellFixture::clientID, ShellFixture::clientSecret);
    // The same ID and name that keepListInStore() writes locally. With another ID, a task created
    // in the stored list would be sent to a list the fake does not have.
    m_fake->tasks(alice).insertList(u"個人"_s, listID);
    m_browser =
        std::make_unique<EmulatorBrowser>(*GoogleOAuthEndpoints::loopback(m_fake->baseUrl()));
}

void tst_ShellQuickCapture::cleanup()
{
    m_browser.reset();
    m_fake.reset();
    m_fixture.reset();
}

// The emulator's environment on a desktop without a tray.
NimbrelMacApp::Environment tst_ShellQuickCapture::emulatorEnvironment()
{
    // The leading :: picks the free function; the bare name would find this member, which takes no
    // arguments.
    NimbrelMacApp::Environment environment = ::emulatorEnvironment(*m_fixture, *m_fake, *m_browser);
    environment.trayAvailable = false;
    return environment;
}

// The account's list as an earlier run left it in the store file.
void tst_ShellQuickCapture::keepListInStore()
{
    // The folder may not exist yet, as this runs before the application has started. The context
    // is closed again on return, so the application later opens a file that nobody else is
    // holding.
    QDir().mkpath(QFileInfo(m_fixture->storePath()).path());
    std::unique_ptr<ModelContext> context = ModelContext::openFile(m_fixture->storePath());
    context->insert(
        std::make_shared<TaskListRecord>(listID, u"個人"_s, true, std::nullopt, std::nullopt));
    context->save();
    // Names the account that startSignedIn() signs in to, so that the stored list and the
    // signed-in user belong together.
    m_fixture->settings.setValue(SettingsKeys::cachedGoogleAccountEmail, alice);
}

int tst_ShellQuickCapture::tasksTitled(NimbrelMacApp &app, const QString &title) const
{
    // Counts exact matches in the application's own model, whether or not they have been sent. A
    // task created twice therefore gives 2, where a mere search for the title would hide it.
    FetchDescriptor<TaskRecord> titled;
    titled.predicate = [&](const TaskRecord &task) { return task.title() == title; };
    return int(app.modelContainer().fetch(titled).size());
}

// Waits for the signed-out state first, so that signIn() is not called while the start is still
// settling. A failed wait returns from this helper only, not from the case, which is why callers
// test currentTestFailed() straight afterwards.
void tst_ShellQuickCapture::startSignedIn(NimbrelMacApp &app, SingleInstance &instance)
{
    app.listenForHandOvers(instance);
    app.showMainWindow();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedOut());
    app.googleSignIn().signIn();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedIn(alice));
}

void tst_ShellQuickCapture::handedOverLinkOpensFocusedPanelAndCreatesOnce()
{
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;
    // Taken after signing in, which makes requests of its own; only what the link causes is to be
    // counted.
    const qsizetype requestsBefore = m_fake->requests().size();

    // A later start's link, taken through the same checks as over the socket.
    QCOMPARE(instance.receive(u"dorvik://add-task?title=牛乳"_s.toUtf8()), std::nullopt);
    QuickCapturePresenter &capture = app.contentView()->quickCapture();
    // No events are run between receive() and this line: the panel must already be open when the
    // sender gets its answer.
    QuickCreationSheet *sheet = capture.openSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->kind(), QuickCaptureKind::task);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    QVERIFY(title);
    QCOMPARE(title->text(), u"牛乳"_s);
    QVERIFY(QTest::qWaitForWindowActive(&app.mainWindow()));
    QTRY_COMPARE(QApplication::focusWidget(), title);
    // Nothing is stored or sent before the user confirms.
    QCOMPARE(app.modelContainer().count<PendingTaskMutation>(), 0);
    QCOMPARE(tasksTitled(app, u"牛乳"_s), 0);
    QCOMPARE(m_fake->requests().size(), requestsBefore);

    auto *save = sheet->taskEditor()->findChild<QPushButton *>(u"taskEditorSave"_s);
    QVERIFY(save);
    // Confirms three times in a row, twice by key and once by mouse, before waiting for the panel
    // to close. Only the first may create a task; the other two reach a form that has already been
    // accepted.
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!capture.openPanel());
    // Lets a second create that was merely queued run now, so that the counts below would show it.
    QCoreApplication::processEvents();

    QCOMPARE(tasksTitled(app, u"牛乳"_s), 1);
    // One create: still queued, or sent once.
    const auto pending = app.modelContainer().count<PendingTaskMutation>();
    QCOMPARE(pending + m_fake->requestCount(u"tasks.tasks.insert"_s), 1);
}

// A link's title fills its own panel only: after Escape, the next new event
// (a click on an empty hour, Ctrl+N) starts empty.
void tst_ShellQuickCapture::cancelledTitleStaysWithItsPanel()
{
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    // The steps of startSignedIn() are written out here, so a failed wait ends the case itself and
    // no further check is needed.
    app.listenForHandOvers(instance);
    app.showMainWindow();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedOut());
    app.googleSignIn().signIn();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedIn(alice));

    // The offset's plus sign is escaped as %2B, so that it reaches the reader of the start time as
    // +09:00.
    QCOMPARE(instance.receive(
                 u"dorvik://add-event?title=ZZZ&start=2025-03-01T10:00:00%2B09:00"_s.toUtf8()),
             std::nullopt);
    QuickCapturePresenter &capture = app.contentView()->quickCapture();
    QVERIFY(capture.openSheet());
    QCOMPARE(capture.openSheet()->title(), u"ZZZ"_s);
    capture.openPanel()->closeCapture();
    // The panel has to be gone before a new event is asked for; otherwise the sheet examined below
    // could still be the link's own.
    QTRY_VERIFY(!capture.openPanel());

    capture.presentNewEvent();
    QVERIFY(capture.openSheet());
    QCOMPARE(capture.openSheet()->title(), QString());
}

// The expected reasons come from the application's own functions and constants, so a change of
// wording needs no change here. What a row fixes is which check refuses the link.
void tst_ShellQuickCapture::linkThatCannotOpenIsRefusedToItsSender_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("windowSays");

    QTest::newRow("start without offset")
        << QByteArray("dorvik://add-event?title=%E4%BC%9A%E8%AD%B0&start=2025-03-14T09:30")
        << QuickCaptureRequests::unreadableStartText(u"2025-03-14T09:30"_s) << true;
    // A day that does not exist, a month and day out of range, the same with the largest
    // four-digit year, parts without leading zeros, and a year of five digits. All must be
    // refused, not rounded to a near date or dropped as if no due had been given.
    for (const char *due : {"2025-02-30", "2025-99-99", "9999-99-99", "2025-3-5", "10000-01-01"}) {
        QTest::addRow("due %s", due)
            << QByteArray("dorvik://add-task?title=X&due=").append(due)
            << QuickCaptureRequests::unreadableDueText(QString::fromLatin1(due)) << true;
    }
    // Google would refuse it once sent: the sender hears so at once.
    const QString longTitle(1025, u'x');
    QTest::newRow("title over 1,024 characters")
        << (QByteArray("dorvik://add-task?title=") + longTitle.toUtf8())
        << QuickCaptureRequests::overLongTitleText(longTitle) << true;
    QString emoji;
    // Length counts in UTF-16 units, and this emoji takes two: 513 of them make 1,026, over the
    // limit of 1,024, although a reader sees only 513 characters.
    for (int count = 0; count < 513; ++count)
        emoji += u"\U0001F600"_s;
    QTest::newRow("title of 513 emoji")
        << (QByteArray("dorvik://add-task?title=") + QUrl::toPercentEncoding(emoji))
        << QuickCaptureRequests::overLongTitleText(emoji) << true;
    // Refused before the window reads a request, and said there all the same.
    QTest::newRow("title not UTF-8")
        << QByteArray("dorvik://add-task?title=%FF%FE%C3") << brokenTextRefusal << true;
    // Two bytes of a three-byte sequence. The start is readable here, so the title alone is the
    // cause of the refusal.
    QTest::newRow("cut-off sequence in an event")
        << QByteArray("dorvik://add-event?title=%E4%BC&start=2025-03-14T09:30:00Z")
        << brokenTextRefusal << true;
    // The bad byte stands in the link itself, not behind a percent sign, so the link fails as a
    // whole and gets a different reason from the two rows above.
    QTest::newRow("link not UTF-8")
        << QByteArray("dorvik://add-task?title=\xff") << SingleInstance::notUtf8Text << true;
    QTest::newRow("web address") << QByteArray("https://example.com/add-task")
                                 << SingleInstance::notAppLinkText << true;
    // The title alone fills the allowed size and the text before it goes over. It is also far
    // longer than 1,024 characters, so expecting the size reason shows that size is checked before
    // the title.
    QTest::newRow("over 64 KiB")
        << QByteArray("dorvik://add-task?title=").append(SingleInstance::maxMessageBytes, 'a')
        << SingleInstance::overLimitText << true;
}

// The later start that sent the link is answered with the reason the
// window gives, rather than told that its link was taken; it then exits
// with status 1.
void tst_ShellQuickCapture::linkThatCannotOpenIsRefusedToItsSender()
{
    QFETCH(QByteArray, link);
    QFETCH(QString, reason);
    QFETCH(bool, windowSays);
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;

    // receive() returns the reason as its result; for a link that is taken, the other cases get
    // nullopt here.
    QCOMPARE(instance.receive(link), reason);
    QVERIFY(!app.contentView()->quickCapture().openPanel());
    // A refused link must not be left waiting either, or it would open later, after its sender was
    // told no.
    QVERIFY(!app.contentView()->quickCaptureRequests().hasWaitingRequest());
    auto *alert = app.contentView()->findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    // findChild() gives null when no alert was ever made, which counts here as the window saying
    // nothing.
    QCOMPARE(alert && alert->isVisible(), windowSays);
    if (windowSays)
        QCOMPARE(alert->text(), reason);
}

// A link that comes while the user types in another capture is taken: the
// typed form stays, and the link's form follows once it closes.
void tst_ShellQuickCapture::linkWaitsForTheTypedPanel()
{
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;
    QuickCapturePresenter &capture = app.contentView()->quickCapture();
    QCOMPARE(instance.receive(u"dorvik://add-task?title=牛乳"_s.toUtf8()), std::nullopt);
    // A QPointer, because closing the panel may delete the sheet; the pointer then turns null
    // instead of dangling in the comparisons below.
    const QPointer<QuickCreationSheet> typed = capture.openSheet();
    QVERIFY(typed);
    auto *title = typed->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    // Makes the text differ from what the link supplied, so a form that was rebuilt from its link
    // would be noticed.
    title->setText(title->text() + u"と卵"_s);

    // Accepted at once although it cannot open yet: the sender is not kept waiting for the user to
    // finish.
    QCOMPARE(instance.receive(u"dorvik://add-event?title=会議"_s.toUtf8()), std::nullopt);
    // Gives the second link a chance to take over the panel, which it must not do.
    QCoreApplication::processEvents();
    QCOMPARE(capture.openSheet(), typed);
    QCOMPARE(title->text(), u"牛乳と卵"_s);

    capture.openPanel()->closeCapture();
    // Between the two forms there may be no sheet at all, hence the first half of the condition.
    // If the old sheet has been deleted, typed is null and any open sheet counts as the new one.
    QTRY_VERIFY(capture.openSheet() && capture.openSheet() != typed);
    QCOMPARE(capture.openSheet()->kind(), QuickCaptureKind::event);
    QCOMPARE(capture.openSheet()->title(), u"会議"_s);
}

void tst_ShellQuickCapture::linkDueSetsTheDayOrNone_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QDate>("due"); // null: none
    QTest::newRow("no due") << u"dorvik://add-task?title=牛乳"_s << QDate();
    QTest::newRow("an empty due") << u"dorvik://add-task?title=牛乳&due="_s << QDate();
    // The empty value is followed by another parameter here instead of ending the link, so reading
    // it must not swallow the title.
    QTest::newRow("an empty due first") << u"dorvik://add-task?due=&title=牛乳"_s << QDate();
    QTest::newRow("a day") << u"dorvik://add-task?title=牛乳&due=2025-03-14"_s
                           << QDate(2025, 3, 14);
}

// An empty due names no day: the panel opens without one, and the task
// reaches Google without one, as with no due at all.
void tst_ShellQuickCapture::linkDueSetsTheDayOrNone()
{
    QFETCH(QString, link);
    QFETCH(QDate, due);
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(instance.receive(link.toUtf8()), std::nullopt);
    QuickCapturePresenter &capture = app.contentView()->quickCapture();
    QuickCreationSheet *sheet = capture.openSheet();
    QVERIFY(sheet);
    auto *hasDue = sheet->taskEditor()->findChild<QCheckBox *>(u"taskEditorHasDueDate"_s);
    QVERIFY(hasDue);
    QCOMPARE(hasDue->isChecked(), due.isValid());
    QTest::keyClick(sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s), Qt::Key_Return);
    QTRY_VERIFY(!capture.openPanel());

    // The task has to travel through the queue to the fake, which can take longer than the usual
    // wait, so up to 20 seconds are allowed.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->tasks(alice).tasks(listID).size(), 1, 20'000);
    const FakeTask sent = m_fake->tasks(alice).tasks(listID).first();
    QCOMPARE(sent.title, std::optional(u"牛乳"_s));
    // The row's null date has to become nullopt for the comparison: a task without a day must
    // carry no due at all, not an invalid one.
    QCOMPARE(sent.due, due.isValid() ? std::optional(due) : std::nullopt);
}

// Five titles in each of two forms give ten rows. The 512 emoji come to exactly 1,024 UTF-16 units
// and fit; one more makes 1,026 and does not. The kana row is one unit per letter, so it is over
// by one, just as the Latin letters are.
void tst_ShellQuickCapture::titleLongerThanGoogleTakesIsRefusedWhereTyped_data()
{
    QTest::addColumn<bool>("editsATask");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fits");
    QString emoji;
    for (int count = 0; count < 512; ++count)
        emoji += u"\U0001F600"_s;
    for (const bool edits : {false, true}) {
        const char *where = edits ? "a task's editor" : "the capture panel";
        QTest::addRow("1,025 letters in %s", where) << edits << QString(1025, u'x') << false;
        QTest::addRow("1,025 kana in %s", where) << edits << QString(1025, u'あ') << false;
        QTest::addRow("513 emoji in %s", where) << edits << emoji + u"\U0001F600"_s << false;
        QTest::addRow("1,024 letters in %s", where) << edits << QString(1024, u'x') << true;
        QTest::addRow("512 emoji in %s", where) << edits << emoji << true;
    }
}

// Google refuses a title over 1,024 characters, and a queued change that
// carries one stops for good: the form that took it keeps it, says why, and
// nothing is stored or sent. One that fits goes to Google whole.
void tst_ShellQuickCapture::titleLongerThanGoogleTakesIsRefusedWhereTyped()
{
    QFETCH(bool, editsATask);
    QFETCH(QString, title);
    QFETCH(bool, fits);
    // Put on the fake first, because the fake chooses the ID; the local record below takes the
    // same one, so that an edit reaches this very task. The task is there in the capture rows too.
    const QString taskID = m_fake->tasks(alice).insertTask(listID, {{u"title"_s, u"牛乳"_s}}).id;
    keepListInStore();
    {
        // The inner block closes this context before the application opens the same file.
        std::unique_ptr<ModelContext> context = ModelContext::openFile(m_fixture->storePath());
        context->insert(std::make_shared<TaskRecord>(
            taskID, listID, u"牛乳"_s, std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
            std::nullopt, false, std::nullopt, std::nullopt));
        context->save();
    }
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;
    const qsizetype requestsBefore = m_fake->requests().size();

    TaskEditorSheet *editor = nullptr;
    // Both ways in end at the same kind of editor, so everything from the title field onwards is
    // shared. An edit is opened from a draft that holds the stored task; a new task comes through
    // the menu command.
    if (editsATask) {
        TaskEditorDraft draft;
        FetchDescriptor<TaskRecord> byID;
        byID.predicate = [&](const TaskRecord &task) { return task.remoteID() == taskID; };
        // value(0) yields null for an empty result, so a missing task fails the next check instead
        // of reading past the end of the list.
        draft.task = app.modelContainer().fetch(byID).value(0);
        QVERIFY(draft.task);
        app.contentView()->taskEditor().setEditor(draft);
        editor = app.contentView()->taskEditor().sheet();
    } else {
        app.commands().addTask()->trigger();
        QuickCreationSheet *sheet = app.contentView()->quickCapture().openSheet();
        editor = sheet ? sheet->taskEditor() : nullptr;
    }
    QVERIFY(editor);
    // An accepted form closes and may be deleted, so its visibility can only be asked through a
    // pointer that notices.
    const QPointer<TaskEditorSheet> guard(editor);
    auto *field = editor->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    QVERIFY(field);
    field->setText(title);
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();

    if (!fits) {
        QVERIFY(guard && guard->isVisible());
        QCOMPARE(field->text(), title);
        auto *refusal = editor->findChild<QLabel *>(u"taskEditorRefusal"_s);
        QVERIFY(refusal && refusal->isVisibleTo(editor));
        QCOMPARE(refusal->text(), TaskMutationController::overLongTitleMessage);
        QCOMPARE(app.modelContainer().count<PendingTaskMutation>(), 0);
        QCOMPARE(tasksTitled(app, title), 0);
        // The existing task must keep its old title. In an editing row this catches a change made
        // to the record before the length was checked.
        QCOMPARE(tasksTitled(app, u"牛乳"_s), 1);
        // A send put off by the fixture's clock would now fall due. With the request count still
        // the same, nothing had been scheduled either.
        m_fixture->clock.advance(std::chrono::minutes(1));
        QCoreApplication::processEvents();
        QCOMPARE(m_fake->requests().size(), requestsBefore);
        return;
    }
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(tasksTitled(app, title), 1);
    // Counts by title because the two forms leave different lists: a new task stands beside 牛乳, so
    // the list holds two, while an edit renames the only one. Both must give exactly one match,
    // with the title neither cut nor changed.
    const auto onGoogle = [&] {
        const QList<FakeTask> tasks = m_fake->tasks(alice).tasks(listID);
        return std::count_if(tasks.begin(), tasks.end(),
                             [&](const FakeTask &task) { return task.title == title; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(onGoogle(), 1, 20'000);
    // The queue empties once the change has gone through. A change that had stopped would remain
    // in it, or leave an error message.
    QTRY_COMPARE(app.modelContainer().count<PendingTaskMutation>(), 0);
    QCOMPARE(app.taskMutations().errorMessage(), std::nullopt);
}

// On a full disk the task cannot be stored, and nothing may be sent that
// the store did not record: the panel stays with what was typed and says
// why, as an event's does, and the same keys add it once the disk has room.
void tst_ShellQuickCapture::typedTaskTheStoreRefusesStaysInThePanel()
{
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;
    MainWindow &window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QuickCapturePresenter &capture = app.contentView()->quickCapture();

    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const QPointer<QuickCreationSheet> sheet = capture.openSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->kind(), QuickCaptureKind::task);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    QTRY_COMPARE(QApplication::focusWidget(), title);
    // As an input method commits it.
    title->insert(u"牛乳"_s);
    // Set only now, so that the saves made while starting and signing in succeed. It stays in
    // force until it is cleared with nullopt further down.
    app.modelContainer().setSaveFailureForTesting(u"ディスクがいっぱいです"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QCoreApplication::processEvents();

    // The very same sheet, not a new one filled with the old title, so whatever else the user had
    // entered is kept as well.
    QCOMPARE(capture.openSheet(), sheet.data());
    QCOMPARE(title->text(), u"牛乳"_s);
    auto *refusal = sheet->findChild<QLabel *>(u"taskEditorRefusal"_s);
    QVERIFY(refusal && refusal->isVisible());
    QCOMPARE(refusal->text(), TaskMutationController::localSaveFailureMessage);
    // These counts read the live model, not the file. The refused task and its queued change must
    // therefore be gone from memory too; left there, a later save could store them and they could
    // be sent.
    QCOMPARE(tasksTitled(app, u"牛乳"_s), 0);
    QCOMPARE(app.modelContainer().count<PendingTaskMutation>(), 0);
    // The panel grows to the line: the buttons stay in reach.
    auto *save = sheet->taskEditor()->findChild<QPushButton *>(u"taskEditorSave"_s);
    CapturePanel *panel = capture.openPanel();
    // Maps the button's lower right corner into the panel's coordinates. The refusal line makes
    // the form taller and the layout follows a little later, hence the repeated try.
    QTRY_VERIFY(panel->rect().contains(save->mapTo(panel, save->rect().bottomRight())));
    window.grab().save(u"shell-capture-task-refused.png"_s);

    // With the disk usable again, one Return on the untouched form must be enough. A leftover of
    // the first attempt would show below as a second task or a second create.
    app.modelContainer().setSaveFailureForTesting(std::nullopt);
    QTest::keyClick(title, Qt::Key_Return);
    QTRY_VERIFY(!capture.openPanel());
    QCOMPARE(tasksTitled(app, u"牛乳"_s), 1);
    QCoreApplication::processEvents();
    // One create: still queued, or sent once.
    const auto pending = app.modelContainer().count<PendingTaskMutation>();
    // The change may be sent at any moment, so neither number is certain alone: queued gives 1 +
    // 0, sent gives 0 + 1.
    QCOMPARE(pending + m_fake->requestCount(u"tasks.tasks.insert"_s), 1);
}

// The panel blocks the main window only: the settings window, opened
// beside it, takes clicks as ever, and the typed panel stays as it was.
void tst_ShellQuickCapture::settingsWindowWorksBesideThePanel()
{
    keepListInStore();
    NimbrelMacApp app(emulatorEnvironment());
    SingleInstance instance(m_fixture->folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    startSignedIn(app, instance);
    if (QTest::currentTestFailed())
        return;
    MainWindow &window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QuickCapturePresenter &capture = app.contentView()->quickCapture();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const QPointer<QuickCreationSheet> sheet = capture.openSheet();
    QVERIFY(sheet);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    title->insert(u"牛乳"_s);

    app.openSettings();
    SettingsWindow &settings = app.settingsWindow();
    // Exposed is enough here, since the click is sent straight to the toggle and the settings
    // window need not be the active one.
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    auto *toggle = settings.findChild<QCheckBox *>(u"showTasksInCalendarToggle"_s);
    QVERIFY(toggle && toggle->isVisible());
    // Read before the click, so that the case holds whichever way the setting starts.
    const bool shown = toggle->isChecked();
    QTest::mouseClick(toggle, Qt::LeftButton);

    QCOMPARE(toggle->isChecked(), !shown);
    // The click must reach the stored settings as well as the box on screen; a window blocked by
    // the panel would change neither.
    QCOMPARE(m_fixture->settings.boolean(SettingsKeys::showTasksInCalendar), std::optional(!shown));
    QCOMPARE(capture.openSheet(), sheet.data());
    QCOMPARE(title->text(), u"牛乳"_s);
}

QTEST_MAIN(tst_ShellQuickCapture)
#include "tst_ShellQuickCapture.moc"
