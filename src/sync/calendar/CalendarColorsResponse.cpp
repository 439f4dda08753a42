#include "sync/calendar/CalendarColorsResponse.h"

#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

CalendarColorsResponse CalendarColorsResponse::decode(const QByteArray &body)
{
    const JsonReader reader = JsonReader::parse(body);
    CalendarColorsResponse response;
    const std::optional<QJsonObject> event = reader.optionalObject(u"event"_s);
    if (!event)
        return response;
    QMap<QString, std::optional<QString>> colors;
    for (auto entry = event->begin(); entry != event->end(); ++entry) {
        const JsonReader definition(JsonReader::toObject(entry.value(), u"event"_s));
        colors.insert(entry.key(), definition.optionalString(u"background"_s));
    }
    response.event = std::move(colors);
    return response;
}
