#pragma once

#include "model/EventReminders.h"
#include "sync/calendar/EventCollaboration.h"
#include "sync/calendar/RemoteConferenceData.h"
#include "sync/calendar/RemoteEventAttachment.h"
#include "sync/calendar/RemoteEventAttendee.h"
#include "sync/calendar/RemoteEventExtendedProperties.h"
#include "sync/calendar/RemoteEventOrganizer.h"
#include "sync/calendar/RemoteEventTime.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One Google Calendar event as the Calendar API v3 sends it. Texts stay as
// received: times, "updated" and colours are interpreted by the cache apply.
//
// "id" is required, and "start" and "end" too unless "status" is exactly
// "cancelled": a deleted event may come as a bare {"id", "status"}, and its
// times are then empty. Every other member is optional; null reads as absent,
// unknown members are ignored, and a present member of the wrong type fails
// the whole event (and the page that carried it).
struct RemoteCalendarEvent
{
    static inline const QString cancelledStatus = QStringLiteral("cancelled");
    static inline const QString confirmedStatus = QStringLiteral("confirmed");

    QString id;
    std::optional<QString> summary;
    RemoteEventTime start;
    RemoteEventTime end;
    std::optional<QString> status;
    std::optional<QString> updated;
    std::optional<QString> colorId;
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<EventReminders> reminders;
    std::optional<QString> visibility;
    std::optional<QString> transparency;
    std::optional<QString> iCalUID;
    std::optional<QString> etag;
    std::optional<QString> eventType;
    std::optional<RemoteEventOrganizer> organizer;
    std::optional<QList<RemoteEventAttendee>> attendees;
    std::optional<bool> attendeesOmitted;
    std::optional<QStringList> recurrence;
    std::optional<QString> recurringEventId;
    std::optional<bool> locked;
    std::optional<RemoteEventTime> originalStartTime;
    std::optional<QString> htmlLink;
    std::optional<RemoteConferenceData> conferenceData;
    std::optional<QString> hangoutLink;
    std::optional<QList<RemoteEventAttachment>> attachments;
    std::optional<RemoteEventExtendedProperties> extendedProperties;

    bool isCancelled() const { return status == cancelledStatus; }
    bool hasRecurrenceLines() const { return recurrence && !recurrence->isEmpty(); }
    // The collaboration fields, copied as they are.
    EventCollaboration collaboration() const;
    // The value of a private extended property, or none.
    std::optional<QString> privateValue(const QString &key) const;

    // "id", "start" and "end" always, the rest only when present.
    QJsonObject toJson() const;
    static RemoteCalendarEvent fromJson(const QJsonObject &object);
    // A whole answer body; raises JsonDecodeError.
    static RemoteCalendarEvent decode(const QByteArray &body);

    friend bool operator==(const RemoteCalendarEvent &, const RemoteCalendarEvent &) = default;
};
