#pragma once

#include <QFlags>
#include <QMetaType>

// The six persistent models, in the order the store registers them.
enum class ModelKind {
    TaskList = 0x01,
    Task = 0x02,
    PendingTask = 0x04,
    Calendar = 0x08,
    CalendarEvent = 0x10,
    PendingCalendar = 0x20,
};
Q_DECLARE_FLAGS(ModelKinds, ModelKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModelKinds)
Q_DECLARE_METATYPE(ModelKinds)
