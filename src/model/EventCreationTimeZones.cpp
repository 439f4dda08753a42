#include "model/EventCreationTimeZones.h"

#include "model/EventTimeZone.h"
#include "platform/JsonReader.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

QString EventCreationTimeZones::jsonString() const
{
    QJsonObject object;
    if (start)
        object.insert(u"start"_s, *start);
    if (end)
        object.insert(u"end"_s, *end);
    return toJsonText(object);
}

std::optional<EventCreationTimeZones>
EventCreationTimeZones::decode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    try {
        const JsonReader reader = JsonReader::parse(text->toUtf8());
        return EventCreationTimeZones{reader.optionalString(u"start"_s),
                                      reader.optionalString(u"end"_s)};
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

bool EventCreationTimeZones::isValid() const
{
    for (const auto &name : {start, end}) {
        if (name && !isKnownTimeZoneID(*name))
            return false;
    }
    return true;
}
