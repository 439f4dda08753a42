/*
 * Converts between the JSON time objects of an event and `FakeEventTime`. `read` settles on either
 * a day or a UTC instant and throws when the object gives neither or both; `toJson` writes that
 * value back. The zone name is kept beside the instant because UTC alone could not restore the
 * local form.
 */
#include "fakegoogle/FakeEventTime.h"

#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeTime.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// A date-time without an offset, to be read in the given time zone.
std::optional<QDateTime> parseWallClock(const QString &text, const QTimeZone &zone)
{
    // Anchored at both ends, so text with an offset does not match. A fraction is accepted but
    // dropped: "09:00:00.250" reads as 09:00:00.
    static const QRegularExpression pattern(
        uR"(^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2}:\d{2})(?:\.\d+)?$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto date = FakeTime::parseDate(match.captured(1));
    const QTime time = QTime::fromString(match.captured(2), u"HH:mm:ss"_s);
    // The pattern checks digits, not ranges: "25:00:00" matches it but gives an invalid `QTime`.
    if (!date || !time.isValid())
        return std::nullopt;
    return FakeTime::localToUtc(*date, time, zone);
}

} // namespace

QTimeZone FakeEventTime::zone(const QTimeZone &calendarZone) const
{
    return timeZone.isEmpty() ? calendarZone : QTimeZone(timeZone.toLatin1());
}

QDateTime FakeEventTime::sortInstant(const QTimeZone &calendarZone) const
{
    // Lets all-day and timed events be ordered together. In a calendar at UTC+2, 1 May sorts at
    // 22:00 UTC on 30 April.
    return date ? FakeTime::localToUtc(*date, QTime(0, 0), calendarZone) : instant;
}

FakeEventTime FakeEventTime::read(const QJsonObject &object, const QString &name)
{
    FakeEventTime time;
    const QJsonValue zone = object.value(u"timeZone"_s);
    if (zone.isString()) {
        time.timeZone = zone.toString();
        if (!QTimeZone(time.timeZone.toLatin1()).isValid())
            throw FakeGoogleError::badRequest(
                u"Invalid time zone definition for %1 time."_s.arg(name));
    }
    const QJsonValue date = object.value(u"date"_s);
    const QJsonValue dateTime = object.value(u"dateTime"_s);
    if (date.isString() && !dateTime.isString()) {
        time.date = FakeTime::parseDate(date.toString());
        if (!time.date)
            throw FakeGoogleError::badRequest(u"Invalid %1 time."_s.arg(name));
        // `instant` stays invalid for an all-day time, so callers have to test `isAllDay` before
        // using it.
        return time;
    }
    if (!dateTime.isString() || date.isString())
        throw FakeGoogleError(400, u"required"_s, u"Missing %1 time."_s.arg(name));

    // An offset in the text decides the instant and `timeZone` then only affects output:
    // 10:00+02:00 with Asia/Tokyo is 08:00 UTC, written back as 17:00+09:00. Without an offset the
    // zone is required to read the wall clock.
    if (const auto instant = FakeTime::parseRfc3339(dateTime.toString())) {
        time.instant = *instant;
    } else if (time.timeZone.isEmpty()) {
        throw FakeGoogleError(400, u"required"_s,
                              u"Missing time zone definition for %1 time."_s.arg(name));
    } else if (const auto wall =
                   parseWallClock(dateTime.toString(), QTimeZone(time.timeZone.toLatin1()))) {
        time.instant = *wall;
    } else {
        throw FakeGoogleError::badRequest(u"Invalid %1 time."_s.arg(name));
    }
    return time;
}

QJsonObject FakeEventTime::toJson(const QTimeZone &calendarZone) const
{
    // An all-day time is written without its zone, even if `read` kept one.
    if (date)
        return QJsonObject{{u"date"_s, date->toString(Qt::ISODate)}};
    QJsonObject json{{u"dateTime"_s, FakeTime::formatInZone(instant, zone(calendarZone))}};
    if (!timeZone.isEmpty())
        json.insert(u"timeZone"_s, timeZone);
    return json;
}
