/*
 * Converts the plan of a whole-series text edit to JSON and back. The series snapshot is nested as
 * an object through its own conversion, and the two maps go through the shared TextMapJson
 * helpers.
 */
#include "model/CalendarSeriesMetadataPlan.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject CalendarSeriesMetadataPlan::toJson() const
{
    return {{u"preview"_s, preview.toJson()},
            {u"operationID"_s, operationID},
            {u"changes"_s, TextMapJson::toJson(changes)},
            {u"privateValues"_s, TextMapJson::toJson(privateValues)}};
}

QString CalendarSeriesMetadataPlan::toJsonText() const
{
    return ::toJsonText(toJson());
}

CalendarSeriesMetadataPlan CalendarSeriesMetadataPlan::fromJson(const JsonReader &reader)
{
    // Filled by position, in the order of the field declarations. `changes` and `privateValues`
    // have the same type, so swapping them would compile and mix up their contents.
    return {CalendarSeriesDeletePreview::fromJson(JsonReader(reader.objectMember(u"preview"_s))),
            reader.string(u"operationID"_s),
            TextMapJson::fromJson(reader.objectMember(u"changes"_s), u"changes"_s),
            TextMapJson::fromJson(reader.objectMember(u"privateValues"_s), u"privateValues"_s)};
}

CalendarSeriesMetadataPlan CalendarSeriesMetadataPlan::decode(const QString &text)
{
    return fromJson(JsonReader::parse(text.toUtf8()));
}
