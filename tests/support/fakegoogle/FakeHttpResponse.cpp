/*
 * Builds answers for handlers to send and edits their header list. The factories fill a fresh
 * response with a status, a body and the content type that suits it, and callers can adjust the
 * result through setHeader. Header lookup and replacement both ignore case and act on the first
 * match, and reasonPhrase supplies the words that go with a status code.
 */
#include "fakegoogle/FakeHttpResponse.h"

#include <QJsonDocument>

// Returns the first match, or an empty array when there is none, so absent and empty headers
// cannot be told apart here.
QByteArray FakeHttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Replaces the value of the first match in place, keeping its position and the spelling of its
// name, and appends when no name matches. This lets a caller override what a factory set without
// sending the header twice.
void FakeHttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.emplaceBack(name, value);
}

FakeHttpResponse FakeHttpResponse::json(int status, const QJsonObject &object)
{
    FakeHttpResponse response;
    response.status = status;
    response.headers.emplaceBack("Content-Type", "application/json; charset=UTF-8");
    response.body = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return response;
}

// Sets no Content-Type, since there is no body to describe.
FakeHttpResponse FakeHttpResponse::empty(int status)
{
    FakeHttpResponse response;
    response.status = status;
    return response;
}

FakeHttpResponse FakeHttpResponse::text(int status, const QByteArray &text)
{
    FakeHttpResponse response;
    response.status = status;
    response.headers.emplaceBack("Content-Type", "text/plain; charset=UTF-8");
    response.body = text;
    return response;
}

// The location goes out unchanged, so the caller must pass it already percent-encoded.
FakeHttpResponse FakeHttpResponse::redirect(const QByteArray &location)
{
    FakeHttpResponse response;
    response.status = 302;
    response.headers.emplaceBack("Location", location);
    response.headers.emplaceBack("Content-Type", "text/html; charset=UTF-8");
    return response;
}

QByteArray FakeHttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 412:
        return "Precondition Failed";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // Codes not listed still get a non-empty phrase, so a handler may use an unusual status.
    default:
        return "Status";
    }
}
