#include "sync/calendar/CalendarTimeZoneChange.h"

#include "model/EventTimeZone.h"
#include "platform/JsonReader.h"
#include "platform/Rfc3339Date.h"
#include "sync/calendar/CalendarTimeZoneChangeError.h"

#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMillis = 978'307'200'000;

double referenceSeconds(const QDateTime &instant)
{
    return double(instant.toMSecsSinceEpoch() - referenceEpochMillis) / 1000.0;
}

QDateTime instantMember(const JsonReader &reader, const QString &key)
{
    const std::optional<double> seconds = reader.optionalNumber(key);
    if (!seconds)
        throw JsonDecodeError(JsonDecodeError::Case::missingMember, key);
    if (!std::isfinite(*seconds) || std::abs(*seconds) > 1e14)
        throw JsonDecodeError(key);
    return QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0) + referenceEpochMillis,
                                          Qt::UTC);
}

// Strictly less than one millisecond apart, read to the microsecond.
bool atRecordedInstant(const std::optional<QString> &dateTime, const QDateTime &recorded)
{
    if (!dateTime)
        return false;
    const std::optional<qint64> micros = parseRFC3339Microseconds(*dateTime);
    return micros && std::llabs(*micros - recorded.toMSecsSinceEpoch() * 1000) < 1000;
}

bool isPlainOwnSingleEvent(const RemoteCalendarEvent &event)
{
    return event.status == RemoteCalendarEvent::confirmedStatus &&
           event.eventType == u"default"_s && event.organizer &&
           event.organizer->isSelf.value_or(false) && !event.locked.value_or(false) &&
           (!event.attendees || event.attendees->isEmpty()) &&
           !event.attendeesOmitted.value_or(false) && !event.recurringEventId &&
           !event.hasRecurrenceLines();
}

} // namespace

bool CalendarTimeZoneChange::isValid() const
{
    return !updated.isEmpty() && end > start && isKnownTimeZoneID(startZone) &&
           isKnownTimeZoneID(endZone);
}

void CalendarTimeZoneChange::validateRemoteEvent(const RemoteCalendarEvent &event) const
{
    const bool current = isValid() && event.id == eventID && isPlainOwnSingleEvent(event) &&
                         !event.start.date && !event.end.date && event.etag &&
                         !event.etag->isEmpty() && atRecordedInstant(event.start.dateTime, start) &&
                         atRecordedInstant(event.end.dateTime, end);
    if (!current)
        throw CalendarTimeZoneChangeError(CalendarTimeZoneChangeError::Case::changed);
}

bool CalendarTimeZoneChange::isAppliedTo(const RemoteCalendarEvent &event) const
{
    return event.start.timeZone == startZone && event.end.timeZone == endZone;
}

QJsonObject CalendarTimeZoneChange::toJson() const
{
    QJsonObject object{{u"eventID"_s, eventID},
                       {u"updated"_s, updated},
                       {u"start"_s, referenceSeconds(start)},
                       {u"end"_s, referenceSeconds(end)},
                       {u"startZone"_s, startZone},
                       {u"endZone"_s, endZone}};
    if (previousStartZone)
        object.insert(u"previousStartZone"_s, *previousStartZone);
    if (previousEndZone)
        object.insert(u"previousEndZone"_s, *previousEndZone);
    return object;
}

QString CalendarTimeZoneChange::toJsonText() const
{
    return ::toJsonText(toJson());
}

CalendarTimeZoneChange CalendarTimeZoneChange::fromJson(const JsonReader &reader)
{
    CalendarTimeZoneChange change;
    change.eventID = reader.string(u"eventID"_s);
    change.updated = reader.string(u"updated"_s);
    change.start = instantMember(reader, u"start"_s);
    change.end = instantMember(reader, u"end"_s);
    change.previousStartZone = reader.optionalString(u"previousStartZone"_s);
    change.previousEndZone = reader.optionalString(u"previousEndZone"_s);
    change.startZone = reader.string(u"startZone"_s);
    change.endZone = reader.string(u"endZone"_s);
    return change;
}

CalendarTimeZoneChange CalendarTimeZoneChange::decode(const QString &text)
{
    return fromJson(JsonReader::parse(text.toUtf8()));
}
