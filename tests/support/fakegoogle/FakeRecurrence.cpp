/*
 * Expands recurrence lines into occurrence starts and checks that such lines can be read. expand
 * collects the results of rules and date lists in two maps, one included and one excluded, keyed
 * by a comparable UTC time, and returns the difference in map order. Rules run through libical in
 * plain wall-clock time and are turned into instants afterwards. validate checks the prefixes and
 * then calls expand, so both share the same parsing and the same errors; isBounded looks at the
 * rules alone.
 */
#include "fakegoogle/FakeRecurrence.h"

#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeTime.h"

#include <libical/ical.h>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

FakeGoogleError invalidRule()
{
    return FakeGoogleError(400, u"invalid"_s, u"Invalid recurrence rule."_s);
}

std::optional<icalrecurrencetype> parseRule(const QString &text)
{
    // Without this, libical may abort the process on a malformed rule if its errors are set to be
    // fatal. A failed parse is recognised by the missing frequency instead.
    icalerror_set_errors_are_fatal(0);
    icalerror_clear_errno();
    const icalrecurrencetype rule = icalrecurrencetype_from_string(text.toUtf8().constData());
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return std::nullopt;
    return rule;
}

icaltimetype icalDate(const QDate &date)
{
    icaltimetype time = icaltime_null_time();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    time.is_date = 1;
    return time;
}

icaltimetype icalWallClock(const QDateTime &local)
{
    icaltimetype time = icalDate(local.date());
    time.is_date = 0;
    time.hour = local.time().hour();
    time.minute = local.time().minute();
    time.second = local.time().second();
    return time;
}

// UNTIL in the terms of the series start: a UTC instant becomes the wall
// clock of the start's zone, a day of a timed series its last second.
void alignUntil(icalrecurrencetype &rule, const FakeEventTime &start, const QTimeZone &zone)
{
    if (icaltime_is_null_time(rule.until))
        return;
    const QDate untilDate(rule.until.year, rule.until.month, rule.until.day);
    if (start.isAllDay()) {
        rule.until = icalDate(untilDate);
        return;
    }
    if (rule.until.is_date) {
        // A day counts in full: UNTIL=20240510 becomes 23:59:59 on 10 May, so an occurrence at
        // 09:00 that day is still included. UTC serves just to carry the fields, as icalWallClock
        // drops the zone.
        rule.until = icalWallClock(QDateTime(untilDate, QTime(23, 59, 59), Qt::UTC));
        return;
    }
    if (icaltime_is_utc(rule.until)) {
        const QDateTime utc(untilDate, QTime(rule.until.hour, rule.until.minute, rule.until.second),
                            Qt::UTC);
        // UNTIL=20240510T000000Z for a start in Asia/Tokyo becomes 09:00 on 10 May, comparable
        // with the zoneless times of the iterator. An UNTIL with a time but no zone is left as it
        // is.
        rule.until = icalWallClock(utc.toTimeZone(zone));
    }
}

using Occurrences = std::map<QDateTime, FakeEventTime>;

FakeEventTime occurrenceAt(const icaltimetype &time, const FakeEventTime &start,
                           const QTimeZone &zone)
{
    FakeEventTime occurrence;
    occurrence.timeZone = start.timeZone;
    const QDate date(time.year, time.month, time.day);
    if (start.isAllDay())
        occurrence.date = date;
    else
        occurrence.instant =
            FakeTime::localToUtc(date, QTime(time.hour, time.minute, time.second), zone);
    return occurrence;
}

// All-day occurrences are keyed by midnight UTC of their date, so days and instants can share the
// map type and be compared with `until`.
QDateTime key(const FakeEventTime &time)
{
    return time.date ? QDateTime(*time.date, QTime(0, 0), Qt::UTC) : time.instant;
}

void addRule(Occurrences &into, const QString &text, const FakeEventTime &start,
             const QTimeZone &zone, const QDateTime &until, int limit)
{
    auto rule = parseRule(text);
    if (!rule)
        throw invalidRule();
    alignUntil(*rule, start, zone);
    // The iterator gets a start without a zone, so it repeats the clock time. For a weekly 09:00
    // in Europe/Berlin, occurrenceAt then gives 08:00 UTC in winter and 07:00 UTC in summer.
    const icaltimetype first =
        start.isAllDay() ? icalDate(*start.date) : icalWallClock(start.instant.toTimeZone(zone));
    icalrecur_iterator *iterator = icalrecur_iterator_new(*rule, first);
    if (!iterator)
        throw invalidRule();
    int produced = 0;
    for (icaltimetype next = icalrecur_iterator_next(iterator);
         !icaltime_is_null_time(next) && produced < limit;
         next = icalrecur_iterator_next(iterator), ++produced) {
        const FakeEventTime occurrence = occurrenceAt(next, start, zone);
        // libical yields occurrences in ascending order, so the first one at or past `until` ends
        // the rule. For an endless rule, `until` and `limit` are what stop the loop.
        if (key(occurrence) >= until)
            break;
        into.emplace(key(occurrence), occurrence);
    }
    icalrecur_iterator_free(iterator);
}

// The values of an RDATE or EXDATE line: "EXDATE;TZID=Asia/Tokyo:20240510T090000,20240517T090000",
// "EXDATE:20240510T000000Z", "EXDATE;VALUE=DATE:20240510".
QList<FakeEventTime> dateList(const QString &line, const FakeEventTime &start,
                              const QTimeZone &zone)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        throw invalidRule();
    QTimeZone valueZone = zone;
    // The first part is the property name, so parameters start at the second. TZID replaces the
    // zone used for values without a "Z": 20240510T090000 in Asia/Tokyo is midnight UTC that day.
    for (const QString &parameter : line.left(colon).split(u';').mid(1)) {
        if (parameter.startsWith(u"TZID="_s))
            valueZone = QTimeZone(parameter.mid(5).toLatin1());
    }
    if (!valueZone.isValid())
        throw invalidRule();

    QList<FakeEventTime> values;
    for (const QString &value : line.mid(colon + 1).split(u',')) {
        const icaltimetype time = icaltime_from_string(value.toLatin1().constData());
        icalerror_clear_errno();
        if (icaltime_is_null_time(time))
            throw invalidRule();
        const QDate date(time.year, time.month, time.day);
        FakeEventTime parsed;
        parsed.timeZone = start.timeZone;
        // An all-day series takes just the date of a value, so 20240510T000000Z stands for 10 May.
        if (start.isAllDay()) {
            parsed.date = date;
        } else {
            const QTime clock(time.hour, time.minute, time.second);
            parsed.instant = icaltime_is_utc(time) ? QDateTime(date, clock, Qt::UTC)
                                                   : FakeTime::localToUtc(date, clock, valueZone);
        }
        values.append(parsed);
    }
    return values;
}

} // namespace

namespace FakeRecurrence {

void validate(const QJsonArray &lines, const FakeEventTime &start)
{
    if (!start.isAllDay() && start.timeZone.isEmpty() && !lines.isEmpty())
        throw FakeGoogleError(400, u"required"_s,
                              u"Missing time zone definition for start time."_s);
    for (const QJsonValue &value : lines) {
        const QString line = value.toString();
        const bool known = line.startsWith(u"RRULE:"_s) || line.startsWith(u"EXRULE:"_s) ||
                           line.startsWith(u"RDATE"_s) || line.startsWith(u"EXDATE"_s);
        if (!value.isString() || !known)
            throw invalidRule();
    }
    // Expanding a little proves every line readable.
    expand(start, lines, start.sortInstant(QTimeZone::utc()).addDays(1), QTimeZone::utc(), 2);
}

QList<FakeEventTime> expand(const FakeEventTime &start, const QJsonArray &lines,
                            const QDateTime &until, const QTimeZone &calendarZone, int limit)
{
    const QTimeZone zone = start.zone(calendarZone);
    Occurrences included;
    Occurrences excluded;
    for (const QJsonValue &value : lines) {
        const QString line = value.toString();
        if (line.startsWith(u"RRULE:"_s)) {
            addRule(included, line.mid(6), start, zone, until, limit);
        } else if (line.startsWith(u"EXRULE:"_s)) {
            addRule(excluded, line.mid(7), start, zone, until, limit);
        } else {
            Occurrences &target = line.startsWith(u"RDATE"_s) ? included : excluded;
            for (const FakeEventTime &time : dateList(line, start, zone)) {
                if (key(time) < until)
                    target.emplace(key(time), time);
            }
        }
    }
    QList<FakeEventTime> starts;
    for (const auto &[instant, occurrence] : included) {
        // Exclusion goes by the exact key: an EXDATE at 09:00 does not remove an occurrence at
        // 10:00 that day.
        if (!excluded.count(instant) && starts.size() < limit)
            starts.append(occurrence);
    }
    return starts;
}

bool isBounded(const QJsonArray &lines)
{
    for (const QJsonValue &value : lines) {
        const QString line = value.toString();
        if (!line.startsWith(u"RRULE:"_s))
            continue;
        const auto rule = parseRule(line.mid(6));
        // One endless or unreadable RRULE makes the series unbounded; other lines are skipped, and
        // a series without an RRULE gives true.
        if (!rule || (rule->count <= 0 && icaltime_is_null_time(rule->until)))
            return false;
    }
    return true;
}

} // namespace FakeRecurrence
