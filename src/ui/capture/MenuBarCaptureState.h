#pragma once

#include "ui/events/QuickCaptureKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the tray window's form holds between openings. The window lives as
// long as the application, so the dates it proposes are taken afresh at each
// opening unless the user chose them (dueDateChosen, eventTimesChosen).
struct MenuBarCaptureState
{
    QuickCaptureKind captureKind = QuickCaptureKind::task;
    QString taskTitle;
    // Task form.
    QString selectedTaskListID;
    bool hasDueDate = true;
    QDateTime dueDate;
    bool dueDateChosen = false;
    // Event form.
    QString selectedCalendarID;
    QDateTime eventStart;
    QDateTime eventEnd;
    bool eventTimesChosen = false;
    bool eventAllDay = false;
    bool startValid = true;
    bool endValid = true;
    // The line under the form after an add.
    std::optional<QString> addConfirmation;
};
