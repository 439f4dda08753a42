#pragma once

#include <QAccessible>

#include <functional>

// The one way our own views tell a screen reader what changed. Qt drops
// events while no assistive technology listens; a listener set here hears
// them all the same, as a test needs on a platform without one.
namespace ReaderEvents {

// Whether anything listens: assistive technology or a listener set here.
bool isListening();

// Sends `event` to assistive technology, when active, and to the listener.
void send(QAccessibleEvent &event);
// Sends that `kind` happened to `face`; nothing when there is no face.
void send(QAccessibleInterface *face, QAccessible::Event kind);
// Sends that the states set in `changed` changed on `face`; nothing when
// there is no face.
void sendStateChange(QAccessibleInterface *face, QAccessible::State changed);
// Sends that `face` was checked or unchecked.
void sendCheckedChange(QAccessibleInterface *face);

// Receives every event sent through send() until replaced; none to stop.
void setListener(std::function<void(QAccessibleEvent &)> listener);

} // namespace ReaderEvents
