#include "sync/calendar/RemoteCalendarEvent.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

namespace {

RemoteEventTime readTime(const JsonReader &reader, const QString &key, bool isCancelled)
{
    if (isCancelled) {
        const std::optional<QJsonObject> object = reader.optionalObject(key);
        return object ? RemoteEventTime::fromJson(*object) : RemoteEventTime();
    }
    return RemoteEventTime::fromJson(reader.objectMember(key));
}

} // namespace

EventCollaboration RemoteCalendarEvent::collaboration() const
{
    return {organizer, attendees, attendeesOmitted, conferenceData, hangoutLink, attachments};
}

std::optional<QString> RemoteCalendarEvent::privateValue(const QString &key) const
{
    if (!extendedProperties || !extendedProperties->privateValues)
        return std::nullopt;
    const auto found = extendedProperties->privateValues->constFind(key);
    if (found == extendedProperties->privateValues->cend())
        return std::nullopt;
    return *found;
}

QJsonObject RemoteCalendarEvent::toJson() const
{
    using CalendarJson::put;
    QJsonObject object;
    object.insert(u"id"_s, id);
    put(object, u"summary"_s, summary);
    object.insert(u"start"_s, start.toJson());
    object.insert(u"end"_s, end.toJson());
    put(object, u"status"_s, status);
    put(object, u"updated"_s, updated);
    put(object, u"colorId"_s, colorId);
    put(object, u"description"_s, description);
    put(object, u"location"_s, location);
    put(object, u"reminders"_s, reminders);
    put(object, u"visibility"_s, visibility);
    put(object, u"transparency"_s, transparency);
    put(object, u"iCalUID"_s, iCalUID);
    put(object, u"etag"_s, etag);
    put(object, u"eventType"_s, eventType);
    put(object, u"organizer"_s, organizer);
    put(object, u"attendees"_s, attendees);
    put(object, u"attendeesOmitted"_s, attendeesOmitted);
    put(object, u"recurrence"_s, recurrence);
    put(object, u"recurringEventId"_s, recurringEventId);
    put(object, u"locked"_s, locked);
    put(object, u"originalStartTime"_s, originalStartTime);
    put(object, u"htmlLink"_s, htmlLink);
    put(object, u"conferenceData"_s, conferenceData);
    put(object, u"hangoutLink"_s, hangoutLink);
    put(object, u"attachments"_s, attachments);
    put(object, u"extendedProperties"_s, extendedProperties);
    return object;
}

RemoteCalendarEvent RemoteCalendarEvent::fromJson(const QJsonObject &object)
{
    using namespace CalendarJson;
    const JsonReader reader(object);
    RemoteCalendarEvent event;
    event.id = reader.string(u"id"_s);
    event.status = reader.optionalString(u"status"_s);
    event.start = readTime(reader, u"start"_s, event.isCancelled());
    event.end = readTime(reader, u"end"_s, event.isCancelled());
    event.summary = reader.optionalString(u"summary"_s);
    event.updated = reader.optionalString(u"updated"_s);
    event.colorId = reader.optionalString(u"colorId"_s);
    event.description = reader.optionalString(u"description"_s);
    event.location = reader.optionalString(u"location"_s);
    event.reminders = readMessage<EventReminders>(reader, u"reminders"_s);
    event.visibility = reader.optionalString(u"visibility"_s);
    event.transparency = reader.optionalString(u"transparency"_s);
    event.iCalUID = reader.optionalString(u"iCalUID"_s);
    event.etag = reader.optionalString(u"etag"_s);
    event.eventType = reader.optionalString(u"eventType"_s);
    event.organizer = readMessage<RemoteEventOrganizer>(reader, u"organizer"_s);
    event.attendees = readList<RemoteEventAttendee>(reader, u"attendees"_s);
    event.attendeesOmitted = reader.optionalBool(u"attendeesOmitted"_s);
    event.recurrence = readStringList(reader, u"recurrence"_s);
    event.recurringEventId = reader.optionalString(u"recurringEventId"_s);
    event.locked = reader.optionalBool(u"locked"_s);
    event.originalStartTime = readMessage<RemoteEventTime>(reader, u"originalStartTime"_s);
    event.htmlLink = reader.optionalString(u"htmlLink"_s);
    event.conferenceData = readMessage<RemoteConferenceData>(reader, u"conferenceData"_s);
    event.hangoutLink = reader.optionalString(u"hangoutLink"_s);
    event.attachments = readList<RemoteEventAttachment>(reader, u"attachments"_s);
    event.extendedProperties =
        readMessage<RemoteEventExtendedProperties>(reader, u"extendedProperties"_s);
    return event;
}

RemoteCalendarEvent RemoteCalendarEvent::decode(const QByteArray &body)
{
    return fromJson(JsonReader::parse(body).object());
}
