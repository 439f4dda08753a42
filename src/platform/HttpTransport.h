#pragma once

#include "platform/HttpTransportError.h"
#include "platform/PendingResult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method; // "GET" reads; every other method is sent as a write
    QUrl url;
    HttpHeaders headers;
    // JSON text. When present the transport adds "Content-Type: application/json";
    // when absent the request carries no body and no content type.
    std::optional<QByteArray> body;
};

// One complete HTTP answer, whatever its status.
struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The value of the header `name`, compared without case; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// Sends one HTTP request and hands back its answer, or throws HttpTransportError.
//
// - Every HTTP answer is returned as it came, 3xx, 4xx and 5xx included:
//   redirects are never followed and nothing is ever retried.
// - Writes (every method but GET) can never be sent twice. Qt resends a request
//   when the connection drops before the answer, even after the server has read
//   it; a write here goes out in a way that Qt cannot repeat, and such a drop
//   becomes `outcomeUnknown`.
// - A timed-out or cancelled write may also have reached the server; callers
//   treat those as of unknown outcome too.
//
// Several requests may be in flight at once; abort() cancels them all.
//
// A caller of send() may resume after the transport, and the reply, are gone:
// what it reads then is the request's own outcome, settled while the reply was
// still alive. When it resumes is set by setWaiterResumption().
class HttpTransport : public QObject
{
    Q_OBJECT

public:
    explicit HttpTransport(QObject *parent = nullptr);
    // Cancels whatever is still in flight. The callers' coroutines resume with
    // `cancelled`, inside this destructor or later, so they must check their owner.
    ~HttpTransport() override;

    // Whether callers resume inside the call that ends their request (the
    // default) or later from the event loop.
    void setWaiterResumption(WaiterResumption resumption) { m_resumption = resumption; }

    // How long a request may go without any byte sent or received; 60 s by default.
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout);

    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Ends every request in flight; each fails with `cancelled`.
    void abort();

Q_SIGNALS:
    // A request got an answer from 200 to 299: the server can be reached.
    // Emitted before its caller resumes with that answer.
    void succeeded();

private:
    using Outcome = std::shared_ptr<PendingResult<HttpResponse>>;

    QNetworkReply *startRead(const HttpRequest &request);
    QNetworkReply *startWrite(const HttpRequest &request);
    void finish(QNetworkReply *reply, bool isWrite);

    QNetworkAccessManager *m_reads;
    QNetworkAccessManager *m_writes;
    std::chrono::milliseconds m_transferTimeout;
    WaiterResumption m_resumption = WaiterResumption::immediate;
    // Each reply in flight, with the outcome its caller waits for. A reply
    // leaves when it finishes or is cancelled, so Qt's idle timeout is the
    // only abort that reaches finish().
    QHash<QNetworkReply *, Outcome> m_inFlight;
};
