#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The process-wide channel through which the "追加" menu and "dorvik" links ask
// the main window for a quick capture. A request carries the link's query
// items (empty from the menu); the window reads "title" and "due" of a task,
// "title" and "start" of an event, and ignores the rest. Posting neither
// checks for a window nor brings one forward.
class QuickCaptureNotifications : public QObject
{
    Q_OBJECT

public:
    static const QString quickTask;  // "Dorvik.quickTask"
    static const QString quickEvent; // "Dorvik.quickEvent"

    static QuickCaptureNotifications &shared();

    // Emits the signal of `name`; any other name is ignored.
    void post(const QString &name, const QVariantMap &userInfo = {});
    // Asks for the application to come to the front.
    void requestActivation();

Q_SIGNALS:
    void quickTaskRequested(const QVariantMap &userInfo);
    void quickEventRequested(const QVariantMap &userInfo);
    void activationRequested();

private:
    QuickCaptureNotifications() = default;
};

// Posts `name` with no user info.
void postQuickCaptureNotification(const QString &name);
