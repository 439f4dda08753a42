#pragma once

struct EventEditorState;

// Whether the form of an existing event differs from what is stored, for the
// operations that act on the stored event and must not drop typed edits.
// Texts, the all-day flag and the dates compare with the record as it is now;
// colour, reminders and access with what the form opened with. A new event
// never counts as changed; the calendar, the zone and the recurrence never count.
namespace EventEditorChanges {

bool hasUnsavedChanges(const EventEditorState &state);

} // namespace EventEditorChanges
