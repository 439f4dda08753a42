#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>

// What the fake does to one request instead of (or besides) serving it plainly.
// Faults that carry a status answer without touching the state; the others say
// when the state is changed and what reaches the client.
struct FakeFault
{
    enum class Kind {
        status,          // answer `status` with `body` (and `contentType`); state untouched
        delay,           // serve normally, but send the answer only after `delay`
        dropBeforeApply, // close the connection on receipt; state untouched
        applyThenDrop,   // apply the request, then close the connection without answering
        malformedJson,   // apply the request, then answer 200 with a truncated JSON body
        hold,            // keep the request unanswered and unapplied until the test releases it
        laggingListing,  // serve a listing without the items written in the last `delay`
        nullTitles,      // serve a listing whose items all carry "title": null
    };

    Kind kind = Kind::status;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    std::chrono::milliseconds delay{0};

    // Google's error body ({"error": {"code", "message", "errors": [...]}}) with that status.
    static FakeFault googleError(int status, const QString &reason = {},
                                 const QString &message = {});
    // Any JSON object as the body, e.g. an OAuth error {"error": "invalid_grant"}.
    static FakeFault jsonBody(int status, const QJsonObject &body);
    // A plain-text body; an empty text gives an empty body.
    static FakeFault textBody(int status, const QByteArray &text);
    static FakeFault delayed(std::chrono::milliseconds delay);
    static FakeFault dropBeforeApply();
    static FakeFault applyThenDrop();
    static FakeFault malformedJson();
    static FakeFault hold();
    // A listing that does not show the writes of the last `lag` yet, as
    // Google's reads may lag behind its writes for a while.
    static FakeFault laggingListing(std::chrono::milliseconds lag);
    // A listing whose items cannot be read whole, as a broken answer would be.
    static FakeFault nullTitles();
};
