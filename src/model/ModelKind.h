/*
 * Gives each stored model its own bit, so one ModelKinds value can name several models and a bit's
 * position can index ModelContext's tables.
 */
#pragma once

#include <QFlags>
#include <QMetaType>

// The six persistent models, in the order the store registers them.
enum class ModelKind {
    taskList = 0x01,
    task = 0x02,
    pendingTask = 0x04,
    calendar = 0x08,
    calendarEvent = 0x10,
    pendingCalendar = 0x20,
};
Q_DECLARE_FLAGS(ModelKinds, ModelKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModelKinds)
Q_DECLARE_METATYPE(ModelKinds)

inline constexpr int modelKindCount = 6;
static_assert(unsigned(ModelKind::pendingCalendar) == 1u << (modelKindCount - 1),
              "the model kinds are the bits 0 to modelKindCount - 1, in order");
// With six kinds, (1 << 6) - 1 is 0x3F, bits 0 to 5.
inline constexpr ModelKinds allModelKinds = ModelKinds::fromInt((1 << modelKindCount) - 1);
