/*
 * Keeps an oracle's model and a step count together as one JSON object in the given folder, and
 * reads both back from it.
 */
#include "fault-campaign/CampaignOracleFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

QString pathIn(const QString &folder)
{
    return QDir(folder).filePath(u"oracle.json"_s);
}

} // namespace

void CampaignOracleFile::write(const QString &folder, const CampaignOracle &oracle, int steps)
{
    QSaveFile file(pathIn(folder));
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QJsonObject state{{u"steps"_s, steps}, {u"oracle"_s, oracle.toJson()}};
    file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
    // QSaveFile replaces the old file only here; a process killed earlier leaves the previous
    // state in place.
    file.commit();
}

std::optional<CampaignOracleFile::State> CampaignOracleFile::read(const QString &folder)
{
    QFile file(pathIn(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    // Content that does not parse also ends as an empty object, so it counts as no state, not as
    // step 0.
    if (state.isEmpty())
        return std::nullopt;
    return State{CampaignOracle::fromJson(state.value(u"oracle"_s).toObject()),
                 state.value(u"steps"_s).toInt()};
}
