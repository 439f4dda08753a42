#pragma once

#include "fakegoogle/FakeHttpRequest.h"

#include <QString>
#include <QStringList>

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
    int pageSize(int requested) const
    {
        return pageSizeCap > 0 ? qMin(requested, pageSizeCap) : requested;
    }
};
