#pragma once

#include "fakegoogle/FakeHttpResponse.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;

// One accepted TCP connection of the fake server. It reads HTTP/1.1 requests
// one at a time (Content-Length or chunked bodies, "Expect: 100-continue"),
// hands each complete request out through `requestReceived`, and reads the
// next one only after the current one was answered. Keep-alive is honoured
// unless the client asks to close.
class FakeHttpConnection : public QObject
{
    Q_OBJECT

public:
    explicit FakeHttpConnection(QTcpSocket *socket, QObject *parent = nullptr);
    ~FakeHttpConnection() override;

    // Answers the request in hand. Does nothing when the connection is gone.
    void respond(const FakeHttpResponse &response);
    // Closes the connection without answering the request in hand.
    void drop();

    bool isOpen() const;

Q_SIGNALS:
    void requestReceived(FakeHttpConnection *connection, const FakeHttpRequest &request);
    void closed(FakeHttpConnection *connection);

private:
    enum class Stage { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkTrailer, Answering };

    void readAvailable();
    void parse();
    bool parseRequestLine(const QByteArray &line);
    bool parseHeaderLine(const QByteArray &line);
    void beginBody();
    void finishRequest();
    void failBadRequest();
    void resetForNextRequest();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    Stage m_stage = Stage::RequestLine;
    FakeHttpRequest m_request;
    QByteArray m_target;
    qint64 m_remaining = 0;
    bool m_closeAfterAnswer = false;
    bool m_closing = false;
};
