/*
 * Turns related links into JSON text and back, and decides separately whether a link's address may
 * be opened. Writing runs from jsonString() through toJson() for each link; reading runs from
 * decode() through fromJson(). Decoding does not check addresses, so a decoded link can still be
 * one that taskLinkHTTPSURL() refuses.
 */
#include "model/TaskRelatedLink.h"

#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString typeKey = u"type"_s;
const QString descriptionKey = u"description"_s;
const QString linkKey = u"link"_s;

} // namespace

QJsonObject TaskRelatedLink::toJson() const
{
    QJsonObject object{{linkKey, link}};
    if (type)
        object.insert(typeKey, *type);
    if (description)
        object.insert(descriptionKey, *description);
    return object;
}

TaskRelatedLink TaskRelatedLink::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    return {reader.optionalString(typeKey), reader.optionalString(descriptionKey),
            reader.string(linkKey)};
}

std::optional<QString> TaskRelatedLink::jsonString(const QList<TaskRelatedLink> &links)
{
    QJsonArray array;
    for (const TaskRelatedLink &link : links)
        array.append(link.toJson());
    return toJsonText(array);
}

std::optional<QList<TaskRelatedLink>> TaskRelatedLink::decode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    // Text that does not parse gives a null document, which is no array either, so malformed JSON
    // ends here too. An empty array goes on and gives an empty list.
    if (!document.isArray())
        return std::nullopt;
    try {
        QList<TaskRelatedLink> links;
        for (const QJsonValue &element : document.array())
            links.append(fromJson(JsonReader::toObject(element, u"related link"_s)));
        return links;
    } catch (const JsonDecodeError &) {
        // One bad element drops the whole list, including the links already read.
        return std::nullopt;
    }
}

std::optional<QUrl> taskLinkHTTPSURL(const std::optional<QString> &link)
{
    if (!link)
        return std::nullopt;
    const QUrl url(*link, QUrl::StrictMode);
    // QUrl lowercases the scheme while parsing, so "HTTPS" passes too.
    if (!url.isValid() || url.scheme() != "https"_L1 || url.host().isEmpty())
        return std::nullopt;
    // "https://@host" has an empty user name that QUrl reports as none; any "@"
    // in the authority is user information, and a way to disguise the host.
    if (!url.userName().isNull() || !url.password().isNull() || url.authority().contains(u'@'))
        return std::nullopt;
    return url;
}
