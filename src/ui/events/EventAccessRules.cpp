#include "ui/events/EventAccessRules.h"

#include "model/CalendarEventRecord.h"
#include "model/EventAccessSettings.h"
#include "platform/JsonReader.h"
#include "sync/calendar/EventCollaboration.h"
#include "ui/events/EventEditorPending.h"
#include "ui/events/EventEditorState.h"

#include <QJsonDocument>

namespace {

bool isSupported(const EventAccessSettings &access)
{
    return (!access.visibility || EventAccessSettings::isAcceptedVisibility(*access.visibility)) &&
           (!access.transparency ||
            EventAccessSettings::isAcceptedTransparency(*access.transparency));
}

std::optional<EventCollaboration> collaboration(const CalendarEventRecord &event)
{
    if (!event.collaborationSynced() || !event.collaborationJSON())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(event.collaborationJSON()->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    try {
        return EventCollaboration::fromJson(document.object());
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

bool isOwnEventWithoutGuests(const CalendarEventRecord &event)
{
    const std::optional<EventCollaboration> info = collaboration(event);
    return info && info->organizer && info->organizer->isSelf.value_or(false) &&
           (!info->attendees || info->attendees->isEmpty()) &&
           !info->attendeesOmitted.value_or(false);
}

} // namespace

namespace EventAccessRules {

bool canEditAccess(const EventEditorState &state, const EventEditorPending &pending)
{
    if (!isSupported(state.access))
        return false;
    const auto &event = state.existingEvent;
    if (!event)
        return true;
    const std::optional<EventAccessSettings> stored =
        EventAccessSettings::decode(event->accessSettingsJSON());
    return stored && isSupported(*stored) && !pending.hasStoppedEdits() &&
           !event->recurringEventID() && !event->recurrenceJSON() &&
           isOwnEventWithoutGuests(*event);
}

Mode mode(const EventEditorState &state, const EventEditorPending &pending)
{
    if (state.existingEvent &&
        !EventAccessSettings::decode(state.existingEvent->accessSettingsJSON()))
        return Mode::waiting;
    return canEditAccess(state, pending) ? Mode::editable : Mode::readOnly;
}

} // namespace EventAccessRules
