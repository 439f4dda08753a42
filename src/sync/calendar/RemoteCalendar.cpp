#include "sync/calendar/RemoteCalendar.h"

#include "platform/JsonReader.h"

#include <algorithm>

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

bool RemoteCalendar::isWritableIn(const QList<RemoteCalendar> &calendars, const QString &calendarID)
{
    return std::any_of(calendars.cbegin(), calendars.cend(), [&](const RemoteCalendar &entry) {
        return entry.id == calendarID &&
               (entry.accessRole == u"owner"_s || entry.accessRole == u"writer"_s);
    });
}
