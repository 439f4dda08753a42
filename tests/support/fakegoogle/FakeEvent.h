#pragma once

#include "fakegoogle/FakeEventException.h"
#include "fakegoogle/FakeEventTime.h"

#include <QJsonArray>
#include <QMap>

// One event of a calendar: a single event or the master of a series, with
// the exceptions of its occurrences keyed by occurrence ID.
struct FakeEvent
{
    QString id;
    QString iCalUID;
    // The members a client wrote, start and end in Google's form.
    QJsonObject resource;
    QString etag;
    QDateTime created;
    QDateTime updated;
    quint64 changeSeq = 0; // the calendar's change counter at the last write
    int sequence = 0;
    QMap<QString, FakeEventException> exceptions;

    bool isCancelled() const
    {
        return resource.value(QStringLiteral("status")).toString() == QStringLiteral("cancelled");
    }
    QJsonArray recurrence() const { return resource.value(QStringLiteral("recurrence")).toArray(); }
    bool isRecurring() const { return !recurrence().isEmpty(); }
    FakeEventTime start() const;
    FakeEventTime end() const;
};
