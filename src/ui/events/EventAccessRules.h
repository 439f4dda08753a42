#pragma once

class EventEditorPending;
struct EventEditorState;

// When the editor may change an event's visibility and availability. Both
// leak details to other people, so only the user's own single events
// without guests are changed here; others keep what Google holds.
namespace EventAccessRules {

enum class Mode {
    // The stored settings are not known yet: nothing can be shown or changed.
    waiting,
    editable,
    readOnly,
};

// The edited values are supported and, for an existing event, it is the
// user's own single event without guests, its stored values readable and
// supported, and no earlier change of them waits for the user.
bool canEditAccess(const EventEditorState &state, const EventEditorPending &pending);

Mode mode(const EventEditorState &state, const EventEditorPending &pending);

} // namespace EventAccessRules
