/*
 * Converts an event time to JSON and back without parsing its texts.
 */
#include "sync/calendar/RemoteEventTime.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject RemoteEventTime::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"date"_s, date);
    CalendarJson::put(object, u"dateTime"_s, dateTime);
    CalendarJson::put(object, u"timeZone"_s, timeZone);
    return object;
}

RemoteEventTime RemoteEventTime::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    // Filled by position: the order must follow the struct's fields, as swapped optional texts
    // would still compile.
    return {reader.optionalString(u"date"_s), reader.optionalString(u"dateTime"_s),
            reader.optionalString(u"timeZone"_s)};
}
