/*
 * Converts an event's organizer to JSON and back, member by member, with the same keys in both
 * directions.
 */
#include "sync/calendar/RemoteEventOrganizer.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject RemoteEventOrganizer::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"email"_s, email);
    CalendarJson::put(object, u"displayName"_s, displayName);
    CalendarJson::put(object, u"self"_s, isSelf);
    return object;
}

RemoteEventOrganizer RemoteEventOrganizer::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    // Filled by name, since isSelf stands between the two texts in the struct and not last as
    // here.
    RemoteEventOrganizer organizer;
    organizer.email = reader.optionalString(u"email"_s);
    organizer.displayName = reader.optionalString(u"displayName"_s);
    organizer.isSelf = reader.optionalBool(u"self"_s);
    return organizer;
}
