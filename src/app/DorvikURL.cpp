#include "app/DorvikURL.h"

#include "app/QuickCaptureNotifications.h"

#include <QStringDecoder>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's own decoding turns a noncharacter such as U+FFFF into replacement
// characters; a title must arrive as it was sent, so each part is decoded
// here from its percent-encoded UTF-8. Bytes that are not UTF-8 give no
// value: read leniently, they would become replacement characters in a form.
std::optional<QString> decoded(const QString &encoded)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArray::fromPercentEncoding(encoded.toUtf8()));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QVariantMap> dorvikRequestItems(const QUrl &url)
{
    QVariantMap items;
    if (!url.isValid() || !url.hasQuery())
        return items;
    const QList<std::pair<QString, QString>> pairs = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    for (const auto &[name, value] : pairs) {
        const std::optional<QString> decodedName = decoded(name);
        const std::optional<QString> decodedValue = decoded(value);
        if (!decodedName || !decodedValue)
            return std::nullopt;
        items.insert(*decodedName, *decodedValue);
    }
    return items;
}

bool handleDorvikURL(const QUrl &url, std::optional<QString> *refusal)
{
    if (url.scheme().isEmpty() || url.scheme().toLower() != "dorvik"_L1)
        return false;
    const QString host = url.host().toLower();
    auto &notifications = QuickCaptureNotifications::shared();
    const QString name = host == "add-task"_L1    ? QuickCaptureNotifications::quickTask
                         : host == "add-event"_L1 ? QuickCaptureNotifications::quickEvent
                                                  : QString();
    if (!name.isNull()) {
        const std::optional<QVariantMap> items = dorvikRequestItems(url);
        if (!items) {
            notifications.tellLinkRefused(brokenTextRefusal);
            if (refusal)
                *refusal = brokenTextRefusal;
            return true;
        }
        const std::optional<QString> refused = notifications.post(name, *items);
        if (refusal)
            *refusal = refused;
        return true;
    }
    notifications.requestActivation();
    return true;
}
