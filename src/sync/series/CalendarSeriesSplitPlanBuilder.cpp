/*
 * Builds the plan of a split before anything is written: the future series' id, its recurrence and
 * its complete JSON body. The checks come first, in the order identity, safety, times, and a
 * failed one throws, so a half-built plan never leaves `build`. The body then takes the allowed
 * fields of the master, the user's edited texts, the marks of this split and the times of the
 * selected occurrence. The recurrence is the source's rule, with a COUNT lowered by the
 * occurrences that stay behind. The caller passes in the UUID, the one varying ingredient, so a
 * rebuild can repeat the same result.
 */
#include "sync/series/CalendarSeriesSplitPlanBuilder.h"

#include "platform/JsonReader.h"
#include "platform/StrictNumber.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "sync/series/EventObjectJson.h"
#include "sync/series/SeriesRecurrence.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

using Error = CalendarSeriesSplitError;

constexpr qint64 maximumPrecedingCount = 50'000;

// Every key a master may have. A new entry here must also be copied, rebuilt or checked below, or
// the future series loses that field without notice.
const QSet<QString> knownMasterKeys{u"id"_s,
                                    u"etag"_s,
                                    u"kind"_s,
                                    u"status"_s,
                                    u"htmlLink"_s,
                                    u"created"_s,
                                    u"updated"_s,
                                    u"summary"_s,
                                    u"description"_s,
                                    u"location"_s,
                                    u"colorId"_s,
                                    u"creator"_s,
                                    u"organizer"_s,
                                    u"start"_s,
                                    u"end"_s,
                                    u"endTimeUnspecified"_s,
                                    u"recurrence"_s,
                                    u"transparency"_s,
                                    u"visibility"_s,
                                    u"iCalUID"_s,
                                    u"sequence"_s,
                                    u"attendees"_s,
                                    u"attendeesOmitted"_s,
                                    u"extendedProperties"_s,
                                    u"reminders"_s,
                                    u"source"_s,
                                    u"eventType"_s,
                                    u"locked"_s,
                                    u"guestsCanInviteOthers"_s,
                                    u"guestsCanModify"_s,
                                    u"guestsCanSeeOtherGuests"_s,
                                    u"anyoneCanAddSelf"_s,
                                    u"privateCopy"_s};
// The fields taken over unchanged. Identity, times, recurrence and extended properties are left
// out because `build` sets them anew, and guests because a series with guests is refused.
const QStringList copiedKeys{u"summary"_s,
                             u"description"_s,
                             u"location"_s,
                             u"colorId"_s,
                             u"transparency"_s,
                             u"visibility"_s,
                             u"reminders"_s,
                             u"source"_s,
                             u"guestsCanInviteOthers"_s,
                             u"guestsCanModify"_s,
                             u"guestsCanSeeOtherGuests"_s,
                             u"anyoneCanAddSelf"_s};
const QSet<QString> timeKeys{u"date"_s, u"dateTime"_s, u"timeZone"_s};

void require(bool condition, Error::Case errorCase)
{
    if (!condition)
        throw Error(errorCase);
}

bool hasGuests(const QJsonObject &object)
{
    const QJsonValue attendees = object.value(u"attendees"_s);
    return attendees.isArray() && !attendees.toArray().isEmpty();
}

void checkIdentity(const CalendarSeriesTrimPlan &trim, const QJsonObject &master,
                   const QJsonObject &selected, qint64 precedingCount)
{
    const auto changed = Error::Case::changed;
    // At least one earlier occurrence must remain, or the source would be left with none. A count
    // of 0 or 50001 therefore fails.
    require(precedingCount >= 1 && precedingCount <= maximumPrecedingCount, changed);
    // The etag ties the raw master to the exact version the trim was planned from; any later edit
    // on Google changes it.
    require(!master.isEmpty() && EventObjectJson::text(master, u"id"_s) == trim.preview.seriesID &&
                EventObjectJson::text(master, u"etag"_s) == trim.preview.etag,
            changed);
    // The occurrence must be the selected one, in the planned version, and still belong to this
    // series.
    require(EventObjectJson::text(selected, u"id"_s) == trim.preview.selectedID &&
                EventObjectJson::text(selected, u"etag"_s) == trim.selectedETag &&
                EventObjectJson::text(selected, u"recurringEventId"_s) == trim.preview.seriesID,
            changed);
    const std::optional<QStringList> recurrence =
        EventObjectJson::textList(master.value(u"recurrence"_s));
    require(recurrence.has_value(), changed);
    // Both lists go through the same normalization, so only differences that survive it count as a
    // change. A list that cannot be normalized counts as changed too.
    const auto actual = SeriesRecurrence::normalizedRecurrence(*recurrence);
    const auto planned = SeriesRecurrence::normalizedRecurrence(trim.originalRecurrence);
    require(actual && planned && *actual == *planned, changed);
}

void checkSafety(const CalendarSeriesTrimPlan &trim, const QJsonObject &master,
                 const QJsonObject &selected)
{
    const auto unsupported = Error::Case::unsupported;
    // An unknown key stops the split, because the copy would drop it silently. A master with
    // "conferenceData", for example, is refused.
    for (auto it = master.begin(); it != master.end(); ++it)
        require(knownMasterKeys.contains(it.key()), unsupported);
    // A missing status or event type fails as well, since an absent text never equals the expected
    // one.
    require(EventObjectJson::text(master, u"status"_s) == u"confirmed"_s &&
                EventObjectJson::text(master, u"eventType"_s) == u"default"_s,
            unsupported);
    // Only a series organized by this calendar itself is split; a copy of someone else's series
    // would get a new organizer.
    const QJsonValue organizer = master.value(u"organizer"_s);
    require(organizer.isObject() && EventObjectJson::isTrue(organizer.toObject(), u"self"_s),
            unsupported);
    // For these flags only an explicit true refuses; an absent one passes.
    for (const QString &flag :
         {u"locked"_s, u"privateCopy"_s, u"endTimeUnspecified"_s, u"attendeesOmitted"_s})
        require(!EventObjectJson::isTrue(master, flag), unsupported);
    require(!hasGuests(master), unsupported);
    require(EventObjectJson::text(selected, u"status"_s) == u"confirmed"_s &&
                !EventObjectJson::isTrue(selected, u"locked"_s) &&
                !EventObjectJson::isTrue(selected, u"attendeesOmitted"_s) && !hasGuests(selected),
            unsupported);
    require(trim.preview.exceptionTags.isEmpty() && !selected.isEmpty(), unsupported);
}

// The start or end of the occurrence as an object. A key outside the three known ones is refused,
// since the future series takes these objects over whole.
QJsonObject timeObject(const QJsonObject &selected, const QString &key)
{
    const QJsonValue value = selected.value(key);
    require(value.isObject(), Error::Case::unsupported);
    const QJsonObject time = value.toObject();
    for (auto it = time.begin(); it != time.end(); ++it)
        require(timeKeys.contains(it.key()), Error::Case::unsupported);
    return time;
}

// Checks the occurrence's times against the plan; gives the future's start and end.
std::pair<QJsonObject, QJsonObject> futureTimes(const CalendarSeriesTrimPlan &trim,
                                                const QJsonObject &master,
                                                const QJsonObject &selected)
{
    const auto unsupported = Error::Case::unsupported;
    QJsonObject start = timeObject(selected, u"start"_s);
    QJsonObject end = timeObject(selected, u"end"_s);
    // The plan decides whether the series is all-day, and the occurrence must agree: a mix of date
    // and dateTime is refused.
    if (trim.allDayKey) {
        require(!start.contains(u"dateTime"_s) && !end.contains(u"dateTime"_s), unsupported);
        require(EventObjectJson::text(start, u"date"_s) == trim.allDayKey, unsupported);
        const std::optional<QString> endDay = EventObjectJson::text(end, u"date"_s);
        const auto endInstant =
            endDay ? SeriesRecurrence::parseAllDayDateKey(*endDay) : std::optional<qint64>();
        // Google's end date is exclusive: a one-day event on the 10th ends on the 11th. An end
        // equal to the start day is therefore refused.
        require(endInstant && *endInstant > trim.cutoff, unsupported);
        return {start, end};
    }
    require(!start.contains(u"date"_s) && !end.contains(u"date"_s), unsupported);
    const std::optional<QString> startText = EventObjectJson::text(start, u"dateTime"_s);
    const std::optional<QString> endText = EventObjectJson::text(end, u"dateTime"_s);
    const auto startInstant =
        startText ? SeriesRecurrence::parseSeriesDateTime(*startText) : std::optional<qint64>();
    const auto endInstant =
        endText ? SeriesRecurrence::parseSeriesDateTime(*endText) : std::optional<qint64>();
    // Instants are compared, not texts, so the same moment written with another UTC offset still
    // matches. A start that cannot be parsed is an empty optional and fails the comparison.
    require(startInstant == trim.cutoff && endInstant && *endInstant > trim.cutoff, unsupported);
    const QJsonValue masterStart = master.value(u"start"_s);
    // The zone comes from the master, because that is where the rule is expanded. With it, a
    // weekly 09:00 event stays at 09:00 local time across a daylight saving change.
    const std::optional<QString> zone =
        masterStart.isObject() ? EventObjectJson::text(masterStart.toObject(), u"timeZone"_s)
                               : std::nullopt;
    require(zone && QTimeZone::isTimeZoneIdAvailable(zone->toUtf8()), unsupported);
    // Replaces any zone the occurrence brought along, so start and end share the series' zone.
    start.insert(u"timeZone"_s, *zone);
    end.insert(u"timeZone"_s, *zone);
    return {start, end};
}

// A "COUNT=" value: base-10 digits after an optional sign.
std::optional<qint64> countValue(const QString &value)
{
    QStringView digits(value);
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    const std::optional<qint64> count = parseAsciiDigits(digits);
    if (!count)
        return std::nullopt;
    // A negative count is still returned; `futureRecurrence` refuses it, as it can't exceed a
    // preceding count of at least 1.
    return negative ? -*count : *count;
}

// The source's rule for the future series. A rule without COUNT, whether endless or with UNTIL,
// keeps its parts as they are, because its end doesn't depend on where the series starts.
QStringList futureRecurrence(const CalendarSeriesTrimPlan &trim, qint64 precedingCount)
{
    // Reads the first entry only and drops the six characters of "RRULE:"; the prefix is put back
    // on return.
    const QString rule = trim.originalRecurrence.value(0).mid(6);
    QStringList segments = rule.split(u';', Qt::SkipEmptyParts);
    for (QString &segment : segments) {
        if (!segment.startsWith(u"COUNT="_s))
            continue;
        const std::optional<qint64> count = countValue(segment.mid(6));
        // The selected occurrence itself must be left over. COUNT=10 with 3 earlier occurrences
        // becomes COUNT=7, while COUNT=3 with 3 earlier ones is refused.
        require(count && *count > precedingCount, Error::Case::unsupported);
        segment = u"COUNT="_s + QString::number(*count - precedingCount);
        break;
    }
    return {u"RRULE:"_s + segments.join(u';')};
}

// Gives back an object whose values are all strings, and refuses anything else.
QJsonObject textObject(const QJsonValue &value)
{
    require(value.isObject(), Error::Case::unsupported);
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        require(it.value().isString(), Error::Case::unsupported);
    return object;
}

QJsonObject futureExtendedProperties(const QJsonObject &master, const QString &operationID,
                                     const QString &futureID)
{
    const auto unsupported = Error::Case::unsupported;
    QJsonObject properties;
    if (master.contains(u"extendedProperties"_s)) {
        require(master.value(u"extendedProperties"_s).isObject(), unsupported);
        properties = master.value(u"extendedProperties"_s).toObject();
    }
    for (auto it = properties.begin(); it != properties.end(); ++it)
        require(it.key() == u"private"_s || it.key() == u"shared"_s, unsupported);
    QJsonObject privateValues;
    if (properties.contains(u"private"_s))
        privateValues = textObject(properties.value(u"private"_s));
    // Shared properties must be empty: an empty object is carried over, one with entries stops the
    // split.
    if (properties.contains(u"shared"_s))
        require(textObject(properties.value(u"shared"_s)).isEmpty(), unsupported);
    // Marks the future series with this split's operation. If the source came from an earlier
    // split, the insert replaces the mark it carried.
    privateValues.insert(u"dorvikSeriesSplitOperation"_s, operationID);
    // The copy must not keep the source's value, so it gets the new id. A source without this key
    // doesn't gain one.
    if (privateValues.contains(u"dorvikSeriesCreateID"_s))
        privateValues.insert(u"dorvikSeriesCreateID"_s, futureID);
    properties.insert(u"private"_s, privateValues);
    return properties;
}

} // namespace

CalendarSeriesSplitPlan CalendarSeriesSplitPlanBuilder::build(
    const CalendarSeriesTrimPlan &sourceTrim, const QJsonObject &master,
    const QJsonObject &selected, qint64 precedingCount, const std::optional<QString> &title,
    const std::optional<QString> &notes, const std::optional<QString> &location, const QUuid &uuid)
{
    // Identity goes before safety, so a series edited in the meantime is reported as `changed` and
    // not as `unsupported`.
    checkIdentity(sourceTrim, master, selected, precedingCount);
    checkSafety(sourceTrim, master, selected);
    const auto [start, end] = futureTimes(sourceTrim, master, selected);

    CalendarSeriesSplitPlan plan;
    plan.sourceTrim = sourceTrim;
    plan.operationID = uuid.toString(QUuid::WithoutBraces).toLower();
    // Google event ids allow digits and the lower case letters a to v, so the hyphens go: "ca"
    // plus 32 hex digits gives 34 characters. Choosing the id here means the future series can be
    // looked up even when the reply to its creation is lost.
    plan.futureID = u"ca"_s + QString(plan.operationID).remove(u'-');
    plan.precedingCount = precedingCount;
    plan.futureRecurrence = futureRecurrence(sourceTrim, precedingCount);

    QJsonObject future;
    for (const QString &key : copiedKeys) {
        if (master.contains(key))
            future.insert(key, master.value(key));
    }
    // A blank title is refused, but an accepted one is stored as typed, with its outer spaces.
    if (title) {
        require(!title->trimmed().isEmpty(), Error::Case::unsupported);
        future.insert(u"summary"_s, *title);
    }
    // An empty text clears the master's notes; only an absent value keeps them. The location below
    // works the same way.
    if (notes)
        future.insert(u"description"_s, *notes);
    if (location)
        future.insert(u"location"_s, *location);
    future.insert(u"extendedProperties"_s,
                  futureExtendedProperties(master, plan.operationID, plan.futureID));
    future.insert(u"id"_s, plan.futureID);
    future.insert(u"start"_s, start);
    future.insert(u"end"_s, end);
    future.insert(u"recurrence"_s, QJsonArray::fromStringList(plan.futureRecurrence));
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not affect the
    // text.
    plan.futureEventJSON = toJsonText(future);
    return plan;
}
