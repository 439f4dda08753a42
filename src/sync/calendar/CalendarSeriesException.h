#pragma once

#include "sync/calendar/RemoteEventAttendee.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The few fields of one event of an unexpanded listing that the series
// operations need. Read only.
struct CalendarSeriesException
{
    QString id;
    std::optional<QString> recurringEventId;
    std::optional<QString> etag;
    std::optional<QList<RemoteEventAttendee>> attendees;
    std::optional<bool> attendeesOmitted;
    std::optional<bool> locked;

    static CalendarSeriesException fromJson(const QJsonObject &object);
};
