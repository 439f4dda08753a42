#pragma once

#include "fakegoogle/FakeHttpResponse.h"

#include <QObject>
#include <QTcpServer>

#include <functional>

class FakeHttpConnection;

// A minimal HTTP/1.1 server on 127.0.0.1 that runs in the caller's event loop.
// Every complete request goes to the handler, which answers it through the
// connection at once or later (or drops it).
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(FakeHttpConnection *, const FakeHttpRequest &)>;

    explicit FakeHttpServer(Handler handler, QObject *parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free port.
    bool listen(quint16 port);
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;

private:
    void acceptPending();

    Handler m_handler;
    QTcpServer m_server;
};
