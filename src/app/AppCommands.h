#pragma once

#include <QObject>

class GoogleSignInService;
class QAction;
class Settings;
class Updater;

// The actions of the menu bar: the application menu's update check, Google
// connection, settings and quit, and the "追加" menu's two quick captures with
// their shortcuts from the settings, and the tray window's item. The actions act at once; their
// state follows the sign-in and the settings as they change.
class AppCommands : public QObject
{
    Q_OBJECT

public:
    // Every argument must outlive the commands.
    AppCommands(Settings &settings, GoogleSignInService &signIn, Updater &updater,
                QObject *parent = nullptr);

    QAction *checkForUpdates() const { return m_checkForUpdates; }
    QAction *connectGoogleAccount() const { return m_connectGoogleAccount; }
    QAction *openSettings() const { return m_openSettings; }
    QAction *addEvent() const { return m_addEvent; }
    QAction *addTask() const { return m_addTask; }
    // "クイック追加": the tray window's way in where there is no tray; hidden
    // until the tray's host offers it (setQuickAddAvailable).
    QAction *quickAdd() const { return m_quickAdd; }
    void setQuickAddAvailable(bool available);
    // "終了" (Ctrl+Q): quits the application, unsent edits staying queued.
    QAction *quit() const { return m_quit; }

    // "設定…" works only while the settings window has something to show.
    void setSettingsAvailable(bool available);

Q_SIGNALS:
    void settingsRequested();

private:
    void updateConnectionAction();
    void updateShortcuts();

    Settings &m_settings;
    GoogleSignInService &m_signIn;
    QAction *m_checkForUpdates;
    QAction *m_connectGoogleAccount;
    QAction *m_openSettings;
    QAction *m_addEvent;
    QAction *m_addTask;
    QAction *m_quickAdd;
    QAction *m_quit;
};
