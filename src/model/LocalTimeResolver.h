#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <optional>

// Turns a wall-clock date and time in a zone into an instant.
//
// QDateTime on its own either gives an invalid value or silently moves a time
// that a daylight-saving change skips, and cannot choose between the two
// instants of a time that a change repeats. Every place that turns a day and a
// time of day into an instant goes through here instead.
//
// A repeated time (the hour after clocks go back) always resolves to its first
// occurrence, the earlier instant. A skipped time follows the policy.
class LocalTimeResolver
{
public:
    enum class Policy {
        // A skipped time becomes the first instant that exists after the gap
        // (02:30 on a spring-forward night at 02:00 becomes 03:00).
        nextExisting,
        // A skipped time has no instant.
        reject,
    };

    // The instant at `time` on `date` in `zone`, expressed in `zone`.
    // No value when an argument is invalid, or when the time is skipped and the
    // policy is `reject`.
    static std::optional<QDateTime> resolve(QDate date, QTime time, const QTimeZone &zone,
                                            Policy policy);

    // The first instant of `date` in `zone`: 00:00, or the end of a gap that
    // swallows midnight. Invalid only for invalid arguments.
    static QDateTime startOfDay(QDate date, const QTimeZone &zone);

    // The calendar day of `instant` in `zone`.
    static QDate dateIn(const QDateTime &instant, const QTimeZone &zone);
};
