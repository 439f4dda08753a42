/*
 * Copies one JSON event object field by field into a plain struct through a JsonReader. Only the
 * ID is read as a required-type string; the other fields are optional, so an absent one can stay
 * unset.
 */
#include "sync/calendar/CalendarSeriesException.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

CalendarSeriesException CalendarSeriesException::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    CalendarSeriesException exception;
    exception.id = reader.string(u"id"_s);
    exception.recurringEventId = reader.optionalString(u"recurringEventId"_s);
    exception.etag = reader.optionalString(u"etag"_s);
    exception.attendees = CalendarJson::readList<RemoteEventAttendee>(reader, u"attendees"_s);
    exception.attendeesOmitted = reader.optionalBool(u"attendeesOmitted"_s);
    exception.locked = reader.optionalBool(u"locked"_s);
    return exception;
}
