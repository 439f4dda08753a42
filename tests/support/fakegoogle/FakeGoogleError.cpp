/*
 * Builds refusals and renders them as Google-style JSON errors. A named constructor sets status
 * and reason, at() and withHeader() may add details, and toResponse() puts the result of body()
 * and the collected headers into an answer.
 */
#include "fakegoogle/FakeGoogleError.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// A status not listed, such as the 410 of gone(), gives an empty name, and body() then leaves
// `status` out.
QString statusName(int status)
{
    switch (status) {
    case 400:
        return u"INVALID_ARGUMENT"_s;
    case 401:
        return u"UNAUTHENTICATED"_s;
    case 403:
        return u"PERMISSION_DENIED"_s;
    case 404:
        return u"NOT_FOUND"_s;
    case 409:
        return u"ALREADY_EXISTS"_s;
    case 412:
        return u"FAILED_PRECONDITION"_s;
    case 429:
        return u"RESOURCE_EXHAUSTED"_s;
    case 500:
        return u"INTERNAL"_s;
    case 503:
        return u"UNAVAILABLE"_s;
    default:
        return {};
    }
}

} // namespace

// The text, for example "404 notFound: Not Found", is built here from the members, because the
// parameters have been moved from. what() can then return a pointer that lives as long as the
// exception, without allocating.
FakeGoogleError::FakeGoogleError(int status, QString reason, QString message)
    : m_status(status), m_reason(std::move(reason)), m_message(std::move(message))
{
    m_what = QByteArray::number(m_status) + ' ' + m_reason.toUtf8() + ": " + m_message.toUtf8();
}

// Returns the object itself for chaining; a second call replaces the first location.
FakeGoogleError &FakeGoogleError::at(QString locationType, QString location)
{
    m_locationType = std::move(locationType);
    m_location = std::move(location);
    return *this;
}

FakeGoogleError &FakeGoogleError::withHeader(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({name, value});
    return *this;
}

const char *FakeGoogleError::what() const noexcept
{
    return m_what.constData();
}

QJsonObject FakeGoogleError::body() const
{
    QJsonObject detail{
        {u"domain"_s, u"global"_s}, {u"reason"_s, m_reason}, {u"message"_s, m_message}};
    // The location alone decides: a type given with an empty location is not written.
    if (!m_location.isEmpty()) {
        detail.insert(u"locationType"_s, m_locationType);
        detail.insert(u"location"_s, m_location);
    }
    QJsonObject error{
        {u"code"_s, m_status}, {u"message"_s, m_message}, {u"errors"_s, QJsonArray{detail}}};
    const QString status = statusName(m_status);
    if (!status.isEmpty())
        error.insert(u"status"_s, status);
    return QJsonObject{{u"error"_s, error}};
}

FakeHttpResponse FakeGoogleError::toResponse() const
{
    FakeHttpResponse response = FakeHttpResponse::json(m_status, body());
    for (const auto &[name, value] : m_headers)
        response.setHeader(name, value);
    return response;
}

FakeGoogleError FakeGoogleError::badRequest(const QString &message)
{
    return FakeGoogleError(400, u"badRequest"_s, message);
}

// An empty message becomes "Invalid Value"; the parameter's name goes into `location`.
FakeGoogleError FakeGoogleError::invalidParameter(const QString &name, const QString &message)
{
    return FakeGoogleError(400, u"invalid"_s, message.isEmpty() ? u"Invalid Value"_s : message)
        .at(u"parameter"_s, name);
}

FakeGoogleError FakeGoogleError::notFound(const QString &message)
{
    return FakeGoogleError(404, u"notFound"_s, message);
}

FakeGoogleError FakeGoogleError::forbidden(const QString &reason, const QString &message)
{
    return FakeGoogleError(403, reason, message);
}

FakeGoogleError FakeGoogleError::gone(const QString &reason, const QString &message)
{
    return FakeGoogleError(410, reason, message);
}

// Whatever the reason, the 409 makes the body's `status` ALREADY_EXISTS.
FakeGoogleError FakeGoogleError::conflict(const QString &reason, const QString &message)
{
    return FakeGoogleError(409, reason, message);
}

// Points at the If-Match header as the failed condition.
FakeGoogleError FakeGoogleError::preconditionFailed()
{
    return FakeGoogleError(412, u"conditionNotMet"_s, u"Precondition Failed"_s)
        .at(u"header"_s, u"If-Match"_s);
}
