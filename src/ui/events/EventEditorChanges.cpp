#include "ui/events/EventEditorChanges.h"

#include "model/CalendarEventRecord.h"
#include "ui/events/EventEditorState.h"

namespace {

// Canonically equivalent texts are equal: a title typed through an input
// method may arrive composed where the stored one is decomposed.
bool sameText(const QString &edited, const QString &stored)
{
    return edited == stored || edited.normalized(QString::NormalizationForm_C) ==
                                   stored.normalized(QString::NormalizationForm_C);
}

bool sameInstant(const QDateTime &edited, const std::optional<QDateTime> &reference)
{
    return reference && edited.toMSecsSinceEpoch() == reference->toMSecsSinceEpoch();
}

} // namespace

namespace EventEditorChanges {

bool hasUnsavedChanges(const EventEditorState &state)
{
    if (!state.existingEvent)
        return false;
    const CalendarEventRecord &event = *state.existingEvent;
    return !sameText(state.title, event.title()) ||
           !sameText(state.notes, event.notes().value_or(QString())) ||
           !sameText(state.location, event.location().value_or(QString())) ||
           state.isAllDay != event.isAllDay() || state.selectedColorID != state.originalColorID ||
           state.reminders != state.initialReminders || state.access != state.initialAccess ||
           !sameInstant(state.start, EventEditorState::storedStart(event)) ||
           !sameInstant(state.end, EventEditorState::storedEnd(event));
}

} // namespace EventEditorChanges
