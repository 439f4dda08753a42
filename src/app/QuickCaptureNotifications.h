#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The process-wide channel through which the "追加" menu and "dorvik" links ask
// the main window for a quick capture. A request carries the link's query
// items (empty from the menu); the window reads "title" and "due" of a task,
// "title" and "start" of an event, and ignores the rest. Posting neither
// checks for a window nor brings one forward. Receivers are called at once,
// and one that will not act on a request says why through refuse(), so that
// whoever posted it (a link's sender) can learn it.
class QuickCaptureNotifications : public QObject
{
    Q_OBJECT

public:
    static const QString quickTask;  // "Dorvik.quickTask"
    static const QString quickEvent; // "Dorvik.quickEvent"

    static QuickCaptureNotifications &shared();

    // Emits the signal of `name`; any other name is ignored. Returns the
    // reason a receiver refused the request with, if one did.
    std::optional<QString> post(const QString &name, const QVariantMap &userInfo = {});
    // For a receiver, while a request is being posted: it will not be acted on.
    void refuse(const QString &reason) { m_refusal = reason; }
    // Asks for the application to come to the front.
    void requestActivation();
    // A link was refused before any request could be posted; the window
    // says why, as for a request it refuses itself.
    void tellLinkRefused(const QString &reason) { Q_EMIT linkRefused(reason); }

Q_SIGNALS:
    void quickTaskRequested(const QVariantMap &userInfo);
    void quickEventRequested(const QVariantMap &userInfo);
    void activationRequested();
    void linkRefused(const QString &reason);

private:
    QuickCaptureNotifications() = default;

    std::optional<QString> m_refusal;
};

// Posts `name` with no user info.
void postQuickCaptureNotification(const QString &name);
