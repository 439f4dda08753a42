#pragma once

#include <QJsonObject>
#include <QString>

// One reminder of an event: how, and how many minutes before the start.
// Valid methods are "popup" and "email", valid minutes 0 to 40320; a stored
// value is kept as it is and checked by EventReminders::validate.
//
// JSON: {"method": text, "minutes": number}, both required.
struct EventReminder
{
    static constexpr qint64 maximumMinutes = 40320; // four weeks

    QString method;
    qint64 minutes = 0;

    QJsonObject toJson() const;
    // Raises JsonDecodeError when a key is missing or has the wrong type.
    static EventReminder fromJson(const QJsonObject &object);

    friend bool operator==(const EventReminder &, const EventReminder &) = default;
};
