/*
 * Answers whether an event may be changed, by looking up its calendar.
 */
#include "CalendarGridInputs.h"

#include "model/CalendarEventRecord.h"

bool CalendarGridData::isEditable(const CalendarEventRecord &event) const
{
    return writableCalendarIDs.contains(event.calendarID());
}
