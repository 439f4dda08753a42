/*
 * Sets up one ContentView over a settings file, a store file and a loopback FakeGoogle, with
 * sign-in answered in memory. The constructor builds everything except the view, which show() or
 * showAsTheApplication() makes on request through makeView(). Tokens come from the fake by way of
 * user(), pass through the client's current user to GoogleSignInService, and so reach whatever the
 * window sends. Tests prepare accounts, client and store before making the view, then wait on the
 * sign-in state and read labels and the fake's request counts. Teardown takes the view away before
 * the controllers are stopped.
 */
#pragma once

#include "GoogleSignInTesting.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/ModelContext.h"
#include "platform/ApiRoot.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleSignInClient.h"
#include "platform/GoogleSignInClientError.h"
#include "platform/ManualClock.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/WindowTitleHider.h"
#include "ui/window/ContentView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// A sign-in client for the window's tests: it may start signed out or signed
// in, and an interactive sign-in signs in whichever account the test chose,
// with a token FakeGoogle issued for it; no browser is involved.
class AccountSignInClient final : public GoogleSignInClient
{
public:
    void configure(const QString &, const QString &) override {}
    QCoro::Task<bool> hasPreviousSignIn() override { co_return m_user.has_value(); }
    // Yields no user when nobody is signed in. The coroutine returns its own copy, so a later
    // signOut() does not alter a result already handed out.
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override
    {
        const std::optional<GoogleSignInUser> user = m_user;
        co_return user;
    }
    QCoro::Task<GoogleSignInUser> signIn(QWindow *, QStringList) override
    {
        // The chosen account becomes the current one, so currentUser() and later refreshes answer
        // with it. The test must fill `next` before an interactive sign-in starts.
        m_user = next;
        const GoogleSignInUser user = next;
        co_return user;
    }
    std::optional<GoogleSignInUser> currentUser() const override { return m_user; }
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override
    {
        // The failure is checked before the user is read, so with refreshFails set this throws
        // even when signed out. Otherwise someone must be signed in, because m_user is
        // dereferenced.
        if (refreshFails)
            throw GoogleSignInClientError(GoogleSignInClientError::Case::network);
        const GoogleSignInUser user = *m_user;
        co_return user;
    }
    // Nothing is dropped here: the next refresh returns the same token that m_user already holds.
    void discardAccessToken(const QString &) override {}
    void cancelSignIn() override {}
    // Only the current user goes; `next` stays, so the same account can sign in again.
    void signOut() override { m_user.reset(); }

    void setCurrent(const std::optional<GoogleSignInUser> &user) { m_user = user; }

    GoogleSignInUser next;
    // Every token refresh fails, as while Google's token endpoint cannot be reached.
    bool refreshFails = false;

private:
    std::optional<GoogleSignInUser> m_user;
};

// One main window on a real SQLite file, FakeGoogle on loopback and a manual
// clock. Accounts A and B exist on the fake; the window is made by show().
struct WindowFixture
{
    static inline const QString accountA = QStringLiteral("alice@example.com");
    static inline const QString accountB = QStringLiteral("bob@example.com");
    static inline const QDateTime start{QDate(2025, 3, 1), QTime(9, 0), Qt::UTC};

    // Members are destroyed in reverse order, so the order here matters: the folder outlives the
    // files opened in it, and the clock outlives the fake, which holds a plain pointer to it.
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>(start);
    std::unique_ptr<FakeGoogle> fake =
        std::make_unique<FakeGoogle>(FakeGoogle::Options{0, clock.get()});
    std::unique_ptr<AccountSignInClient> client = std::make_unique<AccountSignInClient>();
    std::unique_ptr<GoogleSignInService> signIn;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<TaskMutationController> taskMutations;
    std::unique_ptr<CalendarMutationController> calendarMutations;
    std::unique_ptr<SessionMonitor> session = std::make_unique<SessionMonitor>();
    std::unique_ptr<ContentView> view;

    WindowFixture()
    {
        fake->addAccount(accountA);
        fake->addAccount(accountB);
        signIn = std::make_unique<GoogleSignInService>(
            *client,
            GoogleClientConfiguration{QJsonValue(QStringLiteral("test.apps.googleusercontent.com")),
                                      QStringLiteral("secret")});
        // The store must be open and the fake running before any view is made, since makeView()
        // dereferences the context and both roots need the fake's base URL.
        settings = std::make_unique<Settings>(folder->filePath(QStringLiteral("settings.ini")));
        openStore();
        taskMutations = std::make_unique<TaskMutationController>(*settings, *clock, tasksRoot());
        calendarMutations =
            std::make_unique<CalendarMutationController>(*settings, *clock, calendarRoot());
        session->setApplicationActive(true);
        session->setWindowShown(true);
    }

    ~WindowFixture()
    {
        // The view was handed both controllers, so it goes first, while they still exist. The
        // arrow on the next line calls the controller's own reset(); the pointer itself stays set
        // until the members are destroyed.
        view.reset();
        taskMutations->reset();
        calendarMutations->stop();
    }

    QString storePath() const { return folder->filePath(QStringLiteral("store.sqlite")); }
    // Called again, this opens the same path, and the earlier context is released only after the
    // new one is open. A view keeps working with the context it was given, so reopen before
    // makeView().
    void openStore() { context = ModelContext::openFile(storePath()); }
    ApiRoot tasksRoot() const { return *ApiRoot::loopback(fake->baseUrl()); }
    ApiRoot calendarRoot() const { return *ApiRoot::loopback(fake->baseUrl()); }

    GoogleSignInUser user(const QString &email) const
    {
        // Every call asks the fake for a token, so the account must have been added to it first.
        return {email, fake->issueAccessToken(email)};
    }
    // A sign-in kept from an earlier run, restored as the shell does at start.
    void restore(const QString &email)
    {
        // The user is set first because the restore asks the client for it.
        client->setCurrent(user(email));
        signIn->restorePreviousSignIn();
    }
    bool waitForState(GoogleSignInService::State::Case kind)
    {
        // Runs the event loop while waiting and gives false after ten seconds, so callers must
        // check the result.
        return QTest::qWaitFor([&] { return signIn->state().kind() == kind; }, 10'000);
    }

    ContentView &show()
    {
        makeView();
        view->show();
        return *view;
    }
    // As the application shows its window: the first focus Qt hands out is
    // undone.
    ContentView &showAsTheApplication()
    {
        makeView();
        // Put in place before show(), so that it is there when the window first appears.
        new WindowTitleHider(*view);
        view->show();
        return *view;
    }
    void makeView()
    {
        // A second call builds the new view before the old one is destroyed, so for a moment both
        // exist.
        view = std::make_unique<ContentView>(
            ContentView::Services{*context, *signIn, *taskMutations, *calendarMutations, *settings,
                                  *clock, *session},
            ContentViewRoots{tasksRoot(), calendarRoot()});
        // A fixed size keeps the layout the same from run to run.
        view->resize(1100, 720);
    }

    template<typename W = QWidget> W *find(const QString &name) const
    {
        // Searches all descendants; null when none has both this name and this type.
        return view->findChild<W *>(name);
    }
    QString labelText(const QString &name) const
    {
        const auto *label = find<QLabel>(name);
        // Visibility is judged relative to the view, so a label can count before the window itself
        // is shown. A missing, hidden or blank label all read as an empty string.
        return label && label->isVisibleTo(view.get()) ? label->text() : QString();
    }
    int requests(const QString &route) const { return fake->requestCount(route); }
    int listPulls() const { return requests(QStringLiteral("tasks.tasklists.list")); }
    int calendarPulls() const { return requests(QStringLiteral("calendar.calendarList.list")); }
};
