#include "platform/HttpTransport.h"

#include "platform/SingleDeliveryNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace std::chrono_literals;

namespace {

// Errors that mean the exchange broke off. Qt also sets an error for 4xx and
// 5xx statuses; those answers are complete and are returned as they are.
bool brokeOff(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ConnectionRefusedError &&
            error <= QNetworkReply::UnknownNetworkError) ||
           error == QNetworkReply::ContentReSendError || error == QNetworkReply::ProtocolFailure;
}

// Errors that arise before a request leaves this machine.
bool neverSent(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

std::optional<HttpResponse> completeAnswer(QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || brokeOff(reply.error()))
        return std::nullopt;
    return HttpResponse{status.toInt(), reply.rawHeaderPairs(), reply.readAll()};
}

HttpTransportError::Case failureKind(QNetworkReply::NetworkError error, bool isWrite)
{
    using Kind = HttpTransportError::Case;
    // Only the idle timeout aborts a reply that we did not abort ourselves.
    if (error == QNetworkReply::OperationCanceledError)
        return Kind::timedOut;
    if (neverSent(error))
        return Kind::unreachable;
    return isWrite ? Kind::outcomeUnknown : Kind::noAnswer;
}

QNetworkRequest networkRequest(const HttpRequest &request,
                               std::chrono::milliseconds transferTimeout)
{
    QNetworkRequest result(request.url);
    for (const auto &[name, value] : request.headers)
        result.setRawHeader(name, value);
    if (request.body)
        result.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    result.setTransferTimeout(int(transferTimeout.count()));
    return result;
}

bool isRead(const HttpRequest &request)
{
    return request.method == "GET";
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent), m_reads(new QNetworkAccessManager(this)),
      m_writes(new SingleDeliveryNetwork(this)), m_transferTimeout(60s)
{
    m_reads->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_writes->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpTransport::~HttpTransport()
{
    abort();
}

void HttpTransport::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_transferTimeout = timeout;
}

void HttpTransport::abort()
{
    // Whatever the callers send once resumed is not cancelled: it was not in
    // flight when abort() was called.
    const QHash<QNetworkReply *, Outcome> cancelled = std::exchange(m_inFlight, {});
    for (QNetworkReply *reply : cancelled.keys()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    // A caller may destroy this transport as it resumes: only locals from here on.
    for (const Outcome &outcome : cancelled)
        outcome->reject(HttpTransportError(HttpTransportError::Case::cancelled));
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    const bool isWrite = !isRead(request);
    QNetworkReply *reply = isWrite ? startWrite(request) : startRead(request);
    const auto outcome = std::make_shared<PendingResult<HttpResponse>>(m_resumption);
    m_inFlight.insert(reply, outcome);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, isWrite] { finish(reply, isWrite); });

    // The transport and the reply may both be gone by now: read only the outcome.
    HttpResponse response = co_await *outcome;
    co_return response;
}

// Reads the answer while the reply is alive, then hands it to the caller.
void HttpTransport::finish(QNetworkReply *reply, bool isWrite)
{
    const Outcome outcome = m_inFlight.take(reply);
    reply->deleteLater();
    if (!outcome)
        return;
    if (std::optional<HttpResponse> answer = completeAnswer(*reply)) {
        // Before the caller resumes: it may destroy this transport.
        if (answer->status >= 200 && answer->status <= 299)
            Q_EMIT succeeded();
        outcome->resolve(std::move(*answer));
    } else {
        outcome->reject(HttpTransportError(failureKind(reply->error(), isWrite)));
    }
}

QNetworkReply *HttpTransport::startRead(const HttpRequest &request)
{
    return m_reads->get(networkRequest(request, m_transferTimeout));
}

QNetworkReply *HttpTransport::startWrite(const HttpRequest &request)
{
    return m_writes->sendCustomRequest(networkRequest(request, m_transferTimeout), request.method,
                                       request.body.value_or(QByteArray()));
}
