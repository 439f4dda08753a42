/*
 * Turns the oracle's intents, series instances and number sets into JSON and reads them back, each
 * writer paired with a reader that must use the same keys. Optional texts and numbers are written
 * as null when absent, and times pass through instantText() and instantFrom() as UTC text. The
 * readers report no errors: a missing key becomes an empty, false or nullopt value.
 */
#include "fault-campaign/CampaignIntentJson.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QJsonValue CampaignIntentJson::optionalText(const std::optional<QString> &value)
{
    // A default QJsonValue is null, which keeps an absent text apart from an empty one, written as
    // a string.
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<QString> CampaignIntentJson::optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QJsonValue CampaignIntentJson::optionalNumber(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<int> CampaignIntentJson::optionalNumber(const QJsonValue &value)
{
    // Checking the type first keeps a stored 0 apart from no number, as toInt() alone would give 0
    // for both.
    return value.isDouble() ? std::optional(value.toInt()) : std::nullopt;
}

QString CampaignIntentJson::instantText(const QDateTime &instant)
{
    // Only the instant is kept, not its zone: 10:00 at +02:00 is written as 08:00 with a Z and
    // comes back in UTC. An invalid time becomes empty text, which instantFrom() turns into an
    // invalid time again.
    return instant.isValid() ? instant.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime CampaignIntentJson::instantFrom(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QJsonArray CampaignIntentJson::numbers(const QSet<int> &numbers)
{
    // A QSet has no fixed order, so sorting makes equal sets give equal arrays: 3, 1 and 2 are
    // written as 1, 2, 3.
    QList<int> sorted(numbers.cbegin(), numbers.cend());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (const int number : sorted)
        array.append(number);
    return array;
}

QSet<int> CampaignIntentJson::numbersFrom(const QJsonValue &value)
{
    QSet<int> numbers;
    // A value that is no array counts as an empty one, so a missing key gives an empty set.
    for (const QJsonValue &number : value.toArray())
        numbers.insert(number.toInt());
    return numbers;
}

QJsonObject CampaignIntentJson::task(const CampaignOracle::TaskIntent &intent)
{
    return {{u"title"_s, intent.title},     {u"notes"_s, optionalText(intent.notes)},
            {u"status"_s, intent.status},   {u"due"_s, optionalText(intent.dueDateKey)},
            {u"list"_s, intent.listID},     {u"parent"_s, optionalNumber(intent.parent)},
            {u"deleted"_s, intent.deleted}, {u"repeating"_s, intent.repeating}};
}

CampaignOracle::TaskIntent CampaignIntentJson::taskFrom(const QJsonObject &json)
{
    CampaignOracle::TaskIntent intent;
    intent.title = json.value(u"title"_s).toString();
    intent.notes = optionalText(json.value(u"notes"_s));
    intent.status = json.value(u"status"_s).toString();
    intent.dueDateKey = optionalText(json.value(u"due"_s));
    intent.listID = json.value(u"list"_s).toString();
    intent.parent = optionalNumber(json.value(u"parent"_s));
    intent.deleted = json.value(u"deleted"_s).toBool();
    intent.repeating = json.value(u"repeating"_s).toBool();
    return intent;
}

QJsonObject CampaignIntentJson::event(const CampaignOracle::EventIntent &intent)
{
    QJsonObject json{{u"title"_s, intent.title},
                     {u"calendar"_s, intent.calendarID},
                     {u"start"_s, instantText(intent.start)},
                     {u"end"_s, instantText(intent.end)},
                     {u"deleted"_s, intent.deleted},
                     {u"series"_s, intent.series}};
    // The key is left out when the intent has no zones, and eventFrom() reads its absence as none.
    // The array holds first, then second, and is read back by place.
    if (intent.zones)
        json.insert(u"zones"_s, QJsonArray{intent.zones->first, intent.zones->second});
    return json;
}

CampaignOracle::EventIntent CampaignIntentJson::eventFrom(const QJsonObject &json)
{
    CampaignOracle::EventIntent intent;
    intent.title = json.value(u"title"_s).toString();
    intent.calendarID = json.value(u"calendar"_s).toString();
    intent.start = instantFrom(json.value(u"start"_s));
    intent.end = instantFrom(json.value(u"end"_s));
    intent.deleted = json.value(u"deleted"_s).toBool();
    intent.series = json.value(u"series"_s).toBool();
    if (json.value(u"zones"_s).isArray()) {
        const QJsonArray zones = json.value(u"zones"_s).toArray();
        // at() past the end gives an undefined value, so a short array yields empty zone names and
        // does not crash.
        intent.zones = CampaignOracle::Zones{zones.at(0).toString(), zones.at(1).toString()};
    }
    return intent;
}

// Names pair with the enum's values only by place, so a change to the order of either must be made
// in both.
const QStringList CampaignIntentJson::seriesRecordNames = {u"none"_s, u"held"_s, u"settled"_s,
                                                           u"removed"_s, u"deletedByUser"_s};

QJsonArray CampaignIntentJson::instances(const QList<CampaignOracle::Instance> &instances)
{
    QJsonArray array;
    for (const CampaignOracle::Instance &instance : instances)
        array.append(QJsonObject{{u"originalStart"_s, instantText(instance.originalStart)},
                                 {u"shown"_s, instance.shown},
                                 {u"exception"_s, instance.exception}});
    return array;
}

QList<CampaignOracle::Instance> CampaignIntentJson::instancesFrom(const QJsonValue &value)
{
    QList<CampaignOracle::Instance> instances;
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject json = entry.toObject();
        // The braces fill an Instance by position, so these values must stay in the order in which
        // it takes them.
        instances.append({instantFrom(json.value(u"originalStart"_s)),
                          json.value(u"shown"_s).toString(), json.value(u"exception"_s).toBool()});
    }
    return instances;
}
