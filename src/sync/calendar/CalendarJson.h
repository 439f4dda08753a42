#pragma once

#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Small shared steps of the Calendar messages' readers and writers: optional
// members are written only when present, and lists and maps are read element
// by element so that one bad element fails the whole message. A list, map or
// message member may be absent but never null: Google leaves out what it has
// nothing for, so a null there is a broken answer and fails the message.
namespace CalendarJson {

inline void put(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

inline void put(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, *value);
}

template<typename Message>
void put(QJsonObject &object, const QString &key, const std::optional<Message> &value)
{
    if (value)
        object.insert(key, value->toJson());
}

template<typename Message>
void put(QJsonObject &object, const QString &key, const std::optional<QList<Message>> &values)
{
    if (!values)
        return;
    QJsonArray array;
    for (const Message &value : *values)
        array.append(value.toJson());
    object.insert(key, array);
}

inline void put(QJsonObject &object, const QString &key, const std::optional<QStringList> &values)
{
    if (values)
        object.insert(key, QJsonArray::fromStringList(*values));
}

// A list of messages, each read with Message::fromJson.
template<typename Message>
std::optional<QList<Message>> readList(const JsonReader &reader, const QString &key)
{
    const std::optional<QJsonArray> array = reader.optionalArray(key, JsonReader::Null::refused);
    if (!array)
        return std::nullopt;
    QList<Message> values;
    values.reserve(array->size());
    for (const QJsonValue &element : *array)
        values.append(Message::fromJson(JsonReader::toObject(element, key)));
    return values;
}

template<typename Message>
std::optional<Message> readMessage(const JsonReader &reader, const QString &key)
{
    const std::optional<QJsonObject> object = reader.optionalObject(key, JsonReader::Null::refused);
    if (!object)
        return std::nullopt;
    return Message::fromJson(*object);
}

std::optional<QStringList> readStringList(const JsonReader &reader, const QString &key);
std::optional<QMap<QString, QString>> readStringMap(const JsonReader &reader, const QString &key);

} // namespace CalendarJson
