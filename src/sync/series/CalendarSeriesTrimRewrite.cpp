/*
 * Turns a one-rule series and a selected occurrence into a plan whose rule ends just before that
 * occurrence. Guards run first: the master, its match with the preview, then the occurrence. The
 * rule is next split and checked, both start times are read as UTC milliseconds, and the old end
 * of the rule gives way to a new UNTIL. Nothing is sent or stored here; a failed check leaves by
 * exception, so a returned plan has passed them all.
 */
#include "sync/series/CalendarSeriesTrimRewrite.h"

#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "sync/series/SeriesChecks.h"
#include "sync/series/SeriesRecurrence.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString rulePrefix = u"RRULE:"_s;
const QSet<QString> ruleKeys{u"FREQ"_s,       u"INTERVAL"_s, u"COUNT"_s,    u"UNTIL"_s, u"BYDAY"_s,
                             u"BYMONTHDAY"_s, u"BYMONTH"_s,  u"BYSETPOS"_s, u"WKST"_s};
const QSet<QString> frequencies{u"DAILY"_s, u"WEEKLY"_s, u"MONTHLY"_s, u"YEARLY"_s};
constexpr qint64 dayMillis = 86'400'000;

[[noreturn]] void unsupported()
{
    throw CalendarSeriesTrimError(CalendarSeriesTrimError::Case::unsupported);
}

void require(bool condition)
{
    if (!condition)
        unsupported();
}

// Beyond refusing guests and locks, this guarantees that the entity tag and original start are
// present. seriesDates and the plan dereference both without another check, so it must run before
// them.
bool isUsableOccurrence(const RemoteCalendarEvent &selected, const RemoteCalendarEvent &master)
{
    return selected.status == u"confirmed"_s && selected.recurringEventId == master.id &&
           !selected.locked.value_or(false) &&
           (!selected.attendees || selected.attendees->isEmpty()) &&
           !selected.attendeesOmitted.value_or(false) && selected.etag &&
           !selected.etag->isEmpty() && selected.originalStartTime;
}

// The rule's segments, checked against the tables; values by key.
QStringList checkedSegments(const QString &line, QMap<QString, QString> *values)
{
    // Empty segments are kept so that they fail the key=value test below: "FREQ=DAILY;" yields a
    // second, empty segment and is refused rather than silently tidied.
    const QStringList segments =
        SeriesRecurrence::splitKeepingEmpty(line.mid(rulePrefix.size()), u';');
    for (const QString &segment : segments) {
        const QStringList keyValue = SeriesRecurrence::splitKeepingEmpty(segment, u'=');
        // Keys are matched case-sensitively, and a repeated key is refused, since the map could
        // hold only one of its values.
        require(keyValue.size() == 2 && !keyValue[1].isEmpty() && ruleKeys.contains(keyValue[0]) &&
                !values->contains(keyValue[0]));
        values->insert(keyValue[0], keyValue[1]);
    }
    // A missing FREQ reads as an empty text, which is not in the table, so it is refused too.
    require(frequencies.contains(values->value(u"FREQ"_s)));
    require(!(values->contains(u"COUNT"_s) && values->contains(u"UNTIL"_s)));
    return segments;
}

struct SeriesDates
{
    // Both instants are milliseconds since the epoch; an all-day date counts as its midnight in
    // UTC.
    qint64 cutoff = 0;
    qint64 firstStart = 0;
    std::optional<QString> allDayKey;
};

qint64 readOrRefuse(const std::optional<qint64> &instant)
{
    require(instant.has_value());
    return *instant;
}

SeriesDates seriesDates(const RemoteCalendarEvent &master, const RemoteCalendarEvent &selected)
{
    // The original start marks the occurrence's place in the rule, even if the occurrence itself
    // was moved to another time.
    const RemoteEventTime &original = *selected.originalStartTime;
    if (original.date) {
        // Master and occurrence must both be all-day or both be timed; a mix would compare a
        // date's midnight with a real instant.
        require(master.start.date && !original.dateTime && !master.start.dateTime);
        return {readOrRefuse(SeriesRecurrence::parseAllDayDateKey(*original.date)),
                readOrRefuse(SeriesRecurrence::parseAllDayDateKey(*master.start.date)),
                original.date};
    }
    require(!master.start.date && original.dateTime && master.start.dateTime);
    return {readOrRefuse(SeriesRecurrence::parseSeriesDateTime(*original.dateTime)),
            readOrRefuse(SeriesRecurrence::parseSeriesDateTime(*master.start.dateTime)),
            std::nullopt};
}

// The last moment the trimmed series may still start, as an UNTIL value in UTC.
QString untilText(const SeriesDates &dates)
{
    const bool allDay = dates.allDayKey.has_value();
    // UNTIL is inclusive, so it must fall before the cutoff: a day earlier for dates, a second
    // earlier for times. An all-day cutoff of 2025-03-10 gives 20250309; a timed one of
    // 2025-03-10T09:00:00+09:00 gives 20250309T235959Z.
    const qint64 end = dates.cutoff - (allDay ? dayMillis : 1000);
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(end, QTimeZone::utc());
    return instant.toString(allDay ? u"yyyyMMdd"_s : u"yyyyMMdd'T'HHmmss'Z'"_s);
}

} // namespace

CalendarSeriesTrimPlan CalendarSeriesTrimRewrite::truncatedRecurrence(
    const CalendarSeriesDeletePreview &preview, const RemoteCalendarEvent &master,
    const RemoteCalendarEvent &selected, const QString &operationID)
{
    SeriesChecks::validateSeriesMaster(master, preview.seriesID);
    // The preview must describe this very version of the master, or the plan would rest on a state
    // the user did not see.
    require(master.etag == preview.etag);
    require(preview.exceptionTags.isEmpty());
    require(selected.id == preview.selectedID && selected.id != master.id);
    require(isUsableOccurrence(selected, master));
    const QStringList originalRecurrence = master.recurrence.value_or(QStringList());
    require(originalRecurrence.size() == 1 && originalRecurrence.first().startsWith(rulePrefix));

    QMap<QString, QString> values;
    const QStringList segments = checkedSegments(originalRecurrence.first(), &values);
    const SeriesDates dates = seriesDates(master, selected);
    const QString until = untilText(dates);
    // Ending the rule before its first start would leave no occurrence. Equality counts as the
    // first one, and an unsupported rule has already been reported by now.
    if (dates.cutoff <= dates.firstStart)
        throw CalendarSeriesTrimError(CalendarSeriesTrimError::Case::firstOccurrence);

    // The other segments keep their order and text. With the timed cutoff above,
    // FREQ=WEEKLY;COUNT=10;BYDAY=MO becomes FREQ=WEEKLY;BYDAY=MO;UNTIL=20250309T235959Z.
    QStringList kept;
    for (const QString &segment : segments) {
        if (!segment.startsWith(u"COUNT="_s) && !segment.startsWith(u"UNTIL="_s))
            kept.append(segment);
    }
    kept.append(u"UNTIL="_s + until);

    CalendarSeriesTrimPlan plan;
    plan.preview = preview;
    plan.operationID = operationID;
    plan.selectedETag = *selected.etag;
    plan.cutoff = dates.cutoff;
    plan.allDayKey = dates.allDayKey;
    plan.originalRecurrence = originalRecurrence;
    plan.recurrence = {rulePrefix + kept.join(u';')};
    if (master.extendedProperties && master.extendedProperties->privateValues)
        plan.privateValues = *master.extendedProperties->privateValues;
    return plan;
}
