/*
 * Decides whether the event object `future` agrees with the `planned` one, field by field, and
 * gives up at the first difference. Keys that rule a match out come first, then extended
 * properties, texts, times, guest flags, source and reminders. Simple fields are compared through
 * tables of defaults, so a field left out equals one that spells its default out. The checks are
 * not symmetric: some look at `future` alone, and the source counts only when the plan has one.
 */
#include "sync/series/CalendarFutureSeriesMatch.h"

#include "sync/series/EventObjectJson.h"
#include "sync/series/SeriesChecks.h"

#include <QList>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

struct FieldDefault
{
    // The value that stands in when the key is missing or holds another JSON type.
    QString key;
    QJsonValue value;
};

const QList<FieldDefault> comparedTexts{
    {u"summary"_s, u""_s}, {u"description"_s, u""_s},       {u"location"_s, u""_s},
    {u"colorId"_s, u""_s}, {u"visibility"_s, u"default"_s}, {u"transparency"_s, u"opaque"_s}};
const QList<FieldDefault> comparedFlags{{u"guestsCanInviteOthers"_s, true},
                                        {u"guestsCanModify"_s, false},
                                        {u"guestsCanSeeOtherGuests"_s, true},
                                        {u"anyoneCanAddSelf"_s, false}};
const QStringList forbiddenFutureKeys{u"conferenceData"_s, u"hangoutLink"_s, u"attachments"_s,
                                      u"eventLabelId"_s};

bool fieldsMatch(const QJsonObject &future, const QJsonObject &planned,
                 const QList<FieldDefault> &fields, QJsonValue::Type type)
{
    for (const FieldDefault &field : fields) {
        const QJsonValue a = future.value(field.key);
        const QJsonValue b = planned.value(field.key);
        // Each side falls back on its own: a missing "transparency" matches "opaque" but not
        // "transparent", and a missing "guestsCanModify" matches false.
        if ((a.type() == type ? a : field.value) != (b.type() == type ? b : field.value))
            return false;
    }
    return true;
}

} // namespace

bool CalendarFutureSeriesMatch::matchesPlan(const QJsonObject &future, const QJsonObject &planned)
{
    for (const QString &key : forbiddenFutureKeys) {
        // Presence alone rules the match out, even with a null value and whatever the plan holds.
        if (future.contains(key))
            return false;
    }
    if (!SeriesChecks::dictionaryContainsAll(
            EventObjectJson::extendedProperties(planned, u"private"_s),
            EventObjectJson::extendedProperties(future, u"private"_s)))
        return false;
    const std::optional<QJsonObject> futureProperties =
        EventObjectJson::object(future, u"extendedProperties"_s);
    const QJsonValue shared =
        futureProperties ? futureProperties->value(u"shared"_s) : QJsonValue();
    // Absent, null and an empty object all count as no shared properties; anything else fails,
    // without a look at the plan.
    if (!shared.isUndefined() && !shared.isNull() &&
        !(shared.isObject() && shared.toObject().isEmpty()))
        return false;
    if (!fieldsMatch(future, planned, comparedTexts, QJsonValue::String))
        return false;
    if (!SeriesChecks::eventTimesMatch(EventObjectJson::object(future, u"start"_s),
                                       EventObjectJson::object(planned, u"start"_s)) ||
        !SeriesChecks::eventTimesMatch(EventObjectJson::object(future, u"end"_s),
                                       EventObjectJson::object(planned, u"end"_s)))
        return false;
    if (!fieldsMatch(future, planned, comparedFlags, QJsonValue::Bool))
        return false;
    // A source found only in `future` does not prevent a match; one in the plan must be equal
    // there.
    if (const std::optional<QJsonObject> source = EventObjectJson::object(planned, u"source"_s)) {
        if (EventObjectJson::object(future, u"source"_s) != source)
            return false;
    }
    return SeriesChecks::remindersMatch(EventObjectJson::object(future, u"reminders"_s),
                                        EventObjectJson::object(planned, u"reminders"_s));
}
