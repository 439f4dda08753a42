#pragma once

#include "sync/calendar/RemoteConferenceData.h"
#include "sync/calendar/RemoteEventAttachment.h"
#include "sync/calendar/RemoteEventAttendee.h"
#include "sync/calendar/RemoteEventOrganizer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The collaboration part of an event (organizer, guests, meeting, files), kept
// as JSON text with sorted keys in CalendarEventRecord::collaborationJSON.
struct EventCollaboration
{
    std::optional<RemoteEventOrganizer> organizer;
    std::optional<QList<RemoteEventAttendee>> attendees;
    std::optional<bool> attendeesOmitted;
    std::optional<RemoteConferenceData> conferenceData;
    std::optional<QString> hangoutLink;
    std::optional<QList<RemoteEventAttachment>> attachments;

    // Google's meeting host, in lower case.
    static const QString &meetingHost();

    // The first "video" entry point with a safe address, else the hangout link
    // when it is safe and on Google's meeting host; else no address.
    std::optional<QUrl> joinURL() const;
    // Whether the popover has anything to show: an organizer, a guest, omitted
    // guests, a join address or an attachment.
    bool hasDetails() const;

    QJsonObject toJson() const;
    static EventCollaboration fromJson(const QJsonObject &object);

    friend bool operator==(const EventCollaboration &, const EventCollaboration &) = default;
};

// An address that may be opened from an event: https in any letter case, with
// a host and without user name or password. No value for anything else.
std::optional<QUrl> safeHTTPSURL(const std::optional<QString> &text);
