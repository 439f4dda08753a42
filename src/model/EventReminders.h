#pragma once

#include "model/EventReminder.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The reminders of an event: the calendar's default ones, or the event's own.
//
// JSON (also the shape of the "reminders" member of a Google Calendar event):
// {"useDefault": Boolean, "overrides": [reminder, ...]}. "useDefault" is
// required; "overrides" is written only when present and may be missing.
// Absent overrides with useDefault false mean no reminders at all.
struct EventReminders
{
    bool useDefault = false;
    std::optional<QList<EventReminder>> overrides;

    QJsonObject toJson() const;
    // Raises JsonDecodeError when the object does not have the shape above.
    static EventReminders fromJson(const QJsonObject &object);

    // The stored text of these reminders (compact JSON), or no value if it
    // cannot be encoded.
    static std::optional<QString> jsonString(bool useDefault,
                                             const std::optional<QList<EventReminder>> &overrides);
    // The stored text read back; no value when it is absent or does not decode.
    static std::optional<EventReminders> decode(const std::optional<QString> &text);

    // Whether the reminders may be sent: always with useDefault (the overrides
    // are then not looked at); otherwise at most 5 overrides (absent counts as
    // none), each of method "popup" or "email" and 0 to 40320 minutes.
    static bool validate(bool useDefault, const std::optional<QList<EventReminder>> &overrides);

    friend bool operator==(const EventReminders &, const EventReminders &) = default;
};
