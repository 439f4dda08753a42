#include "model/EventReminders.h"

#include "platform/JsonReader.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype maximumOverrides = 5;
constexpr qint64 maximumMinutes = EventReminder::maximumMinutes;

} // namespace

QJsonObject EventReminders::toJson() const
{
    QJsonObject object{{u"useDefault"_s, useDefault}};
    if (overrides) {
        QJsonArray array;
        for (const EventReminder &reminder : *overrides)
            array.append(reminder.toJson());
        object.insert(u"overrides"_s, array);
    }
    return object;
}

EventReminders EventReminders::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    EventReminders reminders;
    reminders.useDefault = reader.boolean(u"useDefault"_s);
    if (const auto array = reader.optionalArray(u"overrides"_s)) {
        QList<EventReminder> list;
        for (const QJsonValue &element : *array)
            list.append(EventReminder::fromJson(JsonReader::toObject(element, u"overrides"_s)));
        reminders.overrides = list;
    }
    return reminders;
}

std::optional<QString>
EventReminders::jsonString(bool useDefault, const std::optional<QList<EventReminder>> &overrides)
{
    return toJsonText(EventReminders{useDefault, overrides}.toJson());
}

std::optional<EventReminders> EventReminders::decode(const std::optional<QString> &text)
{
    return decodeStoredObject(text,
                              [](const JsonReader &reader) { return fromJson(reader.object()); });
}

bool EventReminders::validate(bool useDefault, const std::optional<QList<EventReminder>> &overrides)
{
    if (useDefault)
        return true;
    if (!overrides)
        return true;
    if (overrides->size() > maximumOverrides)
        return false;
    for (const EventReminder &reminder : *overrides) {
        if (reminder.method != "popup"_L1 && reminder.method != "email"_L1)
            return false;
        if (reminder.minutes < 0 || reminder.minutes > maximumMinutes)
            return false;
    }
    return true;
}
