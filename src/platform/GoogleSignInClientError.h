#pragma once

#include "platform/CaseError.h"

#include <QString>
#include <QVariantMap>

enum class GoogleSignInClientErrorCase {
    notConfigured,
    missingClientSecret,
    browserUnavailable,
    listenerUnavailable,
    authorizationDenied,
    timedOut,
    network,
    invalidResponse,
    storeUnreadable,
    serverError,
    // The stored grant can no longer be used: there is no refresh token, or
    // the sign-in was forgotten while a request was under way.
    authorizationLost,
    // The sign-in was abandoned: the client went away while it was under way.
    cancelled,
    // Google's token endpoint refused the request with an OAuth error.
    tokenEndpointRefusal,
    // An error of another domain.
    other,
};

// An error of the Google sign-in client: a case, and besides it a domain, a
// code within that domain, details, and a description fit to show to the user.
//
// No part of it ever holds an access or refresh token, an authorisation code,
// the client secret, the `state` or a redirect query.
class GoogleSignInClientError
    : public CaseError<GoogleSignInClientError, GoogleSignInClientErrorCase>
{
public:
    // Errors of the client itself; `code` is a fixed number per case.
    static inline const QString signInDomain = QStringLiteral("Dorvik.GoogleSignIn");
    // Errors answered by Google's token endpoint; `code` is the HTTP status and
    // the details hold the members of the answer (a QVariantMap, such as
    // {"error": "invalid_grant"}) under errorResponseKey.
    static inline const QString tokenErrorDomain = QStringLiteral("Dorvik.OAuthToken");
    static inline const QString errorResponseKey = QStringLiteral("OAuthErrorResponse");

    // An error of the client's own domain, with that case's fixed description.
    explicit GoogleSignInClientError(Case errorCase);
    // An error of any domain. Its case follows from the domain and the code.
    GoogleSignInClientError(QString domain, int code, QVariantMap userInfo, QString description);

    // An error answer of the token endpoint, with its JSON members.
    static GoogleSignInClientError fromTokenEndpoint(int httpStatus,
                                                     const QVariantMap &errorResponse);

    static QString sentence(Case errorCase);

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    const QVariantMap &userInfo() const { return m_userInfo; }

private:
    QString m_domain;
    int m_code;
    QVariantMap m_userInfo;
};
