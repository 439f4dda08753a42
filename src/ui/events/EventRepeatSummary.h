#pragma once

#include <QString>

struct EventEditorState;

// The one-line summary of a new event's recurrence, e.g.
// "毎週（月・水） · 間隔1 · 終了なし"; weekdays Sunday first, in the form's zone.
namespace EventRepeatSummary {

QString text(const EventEditorState &state);

} // namespace EventRepeatSummary
