// Measures quick capture in the real application over a busy account: 50,000
// events in 3 calendars over two years, 10,000 tasks and 200 items today,
// signed in to FakeGoogle in process, the main window at 1280 × 800 and the
// queues idle, offscreen. Each figure is the median of 20 requests, from the
// request until the form's title field has the keyboard and a synchronous
// repaint of the window returned; the tray window's from its opening until
// its repaint returned. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "BusyCalendar.h"

#include "app/AppProfile.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/NimbrelMacApp.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "model/TaskListRecord.h"
#include "platform/EmulatorBrowser.h"
#include "platform/ManualClock.h"
#include "platform/MemorySecretStore.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/SingleInstance.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/MenuBarTodayList.h"
#include "ui/capture/MenuBarTodayModel.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/window/QuickCapturePresenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int runs = 20;
const QSize windowSize(1280, 800);
const QString account = u"alice@example.com"_s;
const QString clientID = u"1234-bench.apps.googleusercontent.com"_s;
// 09:30 in Tokyo on a day of the busy account.
const QDateTime benchNow(QDate(2025, 3, 1), QTime(0, 30), Qt::UTC);
// With the busy account's own items of that day, today has 200 items.
constexpr int todayEvents = 120;
constexpr int todayTasks = 12;

// Runs the event loop until `done` holds; a bench that never gets there stops.
void waitFor(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        check(timer.elapsed() < 30'000, what);
        QCoreApplication::processEvents();
        // A closed panel goes with deleteLater, which no nested loop runs here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void addCalendarsAndLists(ModelContext &context)
{
    BusyCalendar::addCalendars(context);
    for (int i = 0; i < 5; ++i)
        context.insert(std::make_shared<TaskListRecord>(u"list%1"_s.arg(i), u"リスト %1"_s.arg(i),
                                                        true, std::nullopt, std::nullopt));
}

void addToday(ModelContext &context, const QDate &today)
{
    const QString calendar = BusyCalendar::calendars.first();
    for (int i = 0; i < todayEvents; ++i) {
        const QString id = u"today%1"_s.arg(i);
        const QDateTime start(today, QTime(8 + i % 12, 5 * (i % 12)));
        auto event = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id,
            u"今日の予定 %1"_s.arg(i), start, start.addSecs(1800), std::nullopt, std::nullopt,
            false, false, std::nullopt, u"2025-01-01T00:00:00.000Z"_s, std::nullopt);
        event->setRecurrenceSynced(true);
        context.insert(event);
    }
    for (int i = 0; i < todayTasks; ++i)
        context.insert(std::make_shared<TaskRecord>(
            u"todayTask%1"_s.arg(i), u"list0"_s, u"今日のタスク %1"_s.arg(i), std::nullopt,
            TaskRecord::statusNeedsAction, dayKey(today), u"2025-01-01T00:00:00.000Z"_s, false,
            std::nullopt, std::nullopt));
}

// The store file as an earlier run of the account left it.
void fillStore(const QString &path)
{
    std::unique_ptr<ModelContext> context = ModelContext::openFile(path);
    addCalendarsAndLists(*context);
    addToday(*context, benchNow.toLocalTime().date());
    BusyCalendar::fill(*context);
}

// The application as a user runs it against the local emulator, signed in,
// with the window shown and active but the syncs held, so that the queues
// stay idle and the busy store stays as it is.
struct BenchApp
{
    QTemporaryDir folder;
    ManualClock clock{benchNow};
    MemorySecretStore secrets;
    Settings settings{folder.filePath(u"settings.ini"_s)};
    FakeGoogle fake{FakeGoogle::Options{0, &clock}};
    std::unique_ptr<EmulatorBrowser> browser;
    std::unique_ptr<NimbrelMacApp> app;
    std::unique_ptr<SingleInstance> instance;

    BenchApp()
    {
        check(fake.isListening(), "no FakeGoogle");
        fake.addAccount(account);
        fake.oauth().registerClient(clientID, u"bench-secret"_s);
        settings.setValue(SettingsKeys::cachedGoogleAccountEmail, account);
        const QString storePath = folder.filePath(u"store/Dorvik.sqlite"_s);
        QDir().mkpath(folder.filePath(u"store"_s));
        fillStore(storePath);

        const AppProfile profile = *AppProfile::emulatorAt(fake.baseUrl().toString());
        browser = std::make_unique<EmulatorBrowser>(profile.oauthEndpoints());
        NimbrelMacApp::Environment environment{settings,
                                               clock,
                                               secrets,
                                               storePath,
                                               profile.tasksRoot(),
                                               profile.calendarRoot(),
                                               profile.oauthEndpoints()};
        environment.clientConfiguration = {QJsonValue(clientID), u"bench-secret"_s};
        environment.browserOpener = [this](const QUrl &url, const auto &failed) {
            return browser->open(url, failed);
        };
        environment.trayAvailable = false;
        app = std::make_unique<NimbrelMacApp>(environment);
        check(!app->startupError(), "the store did not open");
        check(app->modelContainer().count<CalendarEventRecord>() >=
                  BusyCalendar::eventCount + todayEvents,
              "the busy store did not load");
        instance =
            std::make_unique<SingleInstance>(folder.filePath(u"bench.socket"_s), u"dorvik"_s);
        app->listenForHandOvers(*instance);

        app->sessionMonitor().setApplicationActive(false);
        app->mainWindow().resize(windowSize);
        app->showMainWindow();
        using Case = GoogleSignInService::State::Case;
        waitFor([&] { return app->googleSignIn().state().kind() == Case::signedOut; },
                "the restore did not end");
        app->googleSignIn().signIn();
        waitFor([&] { return app->googleSignIn().state().kind() == Case::signedIn; }, "no sign-in");
        app->mainWindow().bringForward();
        waitFor([&] { return QApplication::activeWindow() == &app->mainWindow(); },
                "the window did not become active");
        app->mainWindow().repaint();
    }

    ContentView &content() const { return *app->contentView(); }

    // The title field of an open form of `kind`, once it has the keyboard.
    QLineEdit *focusedTitle(QuickCaptureKind kind) const
    {
        QuickCreationSheet *sheet = content().quickCapture().openSheet();
        if (!sheet || sheet->kind() != kind)
            return nullptr;
        const bool event = kind == QuickCaptureKind::event;
        auto *title =
            sheet->findChild<QLineEdit *>(event ? u"eventEditorTitle"_s : u"taskEditorTitle"_s);
        return title && QApplication::focusWidget() == title ? title : nullptr;
    }

    // The median of the runs of `request`, each until the field has the
    // keyboard and the window has repainted; each panel is closed after.
    double captureFocus(QuickCaptureKind kind, const std::function<void()> &request)
    {
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            times.append(millisecondsOf([&] {
                request();
                waitFor([&] { return focusedTitle(kind) != nullptr; }, "the field never had focus");
                app->mainWindow().repaint();
            }));
            QTest::keyClick(focusedTitle(kind), Qt::Key_Escape);
            waitFor([&] { return !content().quickCapture().openPanel(); }, "the panel stayed");
        }
        return median(times);
    }

    double menubarOpen()
    {
        DorvikMenuBarView &view = app->menuBarExtra().view();
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            times.append(millisecondsOf([&] {
                app->menuBarExtra().open();
                view.repaint();
            }));
            view.hide();
            QCoreApplication::processEvents();
        }
        // What was measured: the rows of the today area, headers included.
        print("menubar_today_rows", view.todayList()->todayModel().rowCount(), "rows", 0);
        return median(times);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    DorvikTheme::installApplicationLook();

    BenchApp bench;
    const qsizetype requestsBefore = bench.fake.requests().size();
    const auto taskLink = [&] {
        bench.instance->receive(u"dorvik://add-task?title=牛乳"_s.toUtf8());
    };
    const auto eventLink = [&] {
        bench.instance->receive("dorvik://add-event?title=%E4%BC%9A%E8%AD%B0"
                                "&start=2025-03-01T05:00:00Z");
    };
    const auto shortcut = [&] {
        QTest::keyClick(&bench.app->mainWindow(), Qt::Key_N,
                        Qt::ControlModifier | Qt::ShiftModifier);
    };
    print("link_task_focus_ms", bench.captureFocus(QuickCaptureKind::task, taskLink), "ms");
    print("link_event_focus_ms", bench.captureFocus(QuickCaptureKind::event, eventLink), "ms");
    print("shortcut_focus_ms", bench.captureFocus(QuickCaptureKind::task, shortcut), "ms");
    print("menubar_open_ms", bench.menubarOpen(), "ms");
    // Idle queues: nothing was sent to Google while measuring.
    check(bench.fake.requests().size() == requestsBefore, "requests were sent");
    return 0;
}
