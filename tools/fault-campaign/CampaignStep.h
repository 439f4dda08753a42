#pragma once

#include <QString>
#include <QtGlobal>

// One step of a run. Items are chosen when the step runs, from the items that
// then exist, by `pick` (an index taken modulo their number), so that a step
// list never names an item that a crash or a failure made disappear.
struct CampaignStep
{
    enum class Kind {
        // User operations on tasks, through the task mutation controller.
        createTask,
        createSubtask,
        createRepeatingTask,
        editTask,
        toggleTask,
        moveTask,
        reparentTask,
        reorderTask,
        deleteTask,
        deleteTaskThenUndo,
        // User operations on events, through the calendar mutation controller.
        createEvent,
        createRecurringEvent,
        editEvent,
        deleteEvent,
        deleteEventThenUndo,
        editOccurrence,
        deleteOccurrence,
        restoreOccurrence,
        // The move and time-zone sheets, through their controllers.
        moveEvent,
        changeTimeZone,
        // Whole-series operations, through the series sheets' controllers.
        splitSeries,
        trimSeries,
        editSeries,
        deleteSeries,
        // The sheet's discard of a series operation's recovery row.
        discardSeriesRecord,
        // The window's sign-out and sign-in of the same account, and a
        // switch to another account and back.
        signOutAndIn,
        switchAccount,
        // Another client's edits, made in FakeGoogle directly.
        remoteTaskEdit,
        remoteEventEdit,
        // Another client adds a task; the user adds one just like it.
        createLikeNamedTask,
        // Time, the queues and the syncs, and a crash.
        advanceClock,
        runQueues,
        syncPasses,
        crash,
        // A full disk: every write to the store fails for the next few steps.
        storeWritesFail,
    };

    Kind kind = Kind::runQueues;
    quint64 pick = 0;
    quint64 otherPick = 0;
    // Seconds for advanceClock; a variant number for the operations and for
    // how long storeWritesFail lasts.
    int amount = 0;

    static QString kindName(Kind kind);
};
