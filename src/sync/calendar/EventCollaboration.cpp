#include "sync/calendar/EventCollaboration.h"

#include "model/TaskRelatedLink.h"
#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

std::optional<QUrl> safeHTTPSURL(const std::optional<QString> &text)
{
    // Task links and event addresses are opened under the same rule.
    return taskLinkHTTPSURL(text);
}

const QString &EventCollaboration::meetingHost()
{
    static const QString host = u"meet.google.com"_s;
    return host;
}

std::optional<QUrl> EventCollaboration::joinURL() const
{
    if (conferenceData && conferenceData->entryPoints) {
        for (const RemoteConferenceData::EntryPoint &entry : *conferenceData->entryPoints) {
            if (entry.entryPointType != u"video"_s)
                continue;
            if (const std::optional<QUrl> url = safeHTTPSURL(entry.uri))
                return url;
        }
    }
    const std::optional<QUrl> hangout = safeHTTPSURL(hangoutLink);
    if (hangout && hangout->host().toLower() == meetingHost())
        return hangout;
    return std::nullopt;
}

bool EventCollaboration::hasDetails() const
{
    return organizer || (attendees && !attendees->isEmpty()) || attendeesOmitted.value_or(false) ||
           joinURL() || (attachments && !attachments->isEmpty());
}

QJsonObject EventCollaboration::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"organizer"_s, organizer);
    CalendarJson::put(object, u"attendees"_s, attendees);
    CalendarJson::put(object, u"attendeesOmitted"_s, attendeesOmitted);
    CalendarJson::put(object, u"conferenceData"_s, conferenceData);
    CalendarJson::put(object, u"hangoutLink"_s, hangoutLink);
    CalendarJson::put(object, u"attachments"_s, attachments);
    return object;
}

EventCollaboration EventCollaboration::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    EventCollaboration collaboration;
    collaboration.organizer =
        CalendarJson::readMessage<RemoteEventOrganizer>(reader, u"organizer"_s);
    collaboration.attendees = CalendarJson::readList<RemoteEventAttendee>(reader, u"attendees"_s);
    collaboration.attendeesOmitted = reader.optionalBool(u"attendeesOmitted"_s);
    collaboration.conferenceData =
        CalendarJson::readMessage<RemoteConferenceData>(reader, u"conferenceData"_s);
    collaboration.hangoutLink = reader.optionalString(u"hangoutLink"_s);
    collaboration.attachments =
        CalendarJson::readList<RemoteEventAttachment>(reader, u"attachments"_s);
    return collaboration;
}
