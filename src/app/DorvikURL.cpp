#include "app/DorvikURL.h"

#include "app/QuickCaptureNotifications.h"

#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's own decoding turns a noncharacter such as U+FFFF into replacement
// characters; a title must arrive as it was sent, so each part is decoded
// here from its percent-encoded UTF-8.
QString decoded(const QString &encoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toUtf8()));
}

} // namespace

QVariantMap dorvikRequestItems(const QUrl &url)
{
    QVariantMap items;
    if (!url.isValid() || !url.hasQuery())
        return items;
    const QList<std::pair<QString, QString>> pairs = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    for (const auto &[name, value] : pairs)
        items.insert(decoded(name), decoded(value));
    return items;
}

bool handleDorvikURL(const QUrl &url, std::optional<QString> *refusal)
{
    if (url.scheme().isEmpty() || url.scheme().toLower() != "dorvik"_L1)
        return false;
    const QVariantMap items = dorvikRequestItems(url);
    const QString host = url.host().toLower();
    auto &notifications = QuickCaptureNotifications::shared();
    const QString name = host == "add-task"_L1    ? QuickCaptureNotifications::quickTask
                         : host == "add-event"_L1 ? QuickCaptureNotifications::quickEvent
                                                  : QString();
    if (!name.isNull()) {
        const std::optional<QString> refused = notifications.post(name, items);
        if (refusal)
            *refusal = refused;
        return true;
    }
    notifications.requestActivation();
    return true;
}
