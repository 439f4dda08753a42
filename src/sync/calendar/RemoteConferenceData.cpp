#include "sync/calendar/RemoteConferenceData.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject RemoteConferenceData::EntryPoint::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"entryPointType"_s, entryPointType);
    CalendarJson::put(object, u"uri"_s, uri);
    return object;
}

RemoteConferenceData::EntryPoint
RemoteConferenceData::EntryPoint::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    return {reader.optionalString(u"entryPointType"_s), reader.optionalString(u"uri"_s)};
}

QJsonObject RemoteConferenceData::Solution::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"name"_s, name);
    return object;
}

RemoteConferenceData::Solution RemoteConferenceData::Solution::fromJson(const QJsonObject &object)
{
    return {JsonReader(object).optionalString(u"name"_s)};
}

QJsonObject RemoteConferenceData::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"entryPoints"_s, entryPoints);
    CalendarJson::put(object, u"conferenceSolution"_s, conferenceSolution);
    return object;
}

RemoteConferenceData RemoteConferenceData::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    RemoteConferenceData data;
    data.entryPoints = CalendarJson::readList<EntryPoint>(reader, u"entryPoints"_s);
    data.conferenceSolution = CalendarJson::readMessage<Solution>(reader, u"conferenceSolution"_s);
    return data;
}
