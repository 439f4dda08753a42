/*
 * Converts the plan of a series split to JSON and back, and puts reminder overrides into a form
 * that can be compared. The trim of the source series is nested as an object through its own
 * conversion.
 */
#include "model/CalendarSeriesSplitPlan.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QJsonObject CalendarSeriesSplitPlan::toJson() const
{
    // The future event goes in as a string and not as a nested object, so its exact text survives
    // storage instead of being written anew.
    return {{u"sourceTrim"_s, sourceTrim.toJson()},
            {u"operationID"_s, operationID},
            {u"futureID"_s, futureID},
            {u"precedingCount"_s, precedingCount},
            {u"futureRecurrence"_s, TextMapJson::listToJson(futureRecurrence)},
            {u"futureEventJSON"_s, futureEventJSON}};
}

QString CalendarSeriesSplitPlan::toJsonText() const
{
    return ::toJsonText(toJson());
}

CalendarSeriesSplitPlan CalendarSeriesSplitPlan::fromJson(const JsonReader &reader)
{
    CalendarSeriesSplitPlan plan;
    plan.sourceTrim =
        CalendarSeriesTrimPlan::fromJson(JsonReader(reader.objectMember(u"sourceTrim"_s)));
    plan.operationID = reader.string(u"operationID"_s);
    plan.futureID = reader.string(u"futureID"_s);
    plan.precedingCount = reader.integer(u"precedingCount"_s);
    plan.futureRecurrence =
        TextMapJson::listFromJson(reader.array(u"futureRecurrence"_s), u"futureRecurrence"_s);
    plan.futureEventJSON = reader.string(u"futureEventJSON"_s);
    return plan;
}

std::optional<QStringList>
CalendarSeriesSplitPlan::reminderOverrides(const std::optional<QJsonObject> &reminders)
{
    // No overrides is a valid answer and gives an empty list, which callers must tell apart from
    // the missing value returned for malformed data.
    if (!reminders || reminders->isEmpty() || !reminders->contains(u"overrides"_s))
        return QStringList();
    const QJsonValue overrides = reminders->value(u"overrides"_s);
    if (!overrides.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &entry : overrides.toArray()) {
        const QJsonValue method = entry.toObject().value(u"method"_s);
        const QJsonValue minutes = entry.toObject().value(u"minutes"_s);
        // toObject() on something that is not an object gives an empty one, so the two lookups
        // above can run before this check.
        if (!entry.isObject() || !method.isString() || !minutes.isDouble())
            return std::nullopt;
        const double value = minutes.toDouble();
        // Minutes must be whole: 10.5 becomes 10 in the round trip and no longer matches, while
        // 10.0 passes and gives a text such as "popup:10".
        if (value != double(qint64(value)))
            return std::nullopt;
        texts.append(method.toString() + u':' + QString::number(qint64(value)));
    }
    // Sorting makes the result independent of the order of the entries. The order is that of text,
    // not of numbers, so "popup:10" comes before "popup:5"; repeated entries are kept.
    std::sort(texts.begin(), texts.end());
    return texts;
}
