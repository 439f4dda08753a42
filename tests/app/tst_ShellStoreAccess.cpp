// The store file as another process or the file system leaves it: a second
// Dorvik on the same data, in this session or another, says who holds the
// data and changes nothing; a store that can only be read is shown with a
// warning from the start, and every edit is refused with the store's word.

#include "EmulatorEnvironment.h"
#include "ReadOnlyFolder.h"
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/MainWindow.h"
#include "app/StoreFailureNotice.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/EmulatorBrowser.h"
#include "platform/SessionMonitor.h"
#include "platform/StoreLock.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/ContentView.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/TaskActions.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

#include <chrono>
#include <ctime>
#include <optional>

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

std::shared_ptr<TaskRecord> taskTitled(NimbrelMacApp &app, const QString &title)
{
    FetchDescriptor<TaskRecord> titled;
    titled.predicate = [&](const TaskRecord &task) { return task.title() == title; };
    const auto tasks = app.modelContainer().fetch(titled);
    return tasks.isEmpty() ? nullptr : tasks.first();
}

} // namespace

class tst_ShellStoreAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void secondApplicationOnTheStoreChangesNothing();
    void secondProgramOfAnotherSessionSaysWhoHoldsTheStore();
    void lockFileNamingNoOneKeepsNoOneOut_data();
    void lockFileNamingNoOneKeepsNoOneOut();
    void readOnlyStoreSaysSoAndRefusesEachEdit_data();
    void readOnlyStoreSaysSoAndRefusesEachEdit();

private:
    void runAndSync(NimbrelMacApp &app);
    void leaveAsACrashWould(const QString &folder);

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<EmulatorBrowser> m_browser;
};

void tst_ShellStoreAccess::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    DorvikTheme::installApplicationLook();
}

void tst_ShellStoreAccess::init()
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

void tst_ShellStoreAccess::cleanup()
{
    m_browser.reset();
    m_fake.reset();
    m_fixture.reset();
}

// Shows the window, connects the account from the menu and lets the first
// task sync bring Google's tasks.
void tst_ShellStoreAccess::runAndSync(NimbrelMacApp &app)
{
    app.showMainWindow();
    app.sessionMonitor().setApplicationActive(true);
    QTRY_VERIFY(app.commands().connectGoogleAccount()->isEnabled());
    app.commands().connectGoogleAccount()->trigger();
    QTRY_COMPARE(app.googleSignIn().state(), State::signedIn(alice));
    QTRY_VERIFY_WITH_TIMEOUT(taskTitled(app, u"前からのタスク"_s), 20'000);
}

// Both on one store, each would write rows the other holds in memory, and
// the first would fail on the second's keys from then on.
void tst_ShellStoreAccess::secondApplicationOnTheStoreChangesNothing()
{
    NimbrelMacApp first(m_fixture->environment());
    ModelContext &store = first.modelContainer();
    store.insert(
        std::make_shared<TaskListRecord>(listID, u"個人"_s, true, std::nullopt, std::nullopt));
    store.save();
    const QString path = m_fixture->storePath();
    const QByteArray digest = fileDigest(path);
    const QByteArray logDigest = fileDigest(path + u"-wal"_s);

    ShellFixture other;
    NimbrelMacApp::Environment environment = other.environment();
    environment.storePath = path;
    QString refusal;
    try {
        NimbrelMacApp second(environment);
    } catch (const NimbrelMacApp::StoreInUse &inUse) {
        refusal = inUse.text;
    }

    QVERIFY2(
        refusal.contains(u"（プロセス %1、ホスト %2）"_s.arg(QCoreApplication::applicationPid())
                             .arg(QSysInfo::machineHostName())),
        qPrintable(refusal));
    QVERIFY(refusal.contains(path));
    // The lock file is what keeps it out: the user may have to look at it.
    QVERIFY2(refusal.contains(u"ロックファイル: "_s + StoreLock::lockPathFor(path)),
             qPrintable(refusal));
    QCOMPARE(fileDigest(path), digest);
    QCOMPARE(fileDigest(path + u"-wal"_s), logDigest);
    // The first goes on as if alone.
    store.insert(
        std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true, std::nullopt, std::nullopt));
    store.save();
    QCOMPARE(store.count<TaskListRecord>(), 2);
}

// Another login's Dorvik has a runtime folder of its own: no hand-over
// reaches this one, and the store's lock is all that keeps them apart.
void tst_ShellStoreAccess::secondProgramOfAnotherSessionSaysWhoHoldsTheStore()
{
    QTemporaryDir home;
    QTemporaryDir otherRuntime;
    NimbrelMacApp::Environment environment = m_fixture->environment();
    environment.storePath = home.filePath(u"data/Dorvik/Dorvik.sqlite"_s);
    NimbrelMacApp first(environment);
    first.modelContainer().insert(
        std::make_shared<TaskListRecord>(listID, u"個人"_s, true, std::nullopt, std::nullopt));
    first.modelContainer().save();
    const QByteArray digest = fileDigest(environment.storePath);
    const QByteArray logDigest = fileDigest(environment.storePath + u"-wal"_s);

    QProcess second;
    QProcessEnvironment secondEnvironment = programEnvironment(home.path());
    secondEnvironment.insert(u"XDG_RUNTIME_DIR"_s, otherRuntime.path());
    second.setProcessEnvironment(secondEnvironment);
    second.start(QStringLiteral(DORVIK_PROGRAM), {u"dorvik://add-task?title=牛乳"_s});
    QVERIFY(second.waitForStarted());
    QByteArray errors;
    const QByteArray holder =
        u"（プロセス %1、ホスト %2）"_s.arg(QCoreApplication::applicationPid())
            .arg(QSysInfo::machineHostName())
            .toUtf8();
    QTRY_VERIFY_WITH_TIMEOUT((errors += second.readAllStandardError()).contains(holder), 60'000);
    // It waits for its alert to be read, and has changed nothing meanwhile.
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(fileDigest(environment.storePath), digest);
    QCOMPARE(fileDigest(environment.storePath + u"-wal"_s), logDigest);
    second.kill();
    QVERIFY(second.waitForFinished());

    first.modelContainer().insert(
        std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true, std::nullopt, std::nullopt));
    first.modelContainer().save();
    QCOMPARE(first.modelContainer().count<TaskListRecord>(), 2);
}

void tst_ShellStoreAccess::lockFileNamingNoOneKeepsNoOneOut_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty, as a crash right after its making leaves it") << QByteArray();
    QTest::newRow("damaged") << QByteArray("\x01\xfe garbage");
}

// No Dorvik runs, and the lock file names none: the next start takes the
// store as its own and works on it, rather than saying it is in use.
void tst_ShellStoreAccess::lockFileNamingNoOneKeepsNoOneOut()
{
    QFETCH(QByteArray, contents);
    NimbrelMacApp::Environment environment = emulatorEnvironment(*m_fixture, *m_fake, *m_browser);
    m_fake->tasks(alice).insertTask(listID, {{u"title"_s, u"前からのタスク"_s}});
    m_fixture->clock.advance(10min);
    {
        NimbrelMacApp app(environment);
        runAndSync(app);
        if (QTest::currentTestFailed())
            return;
    }
    const QString lockPath = StoreLock::lockPathFor(environment.storePath);
    QVERIFY(!QFileInfo::exists(lockPath));
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    QCOMPARE(lock.write(contents), contents.size());
    lock.close();

    std::optional<NimbrelMacApp> opened;
    try {
        opened.emplace(environment);
    } catch (const NimbrelMacApp::StoreInUse &inUse) {
        QFAIL(qPrintable(u"taken as in use: "_s + inUse.text));
    }
    NimbrelMacApp &app = *opened;
    QVERIFY2(!app.startupError(), qPrintable(app.startupError().value_or(QString())));
    QVERIFY(!app.storeWarning());
    QVERIFY(!app.modelContainer().isInMemory());
    QVERIFY(!app.modelContainer().isReadOnly());
    runAndSync(app);
    if (QTest::currentTestFailed())
        return;
    // It holds the lock now, and a second start is kept out by it.
    QVERIFY(lock.open(QIODevice::ReadOnly));
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    QVERIFY(lock.readAll().startsWith(holder));
    lock.close();
    ShellFixture other;
    NimbrelMacApp::Environment second = other.environment();
    second.storePath = environment.storePath;
    QString refusal;
    try {
        NimbrelMacApp again(second);
    } catch (const NimbrelMacApp::StoreInUse &inUse) {
        refusal = inUse.text;
    }
    QVERIFY(refusal.contains(lockPath));
}

void tst_ShellStoreAccess::readOnlyStoreSaysSoAndRefusesEachEdit_data()
{
    QTest::addColumn<QString>("leftBy");
    QTest::addColumn<bool>("logStaysWritable");
    // A normal quit leaves the file alone, with nothing beside it to read it by.
    QTest::newRow("after a normal quit") << u"quit"_s << false;
    QTest::newRow("after a crash") << u"crash"_s << false;
    // No lock can be made, though SQLite could write through these files.
    QTest::newRow("after a crash, its log and index writable") << u"crash"_s << true;
}

// A read-only data folder is no other Dorvik's: the store opens for reading,
// says so from the start, and every edit is refused with the store's word.
void tst_ShellStoreAccess::readOnlyStoreSaysSoAndRefusesEachEdit()
{
    QFETCH(QString, leftBy);
    QFETCH(bool, logStaysWritable);
    NimbrelMacApp::Environment environment = emulatorEnvironment(*m_fixture, *m_fake, *m_browser);
    const QString taskID =
        m_fake->tasks(alice).insertTask(listID, {{u"title"_s, u"前からのタスク"_s}}).id;
    m_fixture->clock.advance(10min);
    const QString crashed = m_fixture->folder.filePath(u"crashed"_s);
    {
        NimbrelMacApp app(environment);
        QVERIFY(!app.storeWarning());
        QVERIFY(!app.mainWindow().showsStoreFailure());
        runAndSync(app);
        if (QTest::currentTestFailed())
            return;
        if (leftBy == u"crash")
            leaveAsACrashWould(crashed);
        if (QTest::currentTestFailed())
            return;
    }
    // Another device renames the task meanwhile: a store that cannot keep
    // the rename must not show it.
    m_fake->tasks(alice).patchTask(listID, taskID, {{u"title"_s, u"別の端末で変更"_s}});
    m_fixture->clock.advance(1h);
    const QString folder = leftBy == u"crash" ? crashed : QFileInfo(m_fixture->storePath()).path();
    const QStringList names{u"Dorvik.sqlite"_s, u"Dorvik.sqlite-wal"_s, u"Dorvik.sqlite-shm"_s};
    QCOMPARE(QFileInfo::exists(folder + u"/Dorvik.sqlite-wal"_s), leftBy == u"crash");
    ReadOnlyFolder readOnly(folder, logStaysWritable ? names : QStringList());
    SKIP_UNLESS_READ_ONLY(readOnly);
    const QString path = readOnly.filePath(u"Dorvik.sqlite"_s);
    const QByteArray digest = fileDigest(path);
    const QByteArray logDigest = fileDigest(path + u"-wal"_s);
    environment.storePath = path;

    std::optional<NimbrelMacApp> opened;
    try {
        opened.emplace(environment);
    } catch (const NimbrelMacApp::StoreInUse &inUse) {
        QFAIL(qPrintable(u"taken as in use: "_s + inUse.text));
    }
    NimbrelMacApp &app = *opened;
    const int pullsBefore = m_fake->requestCount(u"tasks.tasklists.list"_s) +
                            m_fake->requestCount(u"calendar.calendarList.list"_s);
    QVERIFY2(!app.startupError(), qPrintable(app.startupError().value_or(QString())));
    QVERIFY(app.storeWarning());
    QVERIFY(!app.modelContainer().isInMemory());
    QVERIFY(app.modelContainer().isReadOnly());
    MainWindow &window = app.mainWindow();
    const auto *notice = window.findChild<StoreFailureNotice *>(u"storeFailure"_s);
    QVERIFY(notice);
    QCOMPARE(notice->title(), MainWindow::readOnlyStoreTitle);
    QVERIFY(notice->description().startsWith(NimbrelMacApp::readOnlyStoreSentence));
    QVERIFY(notice->description().contains(path));
    runAndSync(app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(notice->isVisible());
    const auto task = taskTitled(app, u"前からのタスク"_s);
    QVERIFY(task);
    m_fixture->clock.advance(5min);
    QTest::qWait(50);
    QCOMPARE(task->title(), u"前からのタスク"_s);
    QVERIFY(!taskTitled(app, u"別の端末で変更"_s));
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s) +
                 m_fake->requestCount(u"calendar.calendarList.list"_s),
             pullsBefore);

    app.contentView()->taskActions().toggleTaskCompletion(task);
    QCOMPARE(task->status(), TaskRecord::statusNeedsAction);
    QCOMPARE(app.taskMutations().errorMessage(),
             std::optional(TaskMutationController::localSaveFailureMessage));

    app.commands().addTask()->trigger();
    QuickCreationSheet *sheet = app.contentView()->quickCapture().openSheet();
    QVERIFY(sheet);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    QVERIFY(title);
    title->setText(u"読めるだけ"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QCOMPARE(app.contentView()->quickCapture().openSheet(), sheet);
    QCOMPARE(sheet->taskEditor()->refusal(),
             std::optional(TaskMutationController::localSaveFailureMessage));
    QVERIFY(!taskTitled(app, u"読めるだけ"_s));
    auto *save = sheet->taskEditor()->findChild<QPushButton *>(u"taskEditorSave"_s);
    CapturePanel *panel = app.contentView()->quickCapture().openPanel();
    QTRY_VERIFY(panel->rect().contains(save->mapTo(panel, save->rect().bottomRight())));
    window.grab().save(u"shell-store-read-only-main.png"_s);

    // Nothing the store did not record goes to Google.
    m_fixture->clock.advance(1min);
    QCoreApplication::processEvents();
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.insert"_s), 0);
    QCOMPARE(m_fake->requestCount(u"tasks.tasks.patch"_s), 0);
    app.contentView()->quickCapture().openPanel()->closeCapture();
    // Nothing was lost either, so leaving asks nothing.
    window.close();
    QVERIFY(!window.quitQuestion());
    opened.reset();
    QCOMPARE(fileDigest(path), digest);
    QCOMPARE(fileDigest(path + u"-wal"_s), logDigest);
}

// The store's files as a Dorvik killed now would leave them in `folder`:
// the store with its log and index, and a lock whose process has ended.
void tst_ShellStoreAccess::leaveAsACrashWould(const QString &folder)
{
    QVERIFY(QDir().mkpath(folder));
    const QString path = m_fixture->storePath();
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QVERIFY(QFile::copy(path + suffix, folder + u"/Dorvik.sqlite"_s + suffix));
    QFile pidMax(u"/proc/sys/kernel/pid_max"_s);
    QVERIFY(pidMax.open(QIODevice::ReadOnly));
    QFile lock(StoreLock::lockPathFor(folder + u"/Dorvik.sqlite"_s));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pidMax.readAll().trimmed().toLongLong() + 1) + "\ndorvik\n" +
               QSysInfo::machineHostName().toUtf8() + '\n');
}

QTEST_MAIN(tst_ShellStoreAccess)
#include "tst_ShellStoreAccess.moc"
