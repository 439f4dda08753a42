#pragma once

#include "fakegoogle/FakeHttpResponse.h"
#include "fakegoogle/FakeRouteCall.h"

#include <QString>
#include <QStringList>

#include <functional>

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
