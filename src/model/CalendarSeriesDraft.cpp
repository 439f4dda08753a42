/*
 * Checks the recurrence a user drafted, stores it as JSON text and turns it into the members of a
 * Google Calendar create request. jsonString() and decode() form the storage round trip; decoding
 * checks types and known texts, while ranges are left to validate(). creationBody() calls
 * validate() first, then compares the draft with the event's start and end, and only then writes
 * the members, taking the recurrence line from rrule(). Days are worked out in the draft's own
 * zone throughout, so the zone of the machine or of the passed times does not matter.
 */
#include "model/CalendarSeriesDraft.h"

#include "model/CalendarSeriesCreationError.h"
#include "model/DayKey.h"
#include "model/EventTimeZone.h"
#include "model/LocalTimeResolver.h"
#include "model/Weekday.h"
#include "platform/JsonReader.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString frequencyKey = u"frequency"_s;
const QString intervalKey = u"interval"_s;
const QString countKey = u"count"_s;
const QString timeZoneIDKey = u"timeZoneID"_s;
const QString endingKey = u"ending"_s;
const QString untilDateKeyKey = u"untilDateKey"_s;
const QString weekdaysKey = u"weekdays"_s;

using Frequency = CalendarSeriesDraft::Frequency;
using Ending = CalendarSeriesDraft::Ending;

// Indexed by the enum's value, so the order must match the declaration of Frequency; the same
// holds for endingTexts and Ending. These texts are also what stored drafts contain, so changing
// one makes existing drafts undecodable.
constexpr QStringView frequencyTexts[] = {u"DAILY", u"WEEKLY", u"MONTHLY", u"YEARLY"};
constexpr QStringView endingTexts[] = {u"count", u"until", u"never"};
// RRULE weekday codes, indexed by weekday number - 1 (Sunday first).
constexpr QStringView weekdayCodes[] = {u"SU", u"MO", u"TU", u"WE", u"TH", u"FR", u"SA"};

// The position in the table becomes the enum value: "MONTHLY" is found at index 2, which is
// Frequency::monthly. The match is case-sensitive, so "monthly" gives no value.
template<typename Enum, qsizetype size>
std::optional<Enum> enumFromText(QStringView text, const QStringView (&texts)[size])
{
    const auto found = std::find(std::begin(texts), std::end(texts), text);
    if (found == std::end(texts))
        return std::nullopt;
    return Enum(found - std::begin(texts));
}

template<typename Value> bool isInRange(Value value, Value lowest, Value highest)
{
    return value >= lowest && value <= highest;
}

// The digit check can run over the whole text, prefix included, because "c" and "a" are themselves
// within a to f. Upper-case digits are refused.
bool isCreationID(const QString &identifier)
{
    constexpr qsizetype length = 34; // "ca" and 32 hexadecimal digits
    return identifier.size() == length && identifier.startsWith("ca"_L1) &&
           std::all_of(identifier.cbegin(), identifier.cend(), [](QChar character) {
               return isInRange(character.unicode(), char16_t(u'0'), char16_t(u'9')) ||
                      isInRange(character.unicode(), char16_t(u'a'), char16_t(u'f'));
           });
}

[[noreturn]] void throwInvalid()
{
    throw CalendarSeriesCreationError(CalendarSeriesCreationError::Case::invalid);
}

} // namespace

QString CalendarSeriesDraft::frequencyText(Frequency frequency)
{
    return frequencyTexts[int(frequency)].toString();
}

std::optional<Frequency> CalendarSeriesDraft::frequencyFromText(QStringView text)
{
    return enumFromText<Frequency>(text, frequencyTexts);
}

QString CalendarSeriesDraft::endingText(Ending ending)
{
    return endingTexts[int(ending)].toString();
}

std::optional<Ending> CalendarSeriesDraft::endingFromText(QStringView text)
{
    return enumFromText<Ending>(text, endingTexts);
}

QString CalendarSeriesDraft::jsonString() const
{
    QJsonObject object{{frequencyKey, frequencyText(frequency)},
                       {intervalKey, interval},
                       {countKey, count},
                       {timeZoneIDKey, timeZoneID}};
    // Absent members are left out, not written with a default, so that decode() gives back an
    // equal draft: a missing ending stays missing even though it behaves as count.
    if (ending)
        object.insert(endingKey, endingText(*ending));
    if (untilDateKey)
        object.insert(untilDateKeyKey, *untilDateKey);
    if (weekdays) {
        QJsonArray array;
        for (const qint64 weekday : *weekdays)
            array.append(weekday);
        object.insert(weekdaysKey, array);
    }
    return toJsonText(object);
}

std::optional<CalendarSeriesDraft> CalendarSeriesDraft::decode(const std::optional<QString> &text)
{
    // Only the form is checked here. An interval of 0 or a weekday of 9 decodes and is turned down
    // later by validate(). An unknown frequency or ending throws, so the draft is not read as a
    // different series.
    return decodeStoredObject(text, [](const JsonReader &reader) {
        CalendarSeriesDraft draft;
        const auto frequency = frequencyFromText(reader.string(frequencyKey));
        if (!frequency)
            throw JsonDecodeError(u"unknown series frequency"_s);
        draft.frequency = *frequency;
        draft.interval = reader.integer(intervalKey);
        draft.count = reader.integer(countKey);
        draft.timeZoneID = reader.string(timeZoneIDKey);
        if (const auto endingText = reader.optionalString(endingKey)) {
            draft.ending = endingFromText(*endingText);
            if (!draft.ending)
                throw JsonDecodeError(u"unknown series ending"_s);
        }
        draft.untilDateKey = reader.optionalString(untilDateKeyKey);
        if (const auto array = reader.optionalArray(weekdaysKey)) {
            QList<qint64> weekdays;
            for (const QJsonValue &element : *array)
                weekdays.append(JsonReader::toInteger(element, weekdaysKey));
            draft.weekdays = weekdays;
        }
        return draft;
    });
}

QTimeZone CalendarSeriesDraft::timeZone() const
{
    return resolvedTimeZone(timeZoneID, QTimeZone::utc());
}

std::optional<QDateTime> CalendarSeriesDraft::untilDate() const
{
    const auto day = untilDateKey ? dayOfKey(*untilDateKey) : std::nullopt;
    // The upper bound keeps the following day, which rrule() needs, within a four-digit year:
    // 9998-12-31 is followed by 9999-01-01.
    if (!day || !isInRange(day->year(), 1900, 9998))
        return std::nullopt;
    const QDateTime start = LocalTimeResolver::startOfDay(*day, timeZone());
    if (!start.isValid())
        return std::nullopt;
    return start;
}

bool CalendarSeriesDraft::validate() const
{
    // The zone has to be checked by name, because timeZone() quietly falls back to UTC and would
    // hide an unknown one.
    if (!isInRange<qint64>(interval, 1, 52) || !isKnownTimeZoneID(timeZoneID))
        return false;
    switch (ending.value_or(Ending::count)) {
    case Ending::count:
        if (!isInRange<qint64>(count, 1, 365))
            return false;
        break;
    case Ending::until:
        if (!untilDate())
            return false;
        break;
    case Ending::never:
        break;
    }
    // An absent list and an empty one mean the same and are accepted with any frequency.
    if (!weekdays || weekdays->isEmpty())
        return true;
    if (frequency != Frequency::weekly)
        return false;
    // The set drops repeats, so a size difference reveals them: {2, 2, 6} leaves 2 entries against
    // 3 in the list and is refused.
    const QSet<qint64> distinct(weekdays->cbegin(), weekdays->cend());
    return distinct.size() == weekdays->size() &&
           std::all_of(weekdays->cbegin(), weekdays->cend(),
                       [](qint64 weekday) { return isInRange<qint64>(weekday, 1, 7); });
}

QStringList CalendarSeriesDraft::rrule(bool isAllDay) const
{
    QString line =
        u"RRULE:FREQ="_s + frequencyText(frequency) + u";INTERVAL="_s + QString::number(interval);

    // Nothing is validated here; interval and count are written as they stand, so a line meant for
    // sending needs validate() first, as in creationBody().
    switch (ending.value_or(Ending::count)) {
    case Ending::count:
        line += u";COUNT="_s + QString::number(count);
        break;
    case Ending::until:
        // Going back one second from the start of the following day stays right on days of 23 or
        // 25 hours, where adding a fixed length would not. For the until day 2025-03-31 in
        // Asia/Tokyo, the next day starts at 2025-03-31 15:00:00 UTC, so a timed series gets
        // 20250331T145959Z and an all-day one 20250331.
        if (const auto until = untilDate()) {
            const QTimeZone zone = timeZone();
            const QDate untilDay = LocalTimeResolver::dateIn(*until, zone);
            const QDateTime followingDay = LocalTimeResolver::startOfDay(untilDay.addDays(1), zone);
            if (!followingDay.isValid())
                break;
            // A timed series ends with the last second of the until day, local
            // time, written in UTC with the offset in force at that second.
            line += u";UNTIL="_s +
                    (isAllDay ? untilDay.toString(u"yyyyMMdd")
                              : followingDay.addSecs(-1).toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"));
        }
        break;
    case Ending::never:
        break;
    }

    if (frequency == Frequency::weekly && weekdays && !weekdays->isEmpty()) {
        // A copy is sorted, which makes the line independent of the order in which days were
        // picked: {6, 2} gives "MO,FR". Sunday is 1 and so comes first, even though the week is
        // declared to start on Monday.
        QList<qint64> sorted = *weekdays;
        std::sort(sorted.begin(), sorted.end());
        QStringList codes;
        for (const qint64 weekday : std::as_const(sorted)) {
            // Keeps the index inside weekdayCodes when the draft was not validated; weekday 2
            // reads index 1, "MO".
            if (isInRange<qint64>(weekday, 1, 7))
                codes.append(weekdayCodes[weekday - 1].toString());
        }
        line += u";BYDAY="_s + codes.join(u',') + u";WKST=MO"_s;
    }
    return {line};
}

QJsonObject CalendarSeriesDraft::creationBody(QJsonObject body, const QString &creationID,
                                              const QDateTime &start, const QDateTime &end,
                                              bool isAllDay) const
{
    // This has to come first: the dereference of untilDate() below relies on validate() having
    // proved that an until ending has a usable day.
    if (!validate() || !start.isValid() || !end.isValid() || end <= start)
        throwInvalid();
    if (!isCreationID(creationID))
        throwInvalid();

    const QTimeZone zone = timeZone();
    // The start day is the one in the series' zone, not in the zone `start` carries. An instant of
    // 2025-03-31 20:00 UTC is already 2025-04-01 in Asia/Tokyo.
    const QDate startDay = LocalTimeResolver::dateIn(start, zone);
    // Both sides are the first instant of a day in the same zone, so a series may end on the very
    // day it starts.
    if (ending == Ending::until && LocalTimeResolver::startOfDay(startDay, zone) > *untilDate())
        throwInvalid();
    // The start must be one of the chosen weekdays: a start on a Tuesday (3) with {2, 6} is
    // refused.
    if (frequency == Frequency::weekly && weekdays && !weekdays->isEmpty() &&
        !weekdays->contains(sundayFirstWeekday(startDay)))
        throwInvalid();

    // `body` was passed by value, so the caller's object stays unchanged, also when a later check
    // throws.
    body.insert(u"id"_s, creationID);
    body.insert(u"recurrence"_s, QJsonArray::fromStringList(rrule(isAllDay)));
    body.insert(u"extendedProperties"_s,
                QJsonObject{{u"private"_s, QJsonObject{{creationIDPropertyKey, creationID}}}});

    if (isAllDay) {
        const QString startKey = dayKey(startDay);
        const QString endKey = dayKey(LocalTimeResolver::dateIn(end, zone));
        // Day keys sort as text in date order. An event from 09:00 to 17:00 on one day passes the
        // earlier check on instants but gives two equal keys, and an all-day event needs an
        // exclusive end on a later day.
        if (!(startKey < endKey))
            throwInvalid();
        body.insert(u"start"_s, QJsonObject{{u"date"_s, startKey}, {u"timeZone"_s, timeZoneID}});
        body.insert(u"end"_s, QJsonObject{{u"date"_s, endKey}, {u"timeZone"_s, timeZoneID}});
        return body;
    }
    for (const QString &key : {u"start"_s, u"end"_s}) {
        // A missing member, or one that is not an object, starts empty.
        QJsonObject member = body.value(key).toObject();
        member.insert(u"timeZone"_s, timeZoneID);
        // value() returned a copy, so the changed object has to be put back.
        body.insert(key, member);
    }
    return body;
}
