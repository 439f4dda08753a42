#include "sync/calendar/RemoteCalendar.h"

#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

RemoteCalendar RemoteCalendar::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    RemoteCalendar calendar;
    calendar.id = reader.string(u"id"_s);
    calendar.summary = reader.optionalString(u"summary"_s);
    calendar.backgroundColor = reader.optionalString(u"backgroundColor"_s);
    calendar.primary = reader.optionalBool(u"primary"_s);
    calendar.accessRole = reader.optionalString(u"accessRole"_s);
    return calendar;
}
