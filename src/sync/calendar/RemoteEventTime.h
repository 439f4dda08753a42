#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The "start", "end" or "originalStartTime" of a Google Calendar event, as
// sent: "date" ("yyyy-MM-dd") for an all-day event, "dateTime" (RFC 3339) and
// "timeZone" for a timed one. Texts are kept unparsed. A time with none of the
// three is empty, as a cancelled event may carry it; it is written as {}.
struct RemoteEventTime
{
    std::optional<QString> date;
    std::optional<QString> dateTime;
    std::optional<QString> timeZone;

    bool isEmpty() const { return !date && !dateTime && !timeZone; }

    QJsonObject toJson() const;
    // Raises JsonDecodeError when a member is not a text; null counts as absent.
    static RemoteEventTime fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteEventTime &, const RemoteEventTime &) = default;
};
