#pragma once

#include "fakegoogle/FakeHttpRequest.h"

#include <QJsonObject>
#include <QObject>
#include <QTcpSocket>

// One raw HTTP/1.1 request on a connection of its own, for tests of the fake
// itself. Unlike QNetworkAccessManager it never resends a request, and a
// connection closed without an answer shows as such.
class FakeWireExchange : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        bool answered = false; // false: the connection closed (or was given up) without an answer
        int status = 0;
        FakeHeaderList headers;
        QByteArray body;

        QByteArray header(QByteArrayView name) const;
        // The body as one JSON object; an empty object when it is none.
        QJsonObject json() const;
    };

    // Connects to 127.0.0.1:port and sends the request at once. "Host",
    // "Content-Length" and "Connection: close" are added.
    FakeWireExchange(quint16 port, const QByteArray &method, const QByteArray &target,
                     const FakeHeaderList &headers, const QByteArray &body,
                     QObject *parent = nullptr);

    bool isFinished() const { return m_finished; }
    const Reply &reply() const { return m_reply; }
    // Runs the event loop until the exchange ends or `limit` passes; at the
    // limit the connection is closed and the reply counts as unanswered.
    const Reply &wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

Q_SIGNALS:
    void finished();

private:
    void finish();

    QTcpSocket m_socket;
    QByteArray m_received;
    Reply m_reply;
    bool m_finished = false;
};
