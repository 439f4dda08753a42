#include "platform/Updater.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace {

// A feed is a few hundred bytes; anything much larger is not one.
constexpr qint64 maxFeedBytes = 64 * 1024;

} // namespace

Updater::Updater(QUrl feed, QVersionNumber running, QObject *parent)
    : QObject(parent), m_feed(std::move(feed)), m_running(std::move(running)),
      m_network(new QNetworkAccessManager(this))
{
    // A redirect could leave https; a feed that moves is updated in the build.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Updater::~Updater() = default;

void Updater::checkForUpdates()
{
    if (!isConfigured())
        return;
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(30'000);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const std::optional<Result> result =
            status == 200 ? parseFeed(reply->read(maxFeedBytes), m_running) : std::nullopt;
        if (result)
            Q_EMIT checked(*result);
        else
            Q_EMIT checkFailed();
    });
}

std::optional<Updater::Result> Updater::parseFeed(const QByteArray &body,
                                                  const QVersionNumber &running)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue version = document.object().value(u"version"_s);
    if (!version.isString())
        return std::nullopt;
    qsizetype suffix = 0;
    const QVersionNumber latest = QVersionNumber::fromString(version.toString(), &suffix);
    if (latest.isNull() || suffix != version.toString().size())
        return std::nullopt;
    const QUrl page(document.object().value(u"releasePage"_s).toString(), QUrl::StrictMode);
    Result result;
    result.isNewer = latest > running;
    result.latest = latest;
    if (page.isValid() && page.scheme() == "https"_L1)
        result.releasePage = page;
    return result;
}
