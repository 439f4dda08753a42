/*
 * Wires the fake's parts together and takes a request from arrival to answer. The server hands a
 * parsed request to handle(), which records it, asks the fault plan for a fault and either answers
 * through execute() or lets applyFault() decide. execute() matches the route, checks the token
 * where the route has scopes, runs the handler and turns a thrown FakeGoogleError into an answer.
 * A held request waits in m_held and later goes straight to execute(), so it is neither recorded
 * nor counted by the fault plan again. Connections are kept as QPointer wherever an answer may
 * come later, because the client can leave meanwhile.
 */
#include "fakegoogle/FakeGoogle.h"

#include "fakegoogle/FakeAccount.h"
#include "fakegoogle/FakeCalendarApi.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeHttpConnection.h"
#include "fakegoogle/FakeHttpServer.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeRouter.h"
#include "fakegoogle/FakeStamper.h"
#include "fakegoogle/FakeTasksApi.h"
#include "fakegoogle/FakeTime.h"
#include "platform/SystemClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The answer with its listed items rewritten; `rewrite` gives no value to
// leave an item out.
FakeHttpResponse withItems(FakeHttpResponse response,
                           const std::function<std::optional<QJsonObject>(QJsonObject)> &rewrite)
{
    // A body that is not a JSON object reads as an empty one, so the result then holds just an
    // empty `items` array. Other members, such as a page token, are kept.
    QJsonObject answer = QJsonDocument::fromJson(response.body).object();
    QJsonArray items;
    for (const QJsonValue &item : answer.value(u"items"_s).toArray()) {
        if (const std::optional<QJsonObject> kept = rewrite(item.toObject()))
            items.append(*kept);
    }
    answer.insert(u"items"_s, items);
    response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return response;
}

// Drops the items whose `updated` is strictly later than `since`. An item from which no time can
// be parsed stays in the listing.
FakeHttpResponse withoutItemsWrittenSince(FakeHttpResponse response, const QDateTime &since)
{
    return withItems(std::move(response), [&](QJsonObject item) -> std::optional<QJsonObject> {
        const auto updated = FakeTime::parseRfc3339(item.value(u"updated"_s).toString());
        if (updated && *updated > since)
            return std::nullopt;
        return item;
    });
}

FakeHttpResponse withNullTitles(FakeHttpResponse response)
{
    return withItems(std::move(response), [](QJsonObject item) -> std::optional<QJsonObject> {
        item.insert(u"title"_s, QJsonValue::Null);
        return item;
    });
}

} // namespace

FakeGoogle::FakeGoogle(QObject *parent) : FakeGoogle(Options(), parent)
{}

// The order matters: the stamper needs a clock, FakeOAuth needs the stamper, and the routes are in
// place before the server starts to listen. A clock passed in stays the caller's; otherwise
// m_ownClock holds one, declared before its users so that it is destroyed after them.
FakeGoogle::FakeGoogle(const Options &options, QObject *parent)
    : QObject(parent), m_router(std::make_unique<FakeRouter>())
{
    Clock *clock = options.clock;
    if (!clock) {
        m_ownClock = std::make_unique<SystemClock>();
        clock = m_ownClock.get();
    }
    m_stamper = std::make_unique<FakeStamper>(*clock);
    m_oauth = std::make_unique<FakeOAuth>(*m_stamper);
    addOAuthRoutes();
    FakeTasksApi::addRoutes(*m_router);
    FakeCalendarApi::addRoutes(*m_router);

    m_server =
        new FakeHttpServer([this](FakeHttpConnection *connection,
                                  const FakeHttpRequest &request) { handle(connection, request); },
                           this);
    // A failure to listen is not raised here; the caller learns of it from isListening() and
    // errorString().
    m_server->listen(options.port);
}

FakeGoogle::~FakeGoogle() = default;

bool FakeGoogle::isListening() const
{
    return m_server->isListening();
}

QString FakeGoogle::errorString() const
{
    return m_server->errorString();
}

quint16 FakeGoogle::port() const
{
    return m_server->port();
}

QUrl FakeGoogle::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port()));
}

// A second call for the same address changes nothing, and its options are ignored.
void FakeGoogle::addAccount(const QString &email, const AccountOptions &options)
{
    if (hasAccount(email))
        return;
    // The subject is "1" followed by the account's number padded to 20 digits, 21 digits in all:
    // the first account gets 100000000000000000001. Accounts are not removed, so the map's size
    // gives each a new number.
    const QString subject = u"1%1"_s.arg(m_accounts.size() + 1, 20, 10, QLatin1Char('0'));
    auto account = std::make_unique<FakeAccount>(email, subject, options.timeZone, *m_stamper);
    if (options.defaultTaskList)
        account->tasks.insertList(u"マイタスク"_s);
    m_oauth->addAccount(email, subject);
    m_accounts.emplace(email, std::move(account));
}

// Throws for an unknown address instead of creating an account, so a mistyped address in a test
// shows at once. The reference stays valid when more accounts are added, since the map holds
// pointers.
FakeAccount &FakeGoogle::account(const QString &email)
{
    const auto found = m_accounts.find(email);
    if (found == m_accounts.end())
        throw FakeGoogleError::notFound(u"No such account: "_s + email);
    return *found->second;
}

FakeTaskStore &FakeGoogle::tasks(const QString &email)
{
    return account(email).tasks;
}

FakeCalendarStore &FakeGoogle::calendar(const QString &email)
{
    return account(email).calendar;
}

void FakeGoogle::setPageSizeCap(const QString &route, int cap)
{
    m_pageSizeCaps.insert(route, cap);
}

bool FakeGoogle::hasAccount(const QString &email) const
{
    return m_accounts.count(email) > 0;
}

// The addresses come in the map's sorted order, not in the order they were added.
QStringList FakeGoogle::accounts() const
{
    QStringList emails;
    for (const auto &[email, account] : m_accounts)
        emails.append(email);
    return emails;
}

QString FakeGoogle::issueAccessToken(const QString &email)
{
    return m_oauth->issueAccessToken(email, FakeOAuth::allScopes(), std::nullopt);
}

// The name is compared literally: "*" is no wildcard here, unlike in injectFault().
QList<FakeRecordedRequest> FakeGoogle::requests(const QString &route) const
{
    QList<FakeRecordedRequest> matching;
    for (const FakeRecordedRequest &recorded : m_requests) {
        if (recorded.route == route)
            matching.append(recorded);
    }
    return matching;
}

int FakeGoogle::requestCount(const QString &route) const
{
    return int(std::count_if(
        m_requests.begin(), m_requests.end(),
        [&](const FakeRecordedRequest &recorded) { return recorded.route == route; }));
}

void FakeGoogle::clearRequests()
{
    m_requests.clear();
}

void FakeGoogle::injectFault(const QString &route, const FakeFault &fault, int firstHit,
                             int hitCount)
{
    m_faults.add(route, fault, firstHit, hitCount);
}

void FakeGoogle::clearFaults()
{
    m_faults.clear();
}

// A QPointer turns null when its connection object is deleted, which is what marks the client as
// gone.
int FakeGoogle::abandonedHeldCount() const
{
    return int(std::count_if(m_held.cbegin(), m_held.cend(),
                             [](const HeldRequest &held) { return !held.connection; }));
}

// The list is emptied before anything is served, because execute() emits requestApplied and a slot
// may call back into this object. Such a nested call then finds none of these requests and cannot
// serve one twice.
void FakeGoogle::releaseHeld()
{
    serve(std::exchange(m_held, {}));
}

// Takes the matching requests out first, in their order of arrival, and serves them only when the
// loop over m_held is done, so a slot that changes m_held cannot invalidate the iterator.
void FakeGoogle::releaseHeld(const QString &route)
{
    QList<HeldRequest> released;
    for (auto entry = m_held.begin(); entry != m_held.end();) {
        if (routeName(entry->request) == route) {
            released.append(*entry);
            entry = m_held.erase(entry);
        } else {
            ++entry;
        }
    }
    serve(released);
}

// Executes the request even when its client has gone, so a held insert still takes effect. The
// connection is tested after execute(), whose signal may have led to its closing.
void FakeGoogle::serve(const QList<HeldRequest> &held)
{
    for (const HeldRequest &entry : held) {
        const FakeHttpResponse response = execute(entry.request);
        if (entry.connection)
            entry.connection->respond(response);
    }
}

// The requests are never executed, so the accounts' data stays as it was.
void FakeGoogle::dropHeld()
{
    const QList<HeldRequest> held = std::exchange(m_held, {});
    for (const HeldRequest &entry : held) {
        if (entry.connection)
            entry.connection->drop();
    }
}

// match() also fills in the path parameters, which are not needed for the name and are discarded.
QString FakeGoogle::routeName(const FakeHttpRequest &request) const
{
    QStringList params;
    const FakeRoute *route = m_router->match(request, params);
    return route ? route->name : u"unknown"_s;
}

// Recording comes first, so requests that meet a fault are listed too. The signal is emitted
// before take(), so a fault injected by a directly connected slot already counts this request as
// its hit 1.
void FakeGoogle::handle(FakeHttpConnection *connection, const FakeHttpRequest &request)
{
    const QString route = routeName(request);
    m_requests.append(FakeRecordedRequest{route, request});
    Q_EMIT requestReceived(route);

    if (const auto fault = m_faults.take(route))
        applyFault(connection, request, route, *fault);
    else
        connection->respond(execute(request));
}

// The kinds differ above all in whether the request takes effect. `status` and `dropBeforeApply`
// never execute it, `hold` and `delay` do so later, and the others execute it first and then spoil
// or withhold the answer.
void FakeGoogle::applyFault(FakeHttpConnection *connection, const FakeHttpRequest &request,
                            const QString &route, const FakeFault &fault)
{
    switch (fault.kind) {
    case FakeFault::Kind::status: {
        FakeHttpResponse response = FakeHttpResponse::empty(fault.status);
        response.body = fault.body;
        if (!fault.contentType.isEmpty())
            response.setHeader("Content-Type", fault.contentType);
        connection->respond(response);
        return;
    }
    // The lambda copies the request and watches the connection through a QPointer, as both may be
    // gone when the timer fires. With `this` as context, the timer does nothing once the fake is
    // destroyed.
    case FakeFault::Kind::delay:
        // Real time, like the client's own transfer timeout. The request is
        // served when the delay ends even if the client has given up, as a
        // slow server would finish its work.
        QTimer::singleShot(fault.delay, this, [this, target = QPointer(connection), request] {
            const FakeHttpResponse response = execute(request);
            if (target)
                target->respond(response);
        });
        return;
    case FakeFault::Kind::dropBeforeApply:
        connection->drop();
        return;
    // The change is made but its answer is lost, so a client that simply retries an insert may
    // make a second item.
    case FakeFault::Kind::applyThenDrop:
        execute(request);
        connection->drop();
        return;
    case FakeFault::Kind::malformedJson: {
        FakeHttpResponse response = execute(request);
        // A JSON object cut in half lacks its closing brace, so it cannot parse. An empty body,
        // which has nothing to cut, becomes "{". The status stays as served.
        response.body = response.body.isEmpty() ? QByteArray("{")
                                                : response.body.left(response.body.size() / 2);
        response.setHeader("Content-Type", "application/json; charset=UTF-8");
        connection->respond(response);
        return;
    }
    case FakeFault::Kind::hold:
        // Appended before the signal, so that a slot on requestHeld already sees the request in
        // heldCount() and can release it.
        m_held.append(HeldRequest{QPointer(connection), request});
        Q_EMIT requestHeld(route);
        return;
    // Here `delay` is an age, not a wait: with 5000 ms and the clock at 12:00:10, items updated
    // after 12:00:05 are left out, and one updated exactly then is kept. The answer itself goes
    // out at once.
    case FakeFault::Kind::laggingListing:
        connection->respond(withoutItemsWrittenSince(
            execute(request), m_stamper->now().addMSecs(-fault.delay.count())));
        return;
    case FakeFault::Kind::nullTitles:
        connection->respond(withNullTitles(execute(request)));
        return;
    }
}

// Refusals and unknown paths pass through here as well, so they also get a Date header and a
// requestApplied signal.
FakeHttpResponse FakeGoogle::execute(const FakeHttpRequest &request)
{
    QStringList params;
    const FakeRoute *route = m_router->match(request, params);
    FakeHttpResponse response = serve(route, params, request);
    // Google's own clock, which a client may compare with its own.
    response.setHeader("Date", FakeTime::formatHttpDate(m_stamper->now()));
    Q_EMIT requestApplied(route ? route->name : u"unknown"_s);
    return response;
}

// The one place where a FakeGoogleError becomes an answer; handlers and the token check may simply
// throw. Other exception types are not caught.
FakeHttpResponse FakeGoogle::serve(const FakeRoute *route, const QStringList &params,
                                   const FakeHttpRequest &request)
{
    try {
        if (!route)
            throw FakeGoogleError::notFound();
        FakeAccount *account = nullptr;
        // A route without scopes skips the token check and its handler gets a null account.
        // Otherwise the check runs before the handler, so a refused request never reaches it.
        if (!route->scopes.isEmpty()) {
            const auto found = m_accounts.find(m_oauth->authenticate(request, route->scopes));
            if (found == m_accounts.end())
                throw FakeGoogleError::notFound();
            account = found->second.get();
        }
        // A route without a cap passes 0 here, the default of QHash::value().
        return route->handler(FakeRouteCall{request, params, account, baseUrl().toString(),
                                            m_pageSizeCaps.value(route->name)});
    } catch (const FakeGoogleError &error) {
        return error.toResponse();
    }
}

// These routes have empty scope lists, so serve() does not authenticate them and whatever checks
// they need are left to FakeOAuth. The list of strings is the path by segments: "o", "oauth2",
// "v2", "auth" is /o/oauth2/v2/auth.
void FakeGoogle::addOAuthRoutes()
{
    m_router->add({u"oauth.authorize"_s,
                   "GET",
                   {u"o"_s, u"oauth2"_s, u"v2"_s, u"auth"_s},
                   {},
                   [this](const FakeRouteCall &call) { return m_oauth->authorize(call.request); }});
    m_router->add({u"oauth.token"_s, "POST", {u"token"_s}, {}, [this](const FakeRouteCall &call) {
                       return m_oauth->token(call.request);
                   }});
    m_router->add({u"oauth.revoke"_s, "POST", {u"revoke"_s}, {}, [this](const FakeRouteCall &call) {
                       return m_oauth->revoke(call.request);
                   }});
    m_router->add({u"oauth.userinfo"_s,
                   "GET",
                   {u"oauth2"_s, u"v3"_s, u"userinfo"_s},
                   {},
                   [this](const FakeRouteCall &call) { return m_oauth->userinfo(call.request); }});
}
