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
    return decodeStoredObject(text, [](const JsonReader &reader) {
        return EventCreationTimeZones{reader.optionalString(u"start"_s),
                                      reader.optionalString(u"end"_s)};
    });
}

bool EventCreationTimeZones::isValid() const
{
    for (const auto &name : {start, end}) {
        if (name && !isKnownTimeZoneID(*name))
            return false;
    }
    return true;
}
