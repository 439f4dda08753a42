#pragma once

#include <QNetworkAccessManager>

// A network access manager that sends every write (any method but GET and
// HEAD) so that Qt cannot send it twice.
//
// Qt sends a request again when the connection drops before the answer, even
// after the server has read it, and even on a fresh connection. Here each
// write takes a connection of its own ("Connection: close") over HTTP/1.1,
// with a body that cannot be rewound: after such a drop Qt gives up with
// QNetworkReply::ContentReSendError instead, and the caller cannot know
// whether the write took effect.
class SingleDeliveryNetwork final : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;
};
