/*
 * Checks and reshapes event bodies as plain JSON values, keeping no state between calls.
 * `writable` strips what a client may not set, `merge` lays a patch over a stored resource, and
 * `normalize` validates a whole resource and returns the form to store. `merge` checks nothing
 * itself, so its result has to go through `normalize` before it is kept. The checks throw at the
 * first violation, and the arguments are never modified, so a refused body leaves the caller's
 * data as it was.
 */
#include "fakegoogle/FakeEventRules.h"

#include "fakegoogle/FakeBody.h"
#include "fakegoogle/FakeEventTime.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeRecurrence.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// `id` and `iCalUID` are not in this list, so they survive `writable` and reach the later checks.
const QStringList outputOnly{
    u"kind"_s,
    u"etag"_s,
    u"htmlLink"_s,
    u"created"_s,
    u"updated"_s,
    u"creator"_s,
    u"organizer"_s,
    u"recurringEventId"_s,
    u"originalStartTime"_s,
    u"hangoutLink"_s,
    u"sequence"_s,
    u"privateCopy"_s,
    u"locked"_s,
    u"endTimeUnspecified"_s,
};

FakeGoogleError invalidValue(const QString &field, const QString &value)
{
    return FakeGoogleError(400, u"invalid"_s, u"Invalid value for %1: %2"_s.arg(field, value));
}

void checkOneOf(const QJsonObject &resource, const QString &field, const QStringList &allowed)
{
    const auto value = FakeBody::text(resource, field);
    // An absent member passes; the allowed values only matter once there is a text to compare.
    if (value && !allowed.contains(*value))
        throw invalidValue(field, *value);
}

void checkReminders(const QJsonObject &resource)
{
    const auto reminders = FakeBody::object(resource, u"reminders"_s);
    if (!reminders)
        return;
    // A missing `useDefault` counts as false, so a body with overrides alone is accepted.
    const bool useDefault = FakeBody::boolean(*reminders, u"useDefault"_s).value_or(false);
    const QJsonArray overrides = reminders->value(u"overrides"_s).toArray();
    // Only a non-empty list conflicts: `useDefault` true with an empty `overrides` array passes.
    if (useDefault && !overrides.isEmpty())
        throw FakeGoogleError(
            400, u"cannotUseDefaultRemindersAndSpecifyOverride"_s,
            u"Cannot specify both default reminders and overrides at the same time."_s);
    // Five overrides pass, a sixth is refused.
    if (overrides.size() > 5)
        throw FakeGoogleError(400, u"tooManyReminders"_s, u"Too many reminders."_s);
    for (const QJsonValue &entry : overrides) {
        const QJsonObject reminder = entry.toObject();
        const QString method = reminder.value(u"method"_s).toString();
        const QJsonValue minutes = reminder.value(u"minutes"_s);
        if (method != "popup"_L1 && method != "email"_L1)
            throw invalidValue(u"reminders.overrides.method"_s, method);
        // `toInt` gives 0 for a number that is not whole, so 10.5 differs from its integer form
        // and is refused. The string "10" already fails `isDouble` and is reported as 0. Both
        // bounds are allowed: 0 and 40320 pass, -1 and 40321 do not.
        if (!minutes.isDouble() || minutes.toDouble() != minutes.toInt() || minutes.toInt() < 0 ||
            minutes.toInt() > 40320)
            throw invalidValue(u"reminders.overrides.minutes"_s,
                               QString::number(minutes.toDouble()));
    }
}

void checkExtendedProperties(const QJsonObject &resource)
{
    const auto properties = FakeBody::object(resource, u"extendedProperties"_s);
    if (!properties)
        return;
    // Only these two scopes are looked at; a missing one is treated as an empty map.
    for (const QString &scope : {u"private"_s, u"shared"_s}) {
        const QJsonObject map = FakeBody::object(*properties, scope).value_or(QJsonObject());
        for (auto it = map.begin(); it != map.end(); ++it) {
            // Values must be strings, so a number such as 1 is refused. The error names the
            // offending key, not its value.
            if (!it.value().isString())
                throw invalidValue(u"extendedProperties."_s + scope, it.key());
        }
    }
}

} // namespace

namespace FakeEventRules {

// Holds the names of `outputOnly` as well: they are known names whose values `writable` then
// drops. A new output-only member therefore belongs in both lists.
const QStringList knownFields{
    u"kind"_s,
    u"etag"_s,
    u"id"_s,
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
    u"recurringEventId"_s,
    u"originalStartTime"_s,
    u"transparency"_s,
    u"visibility"_s,
    u"iCalUID"_s,
    u"sequence"_s,
    u"attendees"_s,
    u"attendeesOmitted"_s,
    u"extendedProperties"_s,
    u"hangoutLink"_s,
    u"conferenceData"_s,
    u"gadget"_s,
    u"anyoneCanAddSelf"_s,
    u"guestsCanInviteOthers"_s,
    u"guestsCanModify"_s,
    u"guestsCanSeeOtherGuests"_s,
    u"privateCopy"_s,
    u"locked"_s,
    u"reminders"_s,
    u"source"_s,
    u"workingLocationProperties"_s,
    u"outOfOfficeProperties"_s,
    u"focusTimeProperties"_s,
    u"attachments"_s,
    u"birthdayProperties"_s,
    u"eventType"_s,
};

QJsonObject writable(const QJsonObject &body)
{
    QJsonObject kept = body;
    for (const QString &field : outputOnly)
        kept.remove(field);
    return kept;
}

// Recurses only where both sides hold an object. Target {"a": {"x": 1, "y": 2}} with patch {"a":
// {"x": null, "z": 3}} gives {"a": {"y": 2, "z": 3}}. Turning a timed start into an all-day one
// needs "dateTime": null beside the new "date"; otherwise both members remain and
// `FakeEventTime::read` refuses the pair.
QJsonObject merge(const QJsonObject &target, const QJsonObject &patch)
{
    QJsonObject merged = target;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            merged.remove(it.key());
        else if (it.value().isObject() && merged.value(it.key()).isObject())
            merged.insert(it.key(),
                          merge(merged.value(it.key()).toObject(), it.value().toObject()));
        else
            merged.insert(it.key(), it.value());
    }
    return merged;
}

QJsonObject normalize(const QJsonObject &resource, const QTimeZone &calendarZone, bool isOccurrence)
{
    // The returned texts are dropped; the calls are made only for what `FakeBody::text` refuses.
    for (const QString &text : {u"summary"_s, u"description"_s, u"location"_s, u"iCalUID"_s})
        FakeBody::text(resource, text);
    checkOneOf(resource, u"status"_s, {u"confirmed"_s, u"tentative"_s, u"cancelled"_s});
    checkOneOf(resource, u"visibility"_s,
               {u"default"_s, u"public"_s, u"private"_s, u"confidential"_s});
    checkOneOf(resource, u"transparency"_s, {u"opaque"_s, u"transparent"_s});
    checkOneOf(
        resource, u"colorId"_s,
        {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s});
    checkReminders(resource);
    checkExtendedProperties(resource);

    if (!resource.contains(u"start"_s))
        throw FakeGoogleError(400, u"required"_s, u"Missing start time."_s);
    if (!resource.contains(u"end"_s))
        throw FakeGoogleError(400, u"required"_s, u"Missing end time."_s);
    // If `start` yields no object, the empty one makes `read` throw its "Missing start time."
    // error, so no separate check is needed here. `end` works the same way.
    const FakeEventTime start = FakeEventTime::read(
        FakeBody::object(resource, u"start"_s).value_or(QJsonObject()), u"start"_s);
    const FakeEventTime end =
        FakeEventTime::read(FakeBody::object(resource, u"end"_s).value_or(QJsonObject()), u"end"_s);
    // Must come before the range check, which dereferences both dates on the strength of `start`
    // alone.
    if (start.isAllDay() != end.isAllDay())
        throw FakeGoogleError::badRequest(u"Invalid end time."_s);
    // The end is exclusive. A one-day event on 1 May ends on 2 May; an all-day event ending on its
    // start day, or a timed one ending at its start instant, counts as empty.
    const bool empty = start.isAllDay() ? *end.date <= *start.date : end.instant <= start.instant;
    if (empty)
        throw FakeGoogleError(400, u"timeRangeEmpty"_s, u"The specified time range is empty."_s);

    const QJsonValue recurrence = resource.value(u"recurrence"_s);
    // Absent and null both pass, and `toArray` turns either into an empty array for the checks
    // below.
    if (!recurrence.isUndefined() && !recurrence.isNull() && !recurrence.isArray())
        throw invalidValue(u"recurrence"_s, recurrence.toString());
    // An empty array is tolerated on an occurrence, since it sets no rule.
    if (isOccurrence && !recurrence.toArray().isEmpty())
        throw FakeGoogleError::badRequest(
            u"An occurrence of a recurring event cannot have its own recurrence."_s);
    FakeRecurrence::validate(recurrence.toArray(), start);

    QJsonObject normalized = resource;
    // Rewriting both times from the parsed values leaves one stored form, whatever form the client
    // sent, and drops any member of the time object that `toJson` does not write.
    normalized.insert(u"start"_s, start.toJson(calendarZone));
    normalized.insert(u"end"_s, end.toJson(calendarZone));
    // Defaults fill gaps only, so a status or event type already present, from the client or from
    // a merge, is kept.
    if (!normalized.contains(u"status"_s))
        normalized.insert(u"status"_s, u"confirmed"_s);
    if (!normalized.contains(u"eventType"_s))
        normalized.insert(u"eventType"_s, u"default"_s);
    // A patch that empties the recurrence thus leaves a resource without the member, the same as a
    // single event that never had one.
    if (recurrence.isArray() && recurrence.toArray().isEmpty())
        normalized.remove(u"recurrence"_s);
    return normalized;
}

void checkClientId(const QString &id)
{
    // Lower case only: "abcd1" passes, "abcd" is too short, and "week1" fails because w lies
    // beyond v.
    static const QRegularExpression base32hex(u"^[0-9a-v]{5,1024}$"_s);
    if (!base32hex.match(id).hasMatch())
        throw FakeGoogleError(400, u"invalid"_s, u"Invalid resource id value."_s);
}

} // namespace FakeEventRules
