#pragma once

#include "fakegoogle/FakeHttpResponse.h"

#include <QJsonObject>
#include <QString>

#include <exception>

// A refusal in Google's own terms: the HTTP status, the reason code and the
// message of Google's error body. The state classes throw it; the routes turn
// it into the answer. Control calls made by tests throw it too, so a test that
// asks for something Google would refuse learns so at once.
class FakeGoogleError : public std::exception
{
public:
    FakeGoogleError(int status, QString reason, QString message);

    // Names the part of the request at fault ("header"/"If-Match", "parameter"/"syncToken").
    FakeGoogleError &at(QString locationType, QString location);
    FakeGoogleError &withHeader(const QByteArray &name, const QByteArray &value);

    int status() const { return m_status; }
    QString reason() const { return m_reason; }
    QString message() const { return m_message; }
    const char *what() const noexcept override;

    // {"error": {"code", "message", "errors": [{"domain", "reason", "message", ...}], "status"}}
    QJsonObject body() const;
    FakeHttpResponse toResponse() const;

    static FakeGoogleError badRequest(const QString &message);
    static FakeGoogleError invalidParameter(const QString &name, const QString &message = {});
    static FakeGoogleError notFound(const QString &message = QStringLiteral("Not Found"));
    static FakeGoogleError forbidden(const QString &reason, const QString &message);
    static FakeGoogleError gone(const QString &reason, const QString &message);
    static FakeGoogleError conflict(const QString &reason, const QString &message);
    static FakeGoogleError preconditionFailed();

private:
    int m_status;
    QString m_reason;
    QString m_message;
    QString m_locationType;
    QString m_location;
    FakeHeaderList m_headers;
    QByteArray m_what;
};
