/*
 * Reads HTTP/1.x requests from one socket and writes their answers, one request at a time.
 * Arriving bytes collect in m_buffer, and parse() moves m_stage from request line through headers
 * and body to Answering, where it stops. finishRequest() then hands the request over by signal,
 * and respond() must follow, at once or later, before the next request is read. drop() closes
 * without an answer, and malformed input is refused with 400 and closed.
 */
#include "fakegoogle/FakeHttpConnection.h"

#include "platform/StrictNumber.h"

#include <QTcpSocket>

namespace {

// Guards against a runaway client; no request of the fake comes close.
constexpr qsizetype maximumLineLength = 64 * 1024;
// Applies to a declared Content-Length and to the sum of all chunks.
constexpr qint64 maximumBodyLength = 64 * 1024 * 1024;

} // namespace

// The connection becomes the socket's parent and so deletes it with itself.
FakeHttpConnection::FakeHttpConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    // Answers go out at once, as a real server's do; otherwise Nagle's
    // algorithm meets the client's delayed ACK and each answer on a kept-alive
    // connection waits some 40 ms, which only benchmarks would notice.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &FakeHttpConnection::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_closing = true;
        Q_EMIT closed(this);
    });
}

FakeHttpConnection::~FakeHttpConnection() = default;

bool FakeHttpConnection::isOpen() const
{
    return m_socket && !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

void FakeHttpConnection::readAvailable()
{
    if (!m_socket)
        return;
    m_buffer.append(m_socket->readAll());
    parse();
}

// Can stop wherever bytes run out and resume at the next call, since all progress is kept in
// m_stage, m_remaining, m_request and m_buffer.
void FakeHttpConnection::parse()
{
    while (!m_closing && m_stage != Stage::Answering) {
        if (m_stage == Stage::Body || m_stage == Stage::ChunkData) {
            if (m_buffer.size() < m_remaining)
                return;
            m_request.body.append(m_buffer.left(m_remaining));
            m_buffer.remove(0, m_remaining);
            // Needed when a chunk's data has arrived but its CRLF has not: the next call comes
            // back in the same stage, takes zero more bytes and goes on to the CRLF check.
            m_remaining = 0;
            if (m_stage == Stage::Body) {
                finishRequest();
            } else {
                // Each chunk ends with CRLF, read as an empty line below.
                if (m_buffer.size() < 2)
                    return;
                if (!m_buffer.startsWith("\r\n"))
                    return failBadRequest();
                m_buffer.remove(0, 2);
                m_stage = Stage::ChunkSize;
            }
            continue;
        }

        // An incomplete line stays in the buffer until more arrives, unless it has already
        // outgrown the limit.
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end < 0) {
            if (m_buffer.size() > maximumLineLength)
                failBadRequest();
            return;
        }
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);

        switch (m_stage) {
        case Stage::RequestLine:
            if (line.isEmpty())
                continue; // tolerated stray CRLF between requests
            if (!parseRequestLine(line))
                return failBadRequest();
            m_stage = Stage::Headers;
            break;
        case Stage::Headers:
            if (line.isEmpty()) {
                beginBody();
            } else if (!parseHeaderLine(line)) {
                return failBadRequest();
            }
            break;
        case Stage::ChunkSize: {
            bool ok = false;
            // The size is hexadecimal, and an extension after ";" is ignored: "1a;x=y" means 26
            // bytes.
            const qint64 size = line.split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || m_request.body.size() + size > maximumBodyLength)
                return failBadRequest();
            if (size == 0) {
                m_stage = Stage::ChunkTrailer;
            } else {
                m_remaining = size;
                m_stage = Stage::ChunkData;
            }
            break;
        }
        // Trailer lines are skipped, not added to the headers; the empty line ends the request.
        case Stage::ChunkTrailer:
            if (line.isEmpty())
                finishRequest();
            break;
        // Unreachable here: the first two are handled above and the last ends the loop.
        case Stage::Body:
        case Stage::ChunkData:
        case Stage::Answering:
            break;
        }
    }
}

// Starts from a fresh request, so nothing carries over from the one before on this connection.
bool FakeHttpConnection::parseRequestLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || !parts[2].startsWith("HTTP/1."))
        return false;
    m_request = FakeHttpRequest();
    m_request.method = parts[0];
    m_request.httpVersion = parts[2];
    m_target = parts[1];
    return m_request.setTarget(m_target);
}

bool FakeHttpConnection::parseHeaderLine(const QByteArray &line)
{
    // Only the first colon separates, so "Host: localhost:80" keeps "localhost:80" as its value. A
    // line with no colon or an empty name is refused.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    m_request.headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    return true;
}

void FakeHttpConnection::beginBody()
{
    // A client that sends this header may wait for the interim answer before it sends the body.
    if (m_request.header("Expect").toLower() == "100-continue" && m_socket)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    // Chunked coding takes precedence over a Content-Length. With neither, the request has no
    // body.
    if (m_request.header("Transfer-Encoding").toLower().contains("chunked")) {
        m_stage = Stage::ChunkSize;
        return;
    }
    const QByteArray length = m_request.header("Content-Length");
    if (length.isEmpty()) {
        finishRequest();
        return;
    }
    const auto parsed = parseAsciiDigits(QString::fromLatin1(length));
    if (!parsed || *parsed > maximumBodyLength)
        return failBadRequest();
    m_remaining = *parsed;
    m_stage = Stage::Body;
    if (m_remaining == 0)
        finishRequest();
}

void FakeHttpConnection::finishRequest()
{
    // Set before the signal, because a slot may call respond() directly, and that does nothing in
    // any other stage.
    m_stage = Stage::Answering;
    m_closeAfterAnswer = m_request.wantsClose();
    Q_EMIT requestReceived(this, m_request);
}

// A late or second answer is ignored. Content-Length is taken from the body as it is now, so it
// also fits a body that a fault has altered.
void FakeHttpConnection::respond(const FakeHttpResponse &response)
{
    if (!isOpen() || m_stage != Stage::Answering)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      FakeHttpResponse::reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += m_closeAfterAnswer ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    m_socket->write(head);
    m_socket->write(response.body);

    if (m_closeAfterAnswer) {
        m_closing = true;
        // Qt sends what is still waiting to be written before it closes, so the answer is not cut
        // off.
        m_socket->disconnectFromHost();
        return;
    }
    resetForNextRequest();
}

// Setting m_closing makes a later respond() or drop() do nothing and stops further parsing.
void FakeHttpConnection::drop()
{
    if (!m_socket || m_closing)
        return;
    m_closing = true;
    m_socket->disconnectFromHost();
}

// Closes as well, because after malformed input the start of the next request cannot be found.
void FakeHttpConnection::failBadRequest()
{
    if (!m_socket)
        return;
    m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    m_closing = true;
    m_socket->disconnectFromHost();
}

// The next parse is queued, not called, because respond() may be running inside parse() through
// the requestReceived signal. If that outer loop has used up the bytes by then, the queued call
// finds nothing to do.
void FakeHttpConnection::resetForNextRequest()
{
    m_stage = Stage::RequestLine;
    m_request = FakeHttpRequest();
    m_remaining = 0;
    // A pipelining client may already have sent the next request.
    if (!m_buffer.isEmpty())
        QMetaObject::invokeMethod(this, &FakeHttpConnection::parse, Qt::QueuedConnection);
}
