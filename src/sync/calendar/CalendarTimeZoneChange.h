#pragma once

#include "sync/calendar/RemoteCalendarEvent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// The recorded change of the zones in which Google keeps a timed event's
// start and end: the payload of a "timeZoneChange" row. The instants never
// change; only the zone names do. Immutable once recorded.
struct CalendarTimeZoneChange
{
    QString eventID;
    // Google's "updated" text as cached when the change was recorded.
    QString updated;
    // Millisecond instants, as the cache holds them.
    QDateTime start;
    QDateTime end;
    // The cached zones before the change; absent when Google named none.
    std::optional<QString> previousStartZone;
    std::optional<QString> previousEndZone;
    QString startZone;
    QString endZone;

    // A non-empty `updated`, an end after the start and two known zone names.
    bool isValid() const;
    // Raises CalendarTimeZoneChangeError (changed) unless Google's copy is
    // still this very event, a plain timed single event the account
    // organizes alone, with an etag, at the recorded instants to less than
    // one millisecond (compared to the microsecond).
    void validateRemoteEvent(const RemoteCalendarEvent &event) const;
    // Whether Google's copy already names exactly the requested zones.
    bool isAppliedTo(const RemoteCalendarEvent &event) const;

    // "start" and "end" as seconds since 2001-01-01 00:00 UTC; the previous
    // zones only when present.
    QJsonObject toJson() const;
    QString toJsonText() const;
    // Every member but the previous zones is required. Raises JsonDecodeError.
    static CalendarTimeZoneChange fromJson(const JsonReader &reader);
    static CalendarTimeZoneChange decode(const QString &text);

    friend bool operator==(const CalendarTimeZoneChange &,
                           const CalendarTimeZoneChange &) = default;
};
