#pragma once

#include <QString>

// How the calendar grids draw an event; the grids decide what each looks like.
enum class CalendarEventDisplayStyle { minimal, soft, dot, color };

// Exact match of the stored text; anything else is minimal.
CalendarEventDisplayStyle calendarEventDisplayStyleFromText(const QString &text);
