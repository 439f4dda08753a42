#pragma once

#include "fakegoogle/FakeHttpRequest.h"

#include <QString>

// One request as FakeGoogle received it, recorded before anything else
// (faults, the bearer check) looked at it.
struct FakeRecordedRequest
{
    QString route; // Google's method ID, or "unknown"
    FakeHttpRequest request;

    QByteArray method() const { return request.method; }
    QByteArray rawPath() const { return request.rawPath; }
    QByteArray rawQuery() const { return request.rawQuery; }
    const FakeQueryList &query() const { return request.query; }
    QByteArray header(QByteArrayView name) const { return request.header(name); }
    QByteArray body() const { return request.body; }
};
