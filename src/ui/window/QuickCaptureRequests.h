#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class AccountGuard;
class EventEditorPresenter;
class WindowState;
class WindowPresentations;
class GoogleSignInService;
class QMessageBox;
class QuickCapturePresenter;
class QWidget;
class TaskEditorPresenter;

// What the window does with a quick-capture request of the "追加" menu or a
// "dorvik" link: a task request opens the new-task panel with the request's
// title and due day, an event request the new-event panel with its title
// and start. A request is never dropped without a word: it opens at once,
// waits and opens later, or is refused, and then the window says why in an
// alert and the caller gets the same reason (a link's sender learns it).
// - An event's start must carry its offset (RFC 3339); any other text is
//   refused rather than read as "now". A task's due day must be a real day
//   written "yyyy-MM-dd"; any other text is refused rather than read as
//   another day.
// - Requests are heeded while signed in. One that arrives while the
//   sign-in of the launch is being restored waits and is acted on once the
//   window has bound the restored account; at any other time, signed out,
//   it is refused.
// - A request never replaces a form the user has typed into: that form
//   stays and comes forward with the keyboard, and the request waits until
//   it closes. An untouched form is replaced. While any other sheet or
//   question is open the request waits for it too, rather than open out of
//   reach beneath it.
// Waiting requests keep their order: each opens in turn, the next once the
// form the one before opened has closed, since its sender was told it was
// taken.
class QuickCaptureRequests : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        QWidget &window;
        WindowState &state;
        EventEditorPresenter &eventEditor;
        WindowPresentations &presentations;
        const AccountGuard &accountGuard;
        GoogleSignInService &signIn;
        QuickCapturePresenter &captures;
        TaskEditorPresenter &taskEditor;
    };

    static inline const QString refusalTitle = QStringLiteral("追加を開けませんでした");
    static inline const QString signedOutText =
        QStringLiteral("Googleアカウントに接続していないため、追加を開けませんでした。");
    // The refusal of an event request whose start cannot be read.
    static QString unreadableStartText(const QString &start);
    // The refusal of a task request whose due day is not a real "yyyy-MM-dd" day.
    static QString unreadableDueText(const QString &due);
    // The refusal of a task request whose title is longer than Google takes.
    static QString overLongTitleText(const QString &title);

    explicit QuickCaptureRequests(const Services &services, QObject *parent = nullptr);

    // Each returns the reason the request will not open; none when it
    // opened or waits.
    std::optional<QString> handleQuickTask(const QVariantMap &userInfo);
    std::optional<QString> handleQuickEvent(const QVariantMap &userInfo);
    // The window has handled the current sign-in state, its account guard
    // included; a waiting request is acted on, refused or kept waiting now.
    void accountStateSettled();
    bool hasWaitingRequest() const { return !m_waiting.isEmpty(); }
    // Says in the refusal alert why a link opens nothing, when the link was
    // refused before it became a request.
    void sayRefused(const QString &reason) { refuse(reason); }
    // The alert saying why the latest request did not open; null when none shows.
    QMessageBox *refusalAlert() const { return m_refusalAlert; }

    // The request's items when every key and value is text; else none.
    static QVariantMap textItems(const QVariantMap &userInfo);

private:
    enum class Kind { task, event };
    struct Request
    {
        Kind kind;
        QVariantMap userInfo;
    };

    // What became of a request acted on.
    enum class Outcome { opened, waits, refused };

    std::optional<QString> handle(const Request &request);
    // `refusal` receives the reason of a refused request.
    Outcome act(const Request &request, bool isNew, QString *refusal = nullptr);
    bool isRestoringAtLaunch() const;
    // The form or window that holds a request back, or null when none does.
    QWidget *blockingForm() const;
    // The request waits behind the others (`isNew`) or, tried again, ahead of them.
    void wait(const Request &request, bool isNew);
    // Tries the waiting requests again once each open dialog of the window
    // closes; false when none is open.
    bool retryWhenDialogsClose();
    void queueRetry();
    void retryWaiting();
    QString refuse(const QString &reason);
    void closeUntouchedSheets();
    void bringForward(QWidget &form);
    void openTask(const QVariantMap &items);
    void openEvent(const QVariantMap &items);

    Services m_s;
    QList<Request> m_waiting;
    bool m_launchRestoreEnded = false;
    QPointer<QMessageBox> m_refusalAlert;
};
