#pragma once

#include "fakegoogle/FakeHttpResponse.h"

#include <QString>
#include <QStringList>

#include <functional>

struct FakeAccount;

// What a route handler gets: the request, the decoded values of the pattern's
// placeholders in order, the account of the bearer token (none for the OAuth
// endpoints, which check no bearer token), the server's base URL for links,
// and the page size a test imposed on the route (0: none).
struct FakeRouteCall
{
    const FakeHttpRequest &request;
    QStringList params;
    FakeAccount *account = nullptr;
    QString baseUrl;
    int pageSizeCap = 0;

    // The page size to serve when the client asked for `requested`.
    int pageSize(int requested) const { return pageSizeCap > 0 ? qMin(requested, pageSizeCap) : requested; }
};

using FakeRouteHandler = std::function<FakeHttpResponse(const FakeRouteCall &)>;

// One endpoint. `name` is Google's method ID ("tasks.tasks.insert",
// "calendar.events.patch", ...); tests use it to find recorded requests and to
// aim faults. `pattern` lists the path segments, "{}" standing for any one
// segment. A route with `scopes` needs a valid bearer token carrying any one
// of them.
struct FakeRoute
{
    QString name;
    QByteArray method;
    QStringList pattern;
    QStringList scopes;
    FakeRouteHandler handler;
};
