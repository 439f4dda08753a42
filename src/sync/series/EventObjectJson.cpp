/*
 * Reads members of raw event JSON without converting between types. A missing key gives an
 * undefined value, which fails the same type test as a wrong type, so callers handle both as one
 * case. The nested reads build on the single ones.
 */
#include "sync/series/EventObjectJson.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

std::optional<QString> EventObjectJson::text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QJsonObject> EventObjectJson::object(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

std::optional<QStringList> EventObjectJson::textList(const QJsonValue &value)
{
    // An empty array gives an empty list, which stays distinct from the absent result for a value
    // that is no array.
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

bool EventObjectJson::isTrue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

QMap<QString, QString> EventObjectJson::extendedProperties(const QJsonObject &event,
                                                           const QString &scope)
{
    const std::optional<QJsonObject> properties = object(event, u"extendedProperties"_s);
    const std::optional<QJsonObject> values =
        properties ? object(*properties, scope) : std::nullopt;
    QMap<QString, QString> map;
    if (!values)
        return map;
    for (auto it = values->begin(); it != values->end(); ++it) {
        // One value of another type discards the entries already gathered: {"a":"1","b":2} gives
        // an empty map, never just "a", so no caller sees a partial set.
        if (!it.value().isString())
            return {};
        map.insert(it.key(), it.value().toString());
    }
    return map;
}
