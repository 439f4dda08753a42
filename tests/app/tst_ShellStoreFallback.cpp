// A store file that cannot be read, as a user meets it: the window says so,
// names the file and works on a store in memory, from the sign-in to a new
// task on Google, while the file and what the settings say about it stay as
// they were for the day the file can be read again.

#include "EmulatorEnvironment.h"
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/MainWindow.h"
#include "app/StoreFailureNotice.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/EmulatorBrowser.h"
#include "platform/SessionMonitor.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/retry/InMemoryQueueMessages.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/window/ContentView.h"
#include "ui/window/QuickCapturePresenter.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using State = GoogleSignInService::State;

namespace {

const QString alice = u"alice@example.com"_s;
const QString listID = u"list-1"_s;

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int tasksTitled(NimbrelMacApp &app, const QString &title)
{
    FetchDescriptor<TaskRecord> titled;
    titled.predicate = [&](const TaskRecord &task) { return task.title() == title; };
    return int(app.modelContainer().fetch(titled).size());
}

} // namespace

class tst_ShellStoreFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void halfAStoreFileLeavesTheWindowWorkingFromMemory();
    void quittingWithChangesOnlyInMemoryAsksFirst();
    void unsentCalendarChangeAsksOnlyFromMemory_data();
    void unsentCalendarChangeAsksOnlyFromMemory();

private:
    void runAndSync(NimbrelMacApp &app);

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<EmulatorBrowser> m_browser;
};

void tst_ShellStoreFallback::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    DorvikTheme::installApplicationLook();
}

void tst_ShellStoreFallback::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, &m_fixture->clock});
    QVERIFY(m_fake->isListening());
    m_fake->addAccount(alice);
    m_fake->oauth().registerClient(ShellFixture::clientID, ShellFixture::clientSecret);
    m_fake->tasks(alice).insertList(u"個人"_s, listID);
    m_browser =
        std::make_unique<EmulatorBrowser>(*GoogleOAuthEndpoints::loopback(m_fake->baseUrl()));
}

void tst_ShellStoreFallback::cleanup()
{
    m_browser.reset();
    m_fake.reset();
    m_fixture.reset();
}

// Shows the window, connects the account from the menu and lets the first
// task sync bring Google's tasks.
void tst_ShellStoreFallback::runAndSync(NimbrelMacApp &app)
{
    app.showMainWindow();
    app.sessionMonitor().setApplicationActive(true);
    QTRY_VERIFY(app.commands().connectGoogleAccount()->isEnabled());
    app.commands().connectGoogleAccount()->trigger();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedIn(alice));
    QTRY_COMPARE_WITH_TIMEOUT(tasksTitled(app, u"前からのタスク"_s), 1, 20'000);
}

void tst_ShellStoreFallback::halfAStoreFileLeavesTheWindowWorkingFromMemory()
{
    const NimbrelMacApp::Environment environment =
        emulatorEnvironment(*m_fixture, *m_fake, *m_browser);
    m_fake->tasks(alice).insertTask(listID, {{u"title"_s, u"前からのタスク"_s}});
    // Older than what an incremental pull after the first run looks at.
    m_fixture->clock.advance(10min);
    {
        // A good run leaves the file, and the settings' word on how far it was pulled.
        NimbrelMacApp app(environment);
        QVERIFY(!app.startupError());
        runAndSync(app);
        if (QTest::currentTestFailed())
            return;
    }
    m_fixture->clock.advance(1h);
    QFile store(m_fixture->storePath());
    QVERIFY(store.resize(store.size() / 2));
    const QByteArray storeBytes = fileDigest(m_fixture->storePath());
    const QByteArray settingsBytes = fileDigest(m_fixture->settings.fileName());

    {
        NimbrelMacApp app(environment);
        QVERIFY(app.startupError());
        QVERIFY2(app.startupError()->contains(m_fixture->storePath()),
                 qPrintable(*app.startupError()));
        MainWindow &window = app.mainWindow();
        const auto *notice = window.findChild<StoreFailureNotice *>(u"storeFailure"_s);
        QVERIFY(notice);
        QCOMPARE(notice->title(), u"ローカルデータを読み込めません"_s);
        QCOMPARE(notice->description(), *app.startupError());
        QVERIFY(app.contentView());
        QVERIFY(window.isAncestorOf(app.contentView()));

        // The settings' bookkeeping belongs to the file: trusted, it would
        // make the empty store pull only what changed since the file's pull.
        runAndSync(app);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(app.modelContainer().isInMemory());
        window.grab().save(u"shell-store-fallback-main.png"_s);

        app.commands().addTask()->trigger();
        QuickCreationSheet *sheet = app.contentView()->quickCapture().openSheet();
        QVERIFY(sheet);
        auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
        QVERIFY(title);
        title->setText(u"メモリで追加"_s);
        QTest::keyClick(title, Qt::Key_Return);
        QTRY_VERIFY(!app.contentView()->quickCapture().openPanel());
        QCOMPARE(tasksTitled(app, u"メモリで追加"_s), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestCount(u"tasks.tasks.insert"_s), 1, 20'000);
        // Google has everything: quitting loses nothing, and asks nothing.
        QTRY_COMPARE(app.modelContainer().count<PendingTaskMutation>(), 0);
        QVERIFY(window.close());
        QVERIFY(!window.quitQuestion());
    }
    QCOMPARE(fileDigest(m_fixture->storePath()), storeBytes);
    QCOMPARE(fileDigest(m_fixture->settings.fileName()), settingsBytes);
}

// An edit that Google does not have yet lives only in memory: the window
// says so without claiming it was saved, and quitting, by the menu or by
// closing the window, asks before it goes.
void tst_ShellStoreFallback::quittingWithChangesOnlyInMemoryAsksFirst()
{
    const NimbrelMacApp::Environment environment =
        emulatorEnvironment(*m_fixture, *m_fake, *m_browser);
    m_fake->tasks(alice).insertTask(listID, {{u"title"_s, u"前からのタスク"_s}});
    m_fixture->writeGarbageStore("not a store");
    NimbrelMacApp app(environment);
    QVERIFY(app.startupError());
    QVERIFY(app.modelContainer().isInMemory());
    MainWindow &window = app.mainWindow();
    runAndSync(app);
    if (QTest::currentTestFailed())
        return;
    m_fake->injectFault(u"tasks.tasks.insert"_s,
                        FakeFault::googleError(429, u"rateLimitExceeded"_s), 1, 0);
    app.commands().addTask()->trigger();
    QuickCreationSheet *sheet = app.contentView()->quickCapture().openSheet();
    QVERIFY(sheet);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    QVERIFY(title);
    title->setText(u"メモリだけ"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(app.taskMutations().errorMessage(),
                              std::optional(InMemoryQueueMessages::taskRetry), 20'000);
    QVERIFY(!app.taskMutations().errorMessage()->contains(u"ローカル保存済み"_s));

    // Closing the window waits for the answer; cancelling keeps everything.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QMessageBox *question = window.quitQuestion();
    QVERIFY(question);
    QCOMPARE(question->text(), MainWindow::quitQuestionText);
    QTRY_VERIFY(question->isVisible());
    window.grab().save(u"shell-store-fallback-quit-question.png"_s);
    question->findChild<QPushButton *>(u"quitCancel"_s)->click();
    QTRY_VERIFY(!window.quitQuestion());
    QVERIFY(window.isVisible());
    QCOMPARE(tasksTitled(app, u"メモリだけ"_s), 1);

    // The menu's quit is held by the same question.
    bool asked = false;
    QTimer::singleShot(0, &app, [&] { app.commands().quit()->trigger(); });
    QTimer::singleShot(1000, &app, [&] {
        asked = window.quitQuestion() && window.isVisible();
        QCoreApplication::exit(2);
    });
    QCOMPARE(QCoreApplication::exec(), 2);
    QVERIFY(asked);

    // "終了" quits.
    QTimer::singleShot(0, &app, [&] {
        window.quitQuestion()->findChild<QPushButton *>(u"quitConfirm"_s)->click();
    });
    QTimer::singleShot(10'000, &app, [] { QCoreApplication::exit(2); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

void tst_ShellStoreFallback::unsentCalendarChangeAsksOnlyFromMemory_data()
{
    QTest::addColumn<bool>("inMemory");
    QTest::newRow("store in memory") << true;
    QTest::newRow("store file") << false;
}

// An event that Google does not have yet is lost with a store in memory, so
// quitting asks first; a store file keeps it for the next start.
void tst_ShellStoreFallback::unsentCalendarChangeAsksOnlyFromMemory()
{
    QFETCH(bool, inMemory);
    if (inMemory)
        m_fixture->writeGarbageStore("not a store");
    NimbrelMacApp app(emulatorEnvironment(*m_fixture, *m_fake, *m_browser));
    QCOMPARE(app.modelContainer().isInMemory(), inMemory);
    MainWindow &window = app.mainWindow();
    app.showMainWindow();
    // Nobody is signed in: the event waits in the queue.
    const QDateTime start = m_fixture->clock.now().addDays(1);
    app.calendarMutations().createEvent(u"未送信の予定"_s, start, start.addSecs(3600), false,
                                        u"primary"_s, std::nullopt, app.googleSignIn(),
                                        app.modelContainer());
    QCOMPARE(app.modelContainer().count<PendingCalendarMutation>(), 1);
    QCOMPARE(app.modelContainer().count<PendingTaskMutation>(), 0);

    QCOMPARE(window.close(), !inMemory);
    QCOMPARE(window.quitQuestion() != nullptr, inMemory);
    if (inMemory)
        QCOMPARE(window.quitQuestion()->windowTitle(), MainWindow::quitQuestionTitle);
}

QTEST_MAIN(tst_ShellStoreFallback)
#include "tst_ShellStoreFallback.moc"
