#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The manual clock's time kept in the run's folder, so that a process that
// takes over the folder (a fresh application side, or Google's side stamping
// its writes) never sees time go backwards.
class CampaignClockFile
{
public:
    static void write(const QString &folder, const QDateTime &now);
    // Nothing when no time was written yet.
    static std::optional<QDateTime> read(const QString &folder);
};
