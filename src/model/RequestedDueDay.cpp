/*
 * Refuses a due text that is neither empty nor accepted by dayOfKey().
 */
#include "model/RequestedDueDay.h"

#include "model/DayKey.h"

bool refusesRequestedDue(const QString &due)
{
    return !due.isEmpty() && !dayOfKey(due);
}
