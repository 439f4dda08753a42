#include "model/EventAccessSettings.h"

#include "model/EventAccessError.h"
#include "platform/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString visibilityKey = u"visibility"_s;
const QString transparencyKey = u"transparency"_s;

EventAccessSettings readSettings(const JsonReader &reader)
{
    return {reader.optionalString(visibilityKey), reader.optionalString(transparencyKey)};
}

bool hasOnlyAcceptedValues(const EventAccessSettings &settings)
{
    return (!settings.visibility ||
            EventAccessSettings::isAcceptedVisibility(*settings.visibility)) &&
           (!settings.transparency ||
            EventAccessSettings::isAcceptedTransparency(*settings.transparency));
}

std::optional<QString> changedField(const std::optional<QString> &edited,
                                    const std::optional<QString> &stored)
{
    if (!edited || edited == stored)
        return std::nullopt;
    return edited;
}

// A field that the pending edit sets must be present and equal in the cache.
bool carries(const std::optional<QString> &cached, const std::optional<QString> &pending)
{
    return !pending || cached == pending;
}

} // namespace

QJsonObject EventAccessSettings::toJson() const
{
    QJsonObject object;
    if (visibility)
        object.insert(visibilityKey, *visibility);
    if (transparency)
        object.insert(transparencyKey, *transparency);
    return object;
}

std::optional<QString> EventAccessSettings::jsonString(const std::optional<QString> &visibility,
                                                       const std::optional<QString> &transparency)
{
    return toJsonText(EventAccessSettings{visibility, transparency}.toJson());
}

std::optional<EventAccessSettings> EventAccessSettings::decode(const std::optional<QString> &text)
{
    return decodeStoredObject(text, readSettings);
}

EventAccessSettings EventAccessSettings::changes(const EventAccessSettings &edited,
                                                 const EventAccessSettings &stored)
{
    return {changedField(edited.visibility, stored.visibility),
            changedField(edited.transparency, stored.transparency)};
}

QString EventAccessSettings::visibilityLabel(const std::optional<QString> &visibility)
{
    if (!visibility || *visibility == "default"_L1)
        return u"カレンダーの設定に従う"_s;
    if (*visibility == "private"_L1)
        return u"非公開"_s;
    if (*visibility == "public"_L1)
        return u"公開"_s;
    if (*visibility == "confidential"_L1)
        return u"非公開（互換設定）"_s;
    return u"未対応の公開範囲（保持）"_s;
}

QString EventAccessSettings::transparencyLabel(const std::optional<QString> &transparency)
{
    if (!transparency || *transparency == "opaque"_L1)
        return u"予定あり"_s;
    if (*transparency == "transparent"_L1)
        return u"空き時間"_s;
    return u"未対応の空き時間設定（保持）"_s;
}

bool EventAccessSettings::isAcceptedVisibility(const QString &visibility)
{
    return visibility == "default"_L1 || visibility == "private"_L1 || visibility == "public"_L1 ||
           visibility == "confidential"_L1;
}

bool EventAccessSettings::isAcceptedTransparency(const QString &transparency)
{
    return transparency == "opaque"_L1 || transparency == "transparent"_L1;
}

QJsonObject EventAccessSettings::patchFields(const std::optional<QString> &accessJSON,
                                             QJsonObject body)
{
    if (!accessJSON)
        return body;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(accessJSON->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw JsonDecodeError(u"invalid JSON: "_s + parseError.errorString());
    if (!document.isObject())
        throw EventAccessError(EventAccessError::Case::invalid);

    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key() != visibilityKey && it.key() != transparencyKey)
            throw EventAccessError(EventAccessError::Case::invalid);
        // Null is refused here, although a plain decode would read it as absent.
        if (!it.value().isString())
            throw EventAccessError(EventAccessError::Case::invalid);
    }

    const EventAccessSettings settings = readSettings(JsonReader(object));
    if (!hasOnlyAcceptedValues(settings))
        throw EventAccessError(EventAccessError::Case::invalid);

    if (settings.visibility)
        body.insert(visibilityKey, *settings.visibility);
    if (settings.transparency)
        body.insert(transparencyKey, *settings.transparency);
    return body;
}

bool EventAccessSettings::matchesPendingEdit(const std::optional<QString> &cachedJSON,
                                             const std::optional<QString> &pendingJSON)
{
    if (!pendingJSON)
        return true;
    const auto pending = decode(pendingJSON);
    if (!pending || !hasOnlyAcceptedValues(*pending))
        return false;
    const auto cached = decode(cachedJSON);
    if (!cached)
        return false;
    return carries(cached->visibility, pending->visibility) &&
           carries(cached->transparency, pending->transparency);
}
