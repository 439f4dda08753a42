#include "app/AppCommands.h"

#include "app/QuickCaptureNotifications.h"
#include "platform/Settings.h"
#include "platform/Updater.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/DorvikShortcuts.h"

#include <QAction>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

QAction *newAction(const QString &text, const QString &objectName, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(objectName);
    return action;
}

} // namespace

AppCommands::AppCommands(Settings &settings, GoogleSignInService &signIn, Updater &updater,
                         QObject *parent)
    : QObject(parent), m_settings(settings), m_signIn(signIn),
      m_checkForUpdates(newAction(u"アップデートを確認…"_s, u"checkForUpdates"_s, this)),
      m_connectGoogleAccount(
          newAction(u"Googleアカウントを接続…"_s, u"connectGoogleAccount"_s, this)),
      m_openSettings(newAction(u"設定…"_s, u"openSettings"_s, this)),
      m_addEvent(newAction(u"予定を追加"_s, u"addEvent"_s, this)),
      m_addTask(newAction(u"タスクを追加"_s, u"addTask"_s, this)),
      m_quickAdd(newAction(u"クイック追加"_s, u"quickAdd"_s, this)),
      m_quit(newAction(u"終了"_s, u"quit"_s, this))
{
    m_quickAdd->setVisible(false);
    m_checkForUpdates->setEnabled(updater.isConfigured());
    connect(m_checkForUpdates, &QAction::triggered, &updater, &Updater::checkForUpdates);

    connect(m_connectGoogleAccount, &QAction::triggered, &signIn, &GoogleSignInService::signIn);
    connect(&signIn, &GoogleSignInService::stateChanged, this,
            &AppCommands::updateConnectionAction);
    updateConnectionAction();

    m_openSettings->setEnabled(false);
    connect(m_openSettings, &QAction::triggered, this, &AppCommands::settingsRequested);

    connect(m_addEvent, &QAction::triggered, this,
            [] { postQuickCaptureNotification(QuickCaptureNotifications::quickEvent); });
    connect(m_addTask, &QAction::triggered, this,
            [] { postQuickCaptureNotification(QuickCaptureNotifications::quickTask); });
    connect(&settings, &Settings::changed, this, &AppCommands::updateShortcuts);
    updateShortcuts();

    // Quitting closes every window as a close does, so that a window that
    // may not close yet keeps the application running; every edit already
    // sits in the store, and its unsent rows go out at the next start.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
}

void AppCommands::setSettingsAvailable(bool available)
{
    m_openSettings->setEnabled(available);
}

void AppCommands::setQuickAddAvailable(bool available)
{
    m_quickAdd->setVisible(available);
}

void AppCommands::updateConnectionAction()
{
    using Case = GoogleSignInService::State::Case;
    m_connectGoogleAccount->setEnabled(m_signIn.state().kind() != Case::signingIn);
}

// Qt fires neither of two actions that share a sequence, and a sequence of the
// window's own is ambiguous too: while the two are equal "予定を追加", the first
// item of the menu, keeps it; a reserved sequence stays with its owner.
void AppCommands::updateShortcuts()
{
    const QKeySequence event =
        DorvikShortcuts::keySequence(m_settings, DorvikShortcuts::addEvent());
    const QKeySequence task = DorvikShortcuts::keySequence(m_settings, DorvikShortcuts::addTask());
    const auto usable = [](const QKeySequence &sequence) {
        return DorvikShortcuts::isReserved(sequence) ? QKeySequence() : sequence;
    };
    m_addEvent->setShortcut(usable(event));
    m_addTask->setShortcut(task == event ? QKeySequence() : usable(task));
}
