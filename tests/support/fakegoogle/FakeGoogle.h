#pragma once

#include "fakegoogle/FakeFaultPlan.h"
#include "fakegoogle/FakeHttpResponse.h"
#include "fakegoogle/FakeRecordedRequest.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

class Clock;
class FakeHttpConnection;
class FakeHttpServer;
class FakeOAuth;
class FakeRouter;
struct FakeRoute;
class FakeStamper;
class FakeCalendarStore;
class FakeTaskStore;
struct FakeAccount;

// Our stand-in for Google: an HTTP/1.1 server on 127.0.0.1 that serves the
// OAuth endpoints, Tasks v1 and Calendar v3 from in-memory state, in the event
// loop of the thread that created it.
//
// Paths below `baseUrl()`:
//   /o/oauth2/v2/auth       authorization endpoint (redirects to the loopback redirect_uri)
//   /token                  token endpoint (authorization_code with PKCE, refresh_token)
//   /revoke                 revocation of a refresh or access token
//   /oauth2/v3/userinfo     the signed-in account's e-mail address
//   /tasks/v1/...           Google Tasks API v1
//   /calendar/v3/...        Google Calendar API v3
//
// Every request is recorded (method, raw path, query items in order, headers,
// body) under its route name, Google's method ID such as "tasks.tasks.insert",
// "calendar.events.patch", "oauth.token"; unknown paths are recorded as
// "unknown" and answered 404. API routes check the bearer token (401 for a
// missing, unknown or expired one).
//
// Tests steer it with faults aimed at a route and at its Nth hit, and with
// held requests that wait until the test releases them.
class FakeGoogle : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        quint16 port = 0;       // 0: any free port
        Clock *clock = nullptr; // drives `updated` and token expiry; none: the system clock
    };

    // Listens on a free port of 127.0.0.1 at once, on the system clock.
    explicit FakeGoogle(QObject *parent = nullptr);
    explicit FakeGoogle(const Options &options, QObject *parent = nullptr);
    ~FakeGoogle() override;

    bool isListening() const;
    QString errorString() const;
    quint16 port() const;
    // http://127.0.0.1:PORT
    QUrl baseUrl() const;

    // --- Accounts and their data --------------------------------------------------

    struct AccountOptions
    {
        bool defaultTaskList = true; // Google always has one: "マイタスク"
        QString timeZone =
            QStringLiteral("Asia/Tokyo"); // of the primary calendar, whose ID is the address
    };

    // Adds an account with its own, separate data. The first account added is
    // the one that signs in at the authorization endpoint (FakeOAuth::setSignInAccount).
    void addAccount(const QString &email, const AccountOptions &options);
    void addAccount(const QString &email) { addAccount(email, AccountOptions()); }
    bool hasAccount(const QString &email) const;
    QStringList accounts() const;

    // The account's Tasks and Calendar data. Tests seed them and change them
    // "as another client" through the stores' own operations.
    FakeTaskStore &tasks(const QString &email);
    FakeCalendarStore &calendar(const QString &email);

    // Tokens, codes, clients and the browser step.
    FakeOAuth &oauth() { return *m_oauth; }
    // A valid access token for the account with every scope the application asks for.
    QString issueAccessToken(const QString &email);

    // --- Recording ---------------------------------------------------------------

    const QList<FakeRecordedRequest> &requests() const { return m_requests; }
    QList<FakeRecordedRequest> requests(const QString &route) const;
    int requestCount(const QString &route) const;
    void clearRequests();

    // --- Paging --------------------------------------------------------------------

    // Serves at most `cap` items per page of `route` whatever the client asks,
    // so that a test can make a client page through a short listing.
    void setPageSizeCap(const QString &route, int cap);

    // --- Faults and held requests ------------------------------------------------

    // Applies `fault` to hits firstHit .. firstHit + hitCount - 1 of `route`
    // ("*" for every route), counted from now; hitCount 0: every later hit.
    void injectFault(const QString &route, const FakeFault &fault, int firstHit = 1,
                     int hitCount = 1);
    void clearFaults();

    int heldCount() const { return int(m_held.size()); }
    // Held requests whose client has closed the connection meanwhile (it gave up).
    int abandonedHeldCount() const;
    // Serves the held requests, oldest first, as if they had just arrived (no further faults).
    void releaseHeld();
    // Serves only the held requests of `route`; the others stay held.
    void releaseHeld(const QString &route);
    // Closes every held request's connection without serving it.
    void dropHeld();

Q_SIGNALS:
    void requestReceived(const QString &route);
    void requestHeld(const QString &route);
    // The request has been served (its change, if any, made) and its answer
    // is not sent yet: the moment between a server's work and the client's.
    void requestApplied(const QString &route);

private:
    struct HeldRequest
    {
        QPointer<FakeHttpConnection> connection;
        FakeHttpRequest request;
    };

    void handle(FakeHttpConnection *connection, const FakeHttpRequest &request);
    void applyFault(FakeHttpConnection *connection, const FakeHttpRequest &request,
                    const QString &route, const FakeFault &fault);
    QString routeName(const FakeHttpRequest &request) const;
    FakeHttpResponse execute(const FakeHttpRequest &request);
    void serve(const QList<HeldRequest> &held);
    FakeHttpResponse serve(const FakeRoute *route, const QStringList &params,
                           const FakeHttpRequest &request);
    void addOAuthRoutes();
    FakeAccount &account(const QString &email);

    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<FakeStamper> m_stamper;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakeRouter> m_router;
    FakeHttpServer *m_server = nullptr;
    std::map<QString, std::unique_ptr<FakeAccount>> m_accounts;
    QList<FakeRecordedRequest> m_requests;
    FakeFaultPlan m_faults;
    QList<HeldRequest> m_held;
    QHash<QString, int> m_pageSizeCaps;
};
