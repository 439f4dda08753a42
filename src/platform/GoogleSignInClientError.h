#pragma once

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// An error of the Google sign-in client: a domain, a code within that domain,
// details, and a description fit to show to the user.
//
// No part of it ever holds an access or refresh token, an authorisation code,
// the client secret, the `state` or a redirect query.
class GoogleSignInClientError : public std::runtime_error
{
public:
    // Errors of the client itself; `code` is one of Code.
    static inline const QString signInDomain = QStringLiteral("Dorvik.GoogleSignIn");
    // Errors answered by Google's token endpoint; `code` is the HTTP status and
    // the details hold the members of the answer (a QVariantMap, such as
    // {"error": "invalid_grant"}) under errorResponseKey.
    static inline const QString tokenErrorDomain = QStringLiteral("Dorvik.OAuthToken");
    static inline const QString errorResponseKey = QStringLiteral("OAuthErrorResponse");

    enum Code : int {
        notConfigured = -1,
        missingClientSecret = -2,
        browserUnavailable = -3,
        listenerUnavailable = -4,
        authorizationDenied = -5,
        timedOut = -6,
        network = -7,
        invalidResponse = -8,
        storeUnreadable = -9,
        serverError = -10,
        // The stored grant can no longer be used: there is no refresh token, or
        // the sign-in was forgotten while a request was under way.
        authorizationLost = -11,
        // The sign-in was abandoned: the client went away while it was under way.
        cancelled = -12,
    };

    GoogleSignInClientError(QString domain, int code, QVariantMap userInfo, QString description);

    // An error of the client's own domain, with that code's fixed description.
    static GoogleSignInClientError ofCode(Code code);
    // An error answer of the token endpoint, with its JSON members.
    static GoogleSignInClientError fromTokenEndpoint(int httpStatus,
                                                     const QVariantMap &errorResponse);

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    const QVariantMap &userInfo() const { return m_userInfo; }
    const QString &description() const { return m_description; }

private:
    QString m_domain;
    int m_code;
    QVariantMap m_userInfo;
    QString m_description;
};
