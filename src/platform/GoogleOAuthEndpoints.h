#pragma once

#include <QUrl>

#include <optional>

// Where the sign-in client sends the browser and its token requests.
//
// Google's own endpoints unless a loopback root replaces them: a test's
// FakeGoogle or the local emulator, both on http://127.0.0.1:PORT. No other
// root is ever accepted, so a refresh token cannot be sent anywhere else.
class GoogleOAuthEndpoints
{
public:
    static GoogleOAuthEndpoints google();
    // The endpoints under `root`, which must be exactly "http://127.0.0.1:PORT"
    // with an explicit port, optionally followed by "/", and nothing else.
    // No value otherwise.
    static std::optional<GoogleOAuthEndpoints> loopback(const QUrl &root);

    const QUrl &authorization() const { return m_authorization; }
    const QUrl &token() const { return m_token; }

private:
    GoogleOAuthEndpoints(QUrl authorization, QUrl token);

    QUrl m_authorization;
    QUrl m_token;
};
