#include "platform/SingleDeliveryNetwork.h"

#include <QNetworkReply>

#include <algorithm>

namespace {

// A request body that can be read once and never rewound. When the connection
// drops before the answer, Qt asks the body to rewind before sending it again;
// this one refuses, so Qt gives up with ContentReSendError instead.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_read + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, m_data.size() - m_read);
        std::copy_n(m_data.constData() + m_read, count, data);
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_data;
    qint64 m_read = 0;
};

QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

} // namespace

QNetworkReply *SingleDeliveryNetwork::createRequest(Operation operation,
                                                    const QNetworkRequest &request,
                                                    QIODevice *outgoingData)
{
    if (operation == GetOperation || operation == HeadOperation)
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);

    QNetworkRequest write(request);
    write.setAttribute(QNetworkRequest::CustomVerbAttribute, verbOf(operation, request));
    // A fresh connection per write: a kept-alive connection that the server
    // closed meanwhile would end an unsent write as of unknown outcome.
    write.setRawHeader("Connection", "close");
    // Only the HTTP/1.1 path was shown to give up instead of resending.
    write.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt copies the body into a rewindable buffer unless told not to, and it
    // only streams a body whose length it knows. Writes without a body still
    // send an empty one, because a request without a body is resent freely.
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    write.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    write.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new OneShotBody(body);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(CustomOperation, write, device);
    device->setParent(reply);
    return reply;
}
