#include "sync/calendar/CalendarJson.h"

namespace CalendarJson {

std::optional<QStringList> readStringList(const JsonReader &reader, const QString &key)
{
    const std::optional<QJsonArray> array = reader.optionalArray(key, JsonReader::Null::refused);
    if (!array)
        return std::nullopt;
    QStringList values;
    values.reserve(array->size());
    for (const QJsonValue &element : *array)
        values.append(JsonReader::toString(element, key));
    return values;
}

std::optional<QMap<QString, QString>> readStringMap(const JsonReader &reader, const QString &key)
{
    const std::optional<QJsonObject> object = reader.optionalObject(key, JsonReader::Null::refused);
    if (!object)
        return std::nullopt;
    QMap<QString, QString> values;
    for (auto entry = object->begin(); entry != object->end(); ++entry)
        values.insert(entry.key(), JsonReader::toString(entry.value(), key));
    return values;
}

} // namespace CalendarJson
