#pragma once

#include <QObject>
#include <QVariantMap>

#include <optional>

class ContentView;
class GoogleSignInService;
class QuickCapturePresenter;
class QWidget;
class TaskEditorPresenter;

// What the window does with a quick-capture request of the "追加" menu or a
// "dorvik" link: a task request opens the new-task panel with the request's
// title and due day, an event request the new-event panel with its title
// and start. Requests are heeded only while signed in, with two
// exceptions that keep a link from being lost:
// - one that arrives while the sign-in of the launch is being restored
//   waits, the latest one only, and is acted on once the window has bound
//   the restored account; a restore that ends otherwise drops it;
// - a request never replaces a form the user has typed into: that form
//   stays, comes forward with the keyboard, and the request is dropped. An
//   untouched form is replaced. So is nothing else the window shows: while
//   any other sheet or question is open the request is dropped too.
class QuickCaptureRequests : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ContentView &window;
        GoogleSignInService &signIn;
        QuickCapturePresenter &captures;
        TaskEditorPresenter &taskEditor;
    };

    explicit QuickCaptureRequests(const Services &services, QObject *parent = nullptr);

    void handleQuickTask(const QVariantMap &userInfo);
    void handleQuickEvent(const QVariantMap &userInfo);
    // The window has handled the current sign-in state, its account guard
    // included; a waiting request is acted on or dropped now.
    void accountStateSettled();
    bool hasWaitingRequest() const { return m_waiting.has_value(); }

    // The request's items when every key and value is text; else none.
    static QVariantMap textItems(const QVariantMap &userInfo);

private:
    enum class Kind { task, event };
    struct Request
    {
        Kind kind;
        QVariantMap userInfo;
    };

    void handle(const Request &request);
    bool isRestoringAtLaunch() const;
    // Brings a form with the user's input forward; true when one is kept.
    bool keepsOpenForm();
    void closeUntouchedSheets();
    void bringForward(QWidget &form);
    void openTask(const QVariantMap &items);
    void openEvent(const QVariantMap &items);

    Services m_s;
    std::optional<Request> m_waiting;
    bool m_launchRestoreEnded = false;
};
