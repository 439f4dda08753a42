#include "model/CalendarSeriesTrimPlan.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMillis = 978'307'200'000;

double referenceSeconds(qint64 millis)
{
    return double(millis - referenceEpochMillis) / 1000.0;
}

qint64 millisFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e14)
        throw JsonDecodeError(u"cutoff"_s);
    return std::llround(seconds * 1000.0) + referenceEpochMillis;
}

} // namespace

QJsonObject CalendarSeriesTrimPlan::toJson() const
{
    QJsonObject object{{u"preview"_s, preview.toJson()},
                       {u"operationID"_s, operationID},
                       {u"selectedETag"_s, selectedETag},
                       {u"cutoff"_s, referenceSeconds(cutoff)},
                       {u"originalRecurrence"_s, TextMapJson::listToJson(originalRecurrence)},
                       {u"recurrence"_s, TextMapJson::listToJson(recurrence)},
                       {u"privateValues"_s, TextMapJson::toJson(privateValues)}};
    if (allDayKey)
        object.insert(u"allDayKey"_s, *allDayKey);
    return object;
}

QString CalendarSeriesTrimPlan::toJsonText() const
{
    return ::toJsonText(toJson());
}

CalendarSeriesTrimPlan CalendarSeriesTrimPlan::fromJson(const JsonReader &reader)
{
    const std::optional<double> seconds = reader.optionalNumber(u"cutoff"_s);
    if (!seconds)
        throw JsonDecodeError(JsonDecodeError::Case::missingMember, u"cutoff"_s);
    CalendarSeriesTrimPlan plan;
    plan.preview =
        CalendarSeriesDeletePreview::fromJson(JsonReader(reader.objectMember(u"preview"_s)));
    plan.operationID = reader.string(u"operationID"_s);
    plan.selectedETag = reader.string(u"selectedETag"_s);
    plan.cutoff = millisFromReferenceSeconds(*seconds);
    plan.allDayKey = reader.optionalString(u"allDayKey"_s);
    plan.originalRecurrence =
        TextMapJson::listFromJson(reader.array(u"originalRecurrence"_s), u"originalRecurrence"_s);
    plan.recurrence = TextMapJson::listFromJson(reader.array(u"recurrence"_s), u"recurrence"_s);
    plan.privateValues =
        TextMapJson::fromJson(reader.objectMember(u"privateValues"_s), u"privateValues"_s);
    return plan;
}

CalendarSeriesTrimPlan CalendarSeriesTrimPlan::decode(const QString &text)
{
    return fromJson(JsonReader::parse(text.toUtf8()));
}
