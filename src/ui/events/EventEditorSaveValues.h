#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the event editor hands its presenter on save. The form's texts, the
// all-day flag and the dates come twice: as the form opened and as they are
// now, so that the presenter can keep what the cache learnt meanwhile for
// every field the user left alone. Dates are in the form they are saved in:
// an all-day event runs from its first day's start to the start of the day
// after its last. The title is trimmed, notes and location are as typed.
struct EventEditorSaveValues
{
    struct Fields
    {
        QString title;
        QString notes;
        QString location;
        bool isAllDay = false;
        QDateTime start;
        QDateTime end;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    Fields opening;
    Fields edited;
    QString calendarID;
    // Each present only when the user changed it; absent leaves it as it is.
    std::optional<QString> eventColorID;
    std::optional<QString> remindersJSON;
    std::optional<QString> accessSettingsJSON;
    // The zone of a new timed event; absent for all-day and existing events.
    std::optional<QString> timeZoneID;
};
