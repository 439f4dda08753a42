#pragma once

#include "fault-campaign/CampaignGoogleItems.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class CalendarEventRecord;
class TaskRecord;

// How a cached item differs from Google's copy of it, in words: the first
// field that differs, or nothing when the cache shows it as Google has it.
// One rule for the end's comparison of store and Google and for the checks
// after each pull.
class CampaignItemDifference
{
public:
    static std::optional<QString> ofTask(const CampaignGoogleItems::Task &google,
                                         const TaskRecord &cached);
    static std::optional<QString> ofEvent(const QJsonObject &google,
                                          const CalendarEventRecord &cached);
    // Notes as the user wrote them: a repeating task's marker is the queue's own.
    static QString notesOf(const std::optional<QString> &notes);
    // A value for a finding: quoted, or "(none)".
    static QString text(const std::optional<QString> &value);
};
