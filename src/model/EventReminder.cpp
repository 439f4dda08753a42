#include "model/EventReminder.h"

#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject EventReminder::toJson() const
{
    return QJsonObject{{u"method"_s, method}, {u"minutes"_s, minutes}};
}

EventReminder EventReminder::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    return EventReminder{reader.string(u"method"_s), reader.integer(u"minutes"_s)};
}
