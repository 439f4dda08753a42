/*
 * Puts a CalendarSettingsView on settings and store files in a temporary folder, with a sign-in
 * service whose client answers at once from its own fields. The constructor builds everything
 * except the view, so a test can first store settings, add calendars and sign in, and then call
 * open(). From there the test drives widgets it looks up by object name and checks the outcome
 * through the Settings, context and service that the view was given.
 */
#pragma once

#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleSignInClient.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/DorvikTheme.h"
#include "ui/settings/CalendarSettingsView.h"

#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A sign-in client whose browser sign-in ends at once with `nextUser`.
class ScriptedSignInClient final : public GoogleSignInClient
{
public:
    std::optional<GoogleSignInUser> current;
    GoogleSignInUser nextUser{QStringLiteral("alice@example.com"), QStringLiteral("token")};
    int signOuts = 0;

    void configure(const QString &, const QString &) override {}
    QCoro::Task<bool> hasPreviousSignIn() override { co_return current.has_value(); }
    QCoro::Task<std::optional<GoogleSignInUser>> restorePreviousSignIn() override
    {
        const std::optional<GoogleSignInUser> user = current;
        co_return user;
    }
    QCoro::Task<GoogleSignInUser> signIn(QWindow *, QStringList) override
    {
        // Kept so that a later restore, hasPreviousSignIn() and currentUser() report this user
        // until signOut() clears it.
        current = nextUser;
        const GoogleSignInUser user = nextUser;
        co_return user;
    }
    std::optional<GoogleSignInUser> currentUser() const override { return current; }
    QCoro::Task<GoogleSignInUser> refreshTokensIfNeeded() override
    {
        // Valid only while `current` holds a user, after a sign-in or signInAs().
        const GoogleSignInUser user = *current;
        co_return user;
    }
    void discardAccessToken(const QString &) override {}
    void cancelSignIn() override {}
    void signOut() override
    {
        ++signOuts;
        current.reset();
    }
};

// The settings view on a temporary INI file, a real SQLite store and a
// sign-in service over the scripted client.
struct SettingsFixture
{
    // Members are destroyed in reverse order: the service goes before the client it was built on,
    // and the folder goes last.
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<ScriptedSignInClient> client = std::make_unique<ScriptedSignInClient>();
    std::unique_ptr<GoogleSignInService> signIn;
    std::unique_ptr<CalendarSettingsView> view;

    SettingsFixture()
    {
        settings = std::make_unique<Settings>(iniPath());
        context = ModelContext::openFile(folder->filePath(QStringLiteral("store.sqlite")));
        signIn = std::make_unique<GoogleSignInService>(
            *client,
            GoogleClientConfiguration{QJsonValue(QStringLiteral("test.apps.googleusercontent.com")),
                                      QStringLiteral("secret")});
    }
    ~SettingsFixture() { view.reset(); }

    QString iniPath() const { return folder->filePath(QStringLiteral("settings.ini")); }

    // Signs in by the restore path, so `nextUser` plays no part. A timeout in the wait fails the
    // test but returns only from this helper; the caller runs on.
    void signInAs(const QString &email)
    {
        client->current = GoogleSignInUser{email, QStringLiteral("token")};
        signIn->restorePreviousSignIn();
        QTRY_COMPARE(signIn->state(), GoogleSignInService::State::signedIn(email));
    }

    // Inserts without saving; callers save once after their last calendar.
    std::shared_ptr<CalendarRecord> addCalendar(const QString &remoteID, const QString &title,
                                                const QString &role, bool flagged,
                                                const QString &color = QStringLiteral("#33AA55"))
    {
        auto calendar = std::make_shared<CalendarRecord>(remoteID, title, color, false, true, role,
                                                         flagged, true, std::nullopt, std::nullopt);
        context->insert(calendar);
        return calendar;
    }

    // A second call builds the new view before the old one is destroyed, and the reference
    // returned earlier is then no longer valid.
    CalendarSettingsView &open()
    {
        view = std::make_unique<CalendarSettingsView>(
            SettingsViewContext{*settings, *context, *signIn});
        view->show();
        return *view;
    }

    // Needs open() first. Gives null when no child matches both the name and the type.
    template<typename W = QWidget> W *find(const QString &name) const
    {
        return view->findChild<W *>(name);
    }
};
