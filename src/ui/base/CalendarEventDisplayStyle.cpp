#include "CalendarEventDisplayStyle.h"

CalendarEventDisplayStyle calendarEventDisplayStyleFromText(const QString &text)
{
    if (text == u"soft")
        return CalendarEventDisplayStyle::soft;
    if (text == u"dot")
        return CalendarEventDisplayStyle::dot;
    if (text == u"color")
        return CalendarEventDisplayStyle::color;
    return CalendarEventDisplayStyle::minimal;
}
