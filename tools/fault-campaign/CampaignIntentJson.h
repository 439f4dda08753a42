#pragma once

#include "fault-campaign/CampaignOracle.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The oracle's model as JSON and back, part by part, for a process that
// takes over from one that was killed.
class CampaignIntentJson
{
public:
    static QJsonObject task(const CampaignOracle::TaskIntent &intent);
    static CampaignOracle::TaskIntent taskFrom(const QJsonObject &json);
    static QJsonObject event(const CampaignOracle::EventIntent &intent);
    static CampaignOracle::EventIntent eventFrom(const QJsonObject &json);
    static QJsonArray instances(const QList<CampaignOracle::Instance> &instances);
    static QList<CampaignOracle::Instance> instancesFrom(const QJsonValue &value);
    static QJsonArray numbers(const QSet<int> &numbers);
    static QSet<int> numbersFrom(const QJsonValue &value);
    static QJsonValue optionalText(const std::optional<QString> &value);
    static std::optional<QString> optionalText(const QJsonValue &value);
    static QJsonValue optionalNumber(const std::optional<int> &value);
    static std::optional<int> optionalNumber(const QJsonValue &value);
    static QString instantText(const QDateTime &instant);
    static QDateTime instantFrom(const QJsonValue &value);

    // CampaignOracle::SeriesRecord's values by name, in order.
    static const QStringList seriesRecordNames;
};
