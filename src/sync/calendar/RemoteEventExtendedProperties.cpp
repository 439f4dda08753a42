/*
 * Writes and reads the application's own string markers on an event, under the single key
 * "private".
 */
#include "sync/calendar/RemoteEventExtendedProperties.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject RemoteEventExtendedProperties::toJson() const
{
    QJsonObject object;
    // No map writes no key, while an empty map writes "private": {}, so the two stay apart in the
    // JSON.
    if (privateValues) {
        QJsonObject values;
        for (auto entry = privateValues->cbegin(); entry != privateValues->cend(); ++entry)
            values.insert(entry.key(), entry.value());
        object.insert(u"private"_s, values);
    }
    return object;
}

RemoteEventExtendedProperties RemoteEventExtendedProperties::fromJson(const QJsonObject &object)
{
    return {CalendarJson::readStringMap(JsonReader(object), u"private"_s)};
}
