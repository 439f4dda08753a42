#pragma once

#include <QUrl>

#include <optional>

// The origin that a Google client sends its requests, and so the bearer token,
// to. Only Google's own https origins and the loopback emulator can be made.
class ApiRoot
{
public:
    static ApiRoot googleTasks();    // https://tasks.googleapis.com
    static ApiRoot googleCalendar(); // https://www.googleapis.com

    // Exactly "http://127.0.0.1:PORT" with an explicit port and nothing else:
    // the local emulator and the test peer. No value for any other URL.
    static std::optional<ApiRoot> loopback(const QUrl &origin);

    // Scheme, host and port only, without a trailing "/".
    const QUrl &origin() const { return m_origin; }

private:
    explicit ApiRoot(QUrl origin);

    QUrl m_origin;
};
