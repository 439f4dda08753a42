#include "app/NimbrelMacApp.h"

#include "app/AppCommands.h"
#include "app/DorvikURL.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/QuickCaptureNotifications.h"
#include "app/SettingsWindow.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/StoreError.h"
#include "platform/BrowserGoogleSignInClient.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/SingleInstance.h"
#include "platform/Updater.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/ScreenPlacement.h"
#include "ui/base/WindowTitleHider.h"
#include "ui/settings/CalendarSettingsView.h"
#include "ui/window/EditMenu.h"
#include "ui/window/QuickCaptureRequests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVersionNumber>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Said once, over the main window, as soon as it is up: the settings window
// says it too, but only to a user who opens it.
void reportDamagedSettings(const Settings &settings, QWidget &window)
{
    if (!settings.wasDamagedAtOpen())
        return;
    auto *box = new QMessageBox(&window);
    box->setObjectName(u"damagedSettingsNotice"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(CalendarSettingsView::damagedFileText);
    box->setInformativeText(
        u"元のファイルは %1 に保存しました。"_s.arg(settings.damagedCopyPath()));
    box->open();
}

} // namespace

const QString NimbrelMacApp::storeFailureSentence =
    u"ローカルデータを読み込めませんでした。データは削除されていません。"_s;
const QString NimbrelMacApp::inMemoryStoreSentence =
    u"Dorvikは一時的なメモリ上のキャッシュで動作しています。終了すると、その内容は端末に残りません。"_s;
const QString NimbrelMacApp::fallbackFailureSentence =
    u"安全な一時データ領域も初期化できませんでした: "_s;
const QString NimbrelMacApp::readOnlyStoreSentence =
    u"ローカルデータに書き込めないため、変更を保存できず、Googleにも送信しません。前回までに保存"
    u"したデータを読み取り専用で開いています。書き込めるようにしてから、Dorvikを開き直してくださ"
    u"い。"_s;
const QString NimbrelMacApp::storeInUseTitle = u"Dorvikのデータは使用中です"_s;
const QString NimbrelMacApp::linkRefusedLead = u"起動中のDorvikがリンクを受け付けませんでした: "_s;

QString NimbrelMacApp::storeInUseText(const std::optional<StoreLock::Holder> &holder,
                                      const QString &path)
{
    QString who = u"別のDorvik"_s;
    if (holder && !holder->hostName.isEmpty())
        who += u"（プロセス %1、ホスト %2）"_s.arg(holder->pid).arg(holder->hostName);
    else if (holder)
        who += u"（プロセス %1）"_s.arg(holder->pid);
    return who +
           u"が同じデータを開いています。二つのDorvikで同じデータを開くと変更が失われる"
           u"ため、このDorvikは何も変更せずに終了します。もう一方のDorvikを終了してから、"
           u"開き直してください。\n\nデータ: "_s +
           QDir::toNativeSeparators(path) + u"\nロックファイル: "_s +
           QDir::toNativeSeparators(StoreLock::lockPathFor(path));
}

NimbrelMacApp::NimbrelMacApp(const Environment &environment, QObject *parent)
    : QObject(parent), m_settings(&environment.settings),
      m_clock(environment.clock), m_roots{environment.tasksRoot, environment.calendarRoot},
      m_updater(new Updater(environment.updateFeed,
                            QVersionNumber::fromString(QCoreApplication::applicationVersion()),
                            this)),
      m_session(new SessionMonitor(this))
{
    m_updater->start();

    std::printf("ScreenshotMode: %s\n", screenshotMode ? "true" : "false");
    std::fflush(stdout);

    m_signInClient = std::make_unique<BrowserGoogleSignInClient>(environment.secretStore, m_clock,
                                                                 environment.oauthEndpoints);
    if (environment.browserOpener)
        m_signInClient->setBrowserOpener(environment.browserOpener);
    m_googleSignIn = std::make_unique<GoogleSignInService>(
        *m_signInClient, environment.clientConfiguration, screenshotMode);
    m_commands = new AppCommands(*m_settings, *m_googleSignIn, *m_updater, this);

    openStore(environment.storePath);

    m_taskMutations =
        std::make_unique<TaskMutationController>(*m_settings, m_clock, environment.tasksRoot);
    m_calendarMutations = std::make_unique<CalendarMutationController>(*m_settings, m_clock,
                                                                       environment.calendarRoot);

    m_menuBarExtra = std::make_unique<MenuBarExtra>(
        DorvikMenuBarView::Services{*m_modelContainer, *m_googleSignIn, *m_taskMutations,
                                    *m_calendarMutations, *m_settings, m_clock},
        *m_commands, [this] { bringForward(); },
        environment.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable()));

    connect(m_commands, &AppCommands::settingsRequested, this, &NimbrelMacApp::openSettings);
    connect(&QuickCaptureNotifications::shared(), &QuickCaptureNotifications::activationRequested,
            this, &NimbrelMacApp::bringForward);
    connect(m_updater, &Updater::checked, this, [this](const Updater::Result &result) {
        showUpdateResult(result.isNewer, result.latest.toString(), result.releasePage);
    });
    connect(m_updater, &Updater::checkFailed, this,
            [this] { showUpdateResult(false, {}, QUrl()); });
    // The settings window shows its view, or the store's failure, so it always
    // has content; it is made when first opened, not before the calendar.
    m_commands->setSettingsAvailable(true);
}

NimbrelMacApp::~NimbrelMacApp()
{
    // The windows go before the controllers and the store they show.
    m_menuBarExtra.reset();
    m_mainWindow.reset();
    m_settingsWindow.reset();
}

// The file is never repaired, replaced or removed here: a store that cannot be
// opened stays as it is, and this run works on memory only. The lock comes
// first: a second process must not even read the store while the first may
// be writing it, nor roll back the first one's journal.
void NimbrelMacApp::openStore(const QString &path)
{
    m_storeLock = std::make_unique<StoreLock>(path);
    if (m_storeLock->state() == StoreLock::State::heldByAnother)
        throw StoreInUse{storeInUseText(m_storeLock->holder(), path)};
    // Without the lock nothing keeps a second Dorvik out, so neither may
    // write: where no lock can be made (a read-only folder), the store is
    // only read, whatever the files in that folder would allow.
    const bool locked = m_storeLock->state() == StoreLock::State::held;
    try {
        m_modelContainer =
            locked ? ModelContext::openFile(path) : ModelContext::openFileReadOnly(path);
        if (m_modelContainer->isReadOnly())
            m_storeWarning =
                readOnlyStoreSentence + u"\n\nファイル: "_s + QDir::toNativeSeparators(path);
        return;
    } catch (const StoreError &error) {
        m_startupError = storeFailureSentence + u"\n\nファイル: "_s +
                         QDir::toNativeSeparators(path) + u"\n"_s + error.description() +
                         u"\n\n"_s + inMemoryStoreSentence;
    }
    m_modelContainer = ModelContext::openInMemory();
    useScratchSettings();
}

// The bookkeeping in the settings file is true only of the store file: an
// empty store in memory that trusted it would pull only recent changes, or
// take another account's data for its own, and whatever it wrote there would
// be wrong for the file once it opens again. So this run reads a copy of the
// settings without that bookkeeping and writes only to the copy.
void NimbrelMacApp::useScratchSettings()
{
    m_scratchFolder = std::make_unique<QTemporaryDir>();
    const QString copy = m_scratchFolder->filePath(u"Dorvik.ini"_s);
    QFile::copy(m_settings->fileName(), copy);
    m_scratchSettings = std::make_unique<Settings>(copy);
    for (const QString &key : SettingsKeys::storeBookkeeping)
        m_scratchSettings->remove(key);
    m_settings = m_scratchSettings.get();
}

MainWindow &NimbrelMacApp::mainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>(*m_commands, m_startupError, m_storeWarning);
        m_mainWindow->setQuitGuard([this] { return holdsUnsentChangesInMemory(); });
        new WindowTitleHider(*m_mainWindow);
        m_session->watchWindow(*m_mainWindow, m_mainWindow->isVisible());
        installRootContent();
        connect(m_mainWindow.get(), &MainWindow::rootContentAppeared, this, [this] {
            if (!screenshotMode)
                m_googleSignIn->restorePreviousSignIn();
        });
        QTimer::singleShot(0, m_mainWindow.get(),
                           [this] { reportDamagedSettings(*m_settings, *m_mainWindow); });
    }
    return *m_mainWindow;
}

// A store file keeps the unsent changes for the next start; a store in
// memory takes them along when the process ends, before Google has them.
bool NimbrelMacApp::holdsUnsentChangesInMemory() const
{
    if (!m_modelContainer->isInMemory())
        return false;
    try {
        return m_modelContainer->count<PendingTaskMutation>() > 0 ||
               m_modelContainer->count<PendingCalendarMutation>() > 0;
    } catch (const StoreError &) {
        return true;
    }
}

void NimbrelMacApp::installRootContent()
{
    auto *content = new ContentView({*m_modelContainer, *m_googleSignIn, *m_taskMutations,
                                     *m_calendarMutations, *m_settings, m_clock, *m_session},
                                    m_roots, screenshotMode);
    QuickCaptureNotifications &notifications = QuickCaptureNotifications::shared();
    connect(&notifications, &QuickCaptureNotifications::quickTaskRequested, content,
            [content, &notifications](const QVariantMap &userInfo) {
                if (const auto refusal = content->handleQuickTaskNotification(userInfo))
                    notifications.refuse(*refusal);
            });
    connect(&notifications, &QuickCaptureNotifications::quickEventRequested, content,
            [content, &notifications](const QVariantMap &userInfo) {
                if (const auto refusal = content->handleQuickEventNotification(userInfo))
                    notifications.refuse(*refusal);
            });
    connect(&notifications, &QuickCaptureNotifications::linkRefused, this,
            &NimbrelMacApp::sayLinkRefused);
    connect(content, &ContentView::settingsRequested, this, &NimbrelMacApp::openSettings);
    m_mainWindow->setContentWidget(content);
    m_mainWindow->setEditMenu(&content->editMenu());
    m_contentView = content;
}

SettingsWindow &NimbrelMacApp::settingsWindow()
{
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<SettingsWindow>(m_startupError);
        connect(m_settingsWindow.get(), &SettingsWindow::contentChanged, this,
                [this] { m_commands->setSettingsAvailable(m_settingsWindow->hasContent()); });
        if (!m_startupError)
            m_settingsWindow->setContentWidget(
                new CalendarSettingsView({*m_settings, *m_modelContainer, *m_googleSignIn}));
    }
    return *m_settingsWindow;
}

void NimbrelMacApp::showMainWindow()
{
    mainWindow().show();
}

// A new window opens over the main window, not where the window manager
// happens to put a window without a parent.
void NimbrelMacApp::openSettings()
{
    SettingsWindow &window = settingsWindow();
    if (!window.isVisible())
        ScreenPlacement::centreWindowOn(window, m_mainWindow.get());
    window.open();
}

std::optional<QString> NimbrelMacApp::handleOpenURL(const QUrl &url)
{
    const bool isDorvik = url.scheme().compare(u"dorvik"_s, Qt::CaseInsensitive) == 0;
    // The sign-in's redirect goes straight to its own listener. The window
    // comes forward first, so that the panel the link opens finds it active
    // and takes the keyboard.
    if (isDorvik)
        bringForward();
    std::optional<QString> refusal;
    handleDorvikURL(url, &refusal);
    return refusal;
}

void NimbrelMacApp::listenForHandOvers(SingleInstance &instance)
{
    instance.setUrlHandler([this](const QUrl &url) { return handleOpenURL(url); });
    connect(&instance, &SingleInstance::activationRequested, this, &NimbrelMacApp::bringForward);
    connect(&instance, &SingleInstance::messageRefused, this, &NimbrelMacApp::sayLinkRefused);
}

void NimbrelMacApp::sayLinkRefused(const QString &reason)
{
    if (!m_contentView)
        return;
    bringForward();
    m_contentView->quickCaptureRequests().sayRefused(reason);
}

void NimbrelMacApp::bringForward()
{
    mainWindow().bringForward();
}

void NimbrelMacApp::showUpdateResult(bool isNewer, const QString &latest, const QUrl &releasePage)
{
    auto *box = new QMessageBox(&mainWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    if (latest.isEmpty())
        box->setText(u"アップデートを確認できませんでした。"_s);
    else if (!isNewer)
        box->setText(u"Dorvikは最新です。"_s);
    else
        box->setText(u"Dorvik %1 が公開されています。\n%2"_s.arg(latest, releasePage.toString()));
    box->open();
}
