/*
 * Turns one event guest into JSON and back, and gives the guest's answer a Japanese label. The
 * optional fields pass through unchanged both ways, so an absent member stays distinct from an
 * empty text or false.
 */
#include "sync/calendar/RemoteEventAttendee.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

QString RemoteEventAttendee::responseLabel() const
{
    // An absent answer becomes an empty text, which equals none of the four answers below and so
    // gets the last label. The comparison is exact: "Accepted" ends there too.
    const QString status = responseStatus.value_or(QString());
    if (status == "accepted"_L1)
        return u"参加"_s;
    if (status == "declined"_L1)
        return u"不参加"_s;
    if (status == "tentative"_L1)
        return u"未定"_s;
    if (status == "needsAction"_L1)
        return u"未回答"_s;
    return u"回答不明"_s;
}

QJsonObject RemoteEventAttendee::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"email"_s, email);
    CalendarJson::put(object, u"displayName"_s, displayName);
    CalendarJson::put(object, u"responseStatus"_s, responseStatus);
    CalendarJson::put(object, u"organizer"_s, organizer);
    CalendarJson::put(object, u"optional"_s, optional);
    CalendarJson::put(object, u"resource"_s, resource);
    // The key "self" belongs to isSelf, here and in fromJson(); the two must stay in step.
    CalendarJson::put(object, u"self"_s, isSelf);
    return object;
}

RemoteEventAttendee RemoteEventAttendee::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    RemoteEventAttendee attendee;
    attendee.email = reader.optionalString(u"email"_s);
    attendee.displayName = reader.optionalString(u"displayName"_s);
    attendee.responseStatus = reader.optionalString(u"responseStatus"_s);
    attendee.organizer = reader.optionalBool(u"organizer"_s);
    attendee.optional = reader.optionalBool(u"optional"_s);
    attendee.resource = reader.optionalBool(u"resource"_s);
    attendee.isSelf = reader.optionalBool(u"self"_s);
    return attendee;
}
