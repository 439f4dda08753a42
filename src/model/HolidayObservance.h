#pragma once

#include <QString>

#include <optional>

// Google's public calendar of Japanese holidays, in Japanese.
inline constexpr QStringView japaneseHolidayCalendarID =
    u"ja.japanese#holiday@group.v.calendar.google.com";

// Whether an event of Google's Japanese holiday calendar is an observance day
// rather than a public holiday: an all-day event whose notes have "祭日" as their
// first line (spaces and line breaks around it ignored).
bool isHolidayObservance(const QString &calendarID, bool isAllDay,
                         const std::optional<QString> &notes);
