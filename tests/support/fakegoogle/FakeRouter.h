#pragma once

#include "fakegoogle/FakeRoute.h"

#include <QList>

// Finds the route of a request by method and path segments.
class FakeRouter
{
public:
    void add(FakeRoute route);
    // The route serving this request, or nullptr; fills `params`.
    const FakeRoute *match(const FakeHttpRequest &request, QStringList &params) const;

private:
    QList<FakeRoute> m_routes;
};
