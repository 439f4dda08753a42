/*
 * Builds the fault descriptions and carries none of them out. Each factory sets the kind and the
 * fields that kind uses, leaving the rest empty or zero. The factories that answer with a status
 * also fix the body bytes up front, with `googleError` passing its JSON through `jsonBody`.
 */
#include "fakegoogle/FakeFault.h"

#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeHttpResponse.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

FakeFault FakeFault::googleError(int status, const QString &reason, const QString &message)
{
    // The status phrase stands in for an empty message, as "backendError" does for an empty
    // reason, so a status alone is enough.
    const QString phrase = QString::fromLatin1(FakeHttpResponse::reasonPhrase(status));
    const FakeGoogleError error(status, reason.isEmpty() ? u"backendError"_s : reason,
                                message.isEmpty() ? phrase : message);
    return jsonBody(status, error.body());
}

FakeFault FakeFault::jsonBody(int status, const QJsonObject &body)
{
    FakeFault fault;
    fault.kind = Kind::status;
    fault.status = status;
    fault.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    fault.contentType = "application/json; charset=UTF-8";
    return fault;
}

FakeFault FakeFault::textBody(int status, const QByteArray &text)
{
    FakeFault fault;
    fault.kind = Kind::status;
    fault.status = status;
    fault.body = text;
    // An empty body gets no content type either.
    fault.contentType = text.isEmpty() ? QByteArray() : QByteArray("text/plain; charset=UTF-8");
    return fault;
}

FakeFault FakeFault::delayed(std::chrono::milliseconds delay)
{
    FakeFault fault;
    fault.kind = Kind::delay;
    fault.delay = delay;
    return fault;
}

FakeFault FakeFault::dropBeforeApply()
{
    // The values follow the member order kind, status, body, contentType, delay; reordering the
    // struct breaks these initializers.
    return FakeFault{Kind::dropBeforeApply, 0, {}, {}, {}};
}

FakeFault FakeFault::applyThenDrop()
{
    return FakeFault{Kind::applyThenDrop, 0, {}, {}, {}};
}

FakeFault FakeFault::malformedJson()
{
    return FakeFault{Kind::malformedJson, 0, {}, {}, {}};
}

FakeFault FakeFault::hold()
{
    return FakeFault{Kind::hold, 0, {}, {}, {}};
}

FakeFault FakeFault::laggingListing(std::chrono::milliseconds lag)
{
    // `delay` holds the age of the writes to hide here, not a wait before answering.
    return FakeFault{Kind::laggingListing, 0, {}, {}, lag};
}

FakeFault FakeFault::nullTitles()
{
    return FakeFault{Kind::nullTitles, 0, {}, {}, {}};
}
