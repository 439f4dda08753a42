#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <optional>

// The "start", "end" or "originalStartTime" of an event: a day of an all-day
// event, or an instant with the zone it was given in.
struct FakeEventTime
{
    std::optional<QDate> date; // all-day
    QDateTime instant;         // timed, in UTC
    QString timeZone;          // as given; empty when none was

    bool isAllDay() const { return date.has_value(); }
    // The zone the time is written in: its own, else the calendar's.
    QTimeZone zone(const QTimeZone &calendarZone) const;
    // A timed event's instant; an all-day one's midnight in the calendar's zone.
    QDateTime sortInstant(const QTimeZone &calendarZone) const;

    // Reads a time object of a request body as Google does: "date", or
    // "dateTime" with an offset or with a "timeZone" to read it in. `name`
    // ("start", "end") names it in the 400 answers.
    static FakeEventTime read(const QJsonObject &object, const QString &name);
    // Google's form: "dateTime" with the offset of its zone, "timeZone" when one was given.
    QJsonObject toJson(const QTimeZone &calendarZone) const;
};
