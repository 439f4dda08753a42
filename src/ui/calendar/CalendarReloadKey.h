#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// Everything the calendar screen's loaded events depend on. The screen loads
// its range again whenever a new key differs from the last one; the sets
// compare by their members, so two different sets never pass for equal.
struct CalendarReloadKey
{
    // Day keys of the shown week's first day and of the shown month's date.
    QString weekStartKey;
    QString monthDateKey;
    std::optional<QDateTime> taskSyncDate;
    std::optional<QDateTime> calendarSyncDate;
    int dataRevision = 0;
    QSet<QString> visibleTaskListIDs;
    QSet<QString> visibleCalendarIDs;
    QSet<QString> hiddenTaskIDs;
    QSet<QString> hiddenEventKeys;

    friend bool operator==(const CalendarReloadKey &, const CalendarReloadKey &) = default;
};
