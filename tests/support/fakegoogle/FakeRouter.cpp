/*
 * Compares a request with the routes in the order they were added; the first with equal method,
 * segment count and segments wins, so a literal pattern must be added before a "{}" one that also
 * fits it.
 */
#include "fakegoogle/FakeRouter.h"

using namespace Qt::Literals::StringLiterals;

void FakeRouter::add(FakeRoute route)
{
    m_routes.append(std::move(route));
}

const FakeRoute *FakeRouter::match(const FakeHttpRequest &request, QStringList &params) const
{
    for (const FakeRoute &route : m_routes) {
        if (route.method != request.method || route.pattern.size() != request.pathSegments.size())
            continue;
        QStringList values;
        bool matches = true;
        for (qsizetype i = 0; i < route.pattern.size() && matches; ++i) {
            const QString &expected = route.pattern[i];
            const QString &actual = request.pathSegments[i];
            if (expected == "{}"_L1) {
                matches = !actual.isEmpty();
                values.append(actual);
            } else {
                matches = expected == actual;
            }
        }
        if (matches) {
            params = values;
            // The pointer leads into m_routes, so a later add can invalidate it.
            return &route;
        }
    }
    return nullptr;
}
