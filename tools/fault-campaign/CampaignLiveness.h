#pragma once

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"

// Whether the cache still holds the item as shown: deleted neither here nor
// on Google.
namespace CampaignLiveness {
inline bool isLive(const TaskRecord &task)
{
    return !task.localDeletedAt() && !task.isDeleted();
}

inline bool isLive(const CalendarEventRecord &event)
{
    return !event.localDeletedAt() && !event.isDeleted();
}
} // namespace CampaignLiveness
