/*
 * Holds an answer as plain data that a handler can build with a factory, adjust and pass on by
 * value; the default status is 200.
 */
#pragma once

#include "fakegoogle/FakeHttpRequest.h"

#include <QByteArray>
#include <QJsonObject>

// One HTTP answer. The connection adds the framing headers (Content-Length,
// Connection) itself.
struct FakeHttpResponse
{
    int status = 200;
    FakeHeaderList headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;
    // Replaces a header of the same name, whatever its case, or adds it.
    void setHeader(const QByteArray &name, const QByteArray &value);

    static FakeHttpResponse json(int status, const QJsonObject &object);
    static FakeHttpResponse empty(int status);
    static FakeHttpResponse text(int status, const QByteArray &text);
    static FakeHttpResponse redirect(const QByteArray &location);

    static QByteArray reasonPhrase(int status);
};
