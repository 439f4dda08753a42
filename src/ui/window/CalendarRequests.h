#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class CalendarEventRecord;

// What the calendar's openers asked for; the editors, capture panels and
// confirmations that show them read it.
struct CalendarRequests
{
    std::shared_ptr<CalendarEventRecord> editingEvent;
    std::shared_ptr<CalendarEventRecord> eventToDelete;
    std::optional<QDate> quickAddDate;
    std::optional<QDateTime> newEventStart;
    std::optional<QString> newEventTitle;
    bool showingEventEditor = false;
};
