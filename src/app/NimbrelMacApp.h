#pragma once

#include "platform/ApiRoot.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleOAuthEndpoints.h"
#include "platform/OAuthBrowserSignIn.h"
#include "platform/StoreLock.h"
#include "ui/window/ContentView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppCommands;
class BrowserGoogleSignInClient;
class CalendarMutationController;
class Clock;
class ContentView;
class GoogleSignInService;
class MainWindow;
class MenuBarExtra;
class ModelContext;
class SecretStore;
class SessionMonitor;
class Settings;
class SettingsWindow;
class SingleInstance;
class TaskMutationController;
class Updater;

// The application: everything the windows share, made once at launch in this
// order: the updater, the shortcut commands, the "ScreenshotMode: false" line
// on standard output, the one Google sign-in service, and the store, which is
// the file at storePath or, when that cannot be opened, a store in memory
// with startupError set. The file is then left exactly as it was.
//
// The store file is held by one application at a time, through a lock file
// beside it: when another process holds it, the constructor throws
// StoreInUse before anything reads or writes the store. Where no lock can
// be made (a read-only folder), the store is opened for reading only. A
// store that opens for reading only (a read-only folder, file or file
// system) is shown as it is, with storeWarning set; every edit is then
// refused by the store.
//
// It makes the one task and calendar mutation controller, the main window
// (one per process) with its root content, ContentView, and the settings
// window. "dorvik" links reach the main
// window as QuickCaptureNotifications; links of other schemes are dropped.
// The main window, the tray item and its window work on the same store, the
// in-memory one included. A run on the in-memory store also keeps its
// settings in a temporary copy without the store's bookkeeping, which is
// true only of the file; the settings window is then unavailable. What it
// holds goes with the process: while it holds changes that Google does not
// have yet, the main window asks before quitting.
class NimbrelMacApp : public QObject
{
    Q_OBJECT

public:
    // What the application runs on; tests give their own.
    struct Environment
    {
        Settings &settings;       // must outlive the application
        Clock &clock;             // must outlive the application
        SecretStore &secretStore; // must outlive the application
        QString storePath;
        ApiRoot tasksRoot = ApiRoot::googleTasks();
        ApiRoot calendarRoot = ApiRoot::googleCalendar();
        GoogleOAuthEndpoints oauthEndpoints = GoogleOAuthEndpoints::google();
        GoogleClientConfiguration clientConfiguration = {};
        // Opens the sign-in page; none: the user's browser.
        OAuthBrowserSignIn::BrowserOpener browserOpener = {};
        // The update feed of the build; empty: no update check.
        QUrl updateFeed = {};
        // Whether the desktop shows tray items; none: ask the desktop.
        std::optional<bool> trayAvailable = {};
    };

    static const QString storeFailureSentence;
    static const QString inMemoryStoreSentence;
    static const QString fallbackFailureSentence;
    static const QString readOnlyStoreSentence;
    static const QString storeInUseTitle;
    // Begins the line a later start writes to standard error when the running
    // process refused its link; the reason follows.
    static const QString linkRefusedLead;

    // Another process holds the store; `text` says which, for the user.
    struct StoreInUse
    {
        QString text;
    };
    // What the user is told when `holder` (none: unknown) holds the store at
    // `path`: the store and its lock file, which the user may have to look at.
    static QString storeInUseText(const std::optional<StoreLock::Holder> &holder,
                                  const QString &path);

    // Throws StoreError when not even the in-memory store can be made; the
    // caller stops the process with fallbackFailureSentence and its
    // description. Throws StoreInUse while another process holds the store.
    explicit NimbrelMacApp(const Environment &environment, QObject *parent = nullptr);
    ~NimbrelMacApp() override;

    // A constant of the build: false.
    static constexpr bool screenshotMode = false;

    GoogleSignInService &googleSignIn() { return *m_googleSignIn; }
    ModelContext &modelContainer() { return *m_modelContainer; }
    const std::optional<QString> &startupError() const { return m_startupError; }
    // Set when the store file opened for reading only; the main window shows it.
    const std::optional<QString> &storeWarning() const { return m_storeWarning; }
    TaskMutationController &taskMutations() { return *m_taskMutations; }
    CalendarMutationController &calendarMutations() { return *m_calendarMutations; }
    Updater &updater() { return *m_updater; }
    AppCommands &commands() { return *m_commands; }
    // The settings this run works with: the environment's, or, on the
    // in-memory store, the temporary copy.
    Settings &settings() { return *m_settings; }
    Clock &clock() { return m_clock; }
    // Whether the application is active and the main window shown, and wake;
    // main() attaches it to the system, tests drive it.
    SessionMonitor &sessionMonitor() { return *m_session; }
    // The root content of the main window; null until the window is made.
    ContentView *contentView() const { return m_contentView; }

    // The one main window, made on first use.
    MainWindow &mainWindow();
    SettingsWindow &settingsWindow();
    // The tray item and its window; on the in-memory store after a failed start.
    MenuBarExtra &menuBarExtra() { return *m_menuBarExtra; }
    void showMainWindow();
    void openSettings();

    // A link handed to the application: "dorvik" links are acted on; every
    // other link is dropped. Returns why a "dorvik" link was not acted on,
    // when it was not.
    std::optional<QString> handleOpenURL(const QUrl &url);
    // Takes the links and activations that later starts hand over; a start
    // whose link is refused learns why, and the window says it too.
    void listenForHandOvers(SingleInstance &instance);

private:
    void openStore(const QString &path);
    void useScratchSettings();
    bool holdsUnsentChangesInMemory() const;
    void installRootContent();
    void bringForward();
    // A link refused before the window read it: the window says why, as it
    // does for one it refuses itself.
    void sayLinkRefused(const QString &reason);
    void showUpdateResult(bool isNewer, const QString &latest, const QUrl &releasePage);

    Settings *m_settings;
    std::unique_ptr<QTemporaryDir> m_scratchFolder;
    std::unique_ptr<Settings> m_scratchSettings;
    Clock &m_clock;
    ContentViewRoots m_roots;
    Updater *m_updater;
    SessionMonitor *m_session;
    std::unique_ptr<BrowserGoogleSignInClient> m_signInClient;
    std::unique_ptr<GoogleSignInService> m_googleSignIn;
    // Goes after the store it keeps to this process.
    std::unique_ptr<StoreLock> m_storeLock;
    std::unique_ptr<ModelContext> m_modelContainer;
    std::optional<QString> m_startupError;
    std::optional<QString> m_storeWarning;
    std::unique_ptr<TaskMutationController> m_taskMutations;
    std::unique_ptr<CalendarMutationController> m_calendarMutations;
    AppCommands *m_commands;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<ContentView> m_contentView;
};
