#include "model/EventOptions.h"

#include "model/EventOptionsError.h"
#include "model/EventReminders.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

QJsonObject EventOptions::body(const std::optional<QString> &colorID,
                               const std::optional<QString> &remindersJSON, QJsonObject body,
                               bool creating)
{
    if (colorID) {
        if (!colorID->isEmpty())
            body.insert(u"colorId"_s, *colorID);
        else if (!creating)
            body.insert(u"colorId"_s, QJsonValue(QJsonValue::Null));
    }

    if (!remindersJSON)
        return body;
    const auto reminders = EventReminders::decode(remindersJSON);
    if (!reminders || !EventReminders::validate(reminders->useDefault, reminders->overrides))
        throw EventOptionsError(EventOptionsError::Case::invalid);

    QJsonObject member = reminders->toJson();
    // Google refuses its default reminders beside overrides of the event's
    // own, and an update merges "reminders" into what the event holds: only
    // an explicit empty list clears the overrides it has.
    if (reminders->useDefault) {
        if (creating)
            member.remove(u"overrides"_s);
        else
            member.insert(u"overrides"_s, QJsonArray());
    }
    body.insert(u"reminders"_s, member);
    return body;
}
