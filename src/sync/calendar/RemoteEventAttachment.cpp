#include "sync/calendar/RemoteEventAttachment.h"

#include "sync/calendar/CalendarJson.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject RemoteEventAttachment::toJson() const
{
    QJsonObject object;
    CalendarJson::put(object, u"title"_s, title);
    CalendarJson::put(object, u"fileUrl"_s, fileUrl);
    CalendarJson::put(object, u"mimeType"_s, mimeType);
    return object;
}

RemoteEventAttachment RemoteEventAttachment::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    return {reader.optionalString(u"title"_s), reader.optionalString(u"fileUrl"_s),
            reader.optionalString(u"mimeType"_s)};
}
