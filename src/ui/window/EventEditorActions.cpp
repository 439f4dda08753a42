#include "EventEditorActions.h"

#include "EventActions.h"
#include "UndoHistory.h"
#include "WindowQueries.h"
#include "WindowState.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/EventAccessSettings.h"
#include "model/EventReminders.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/events/CalendarMutationController.h"
#include "ui/calendar/DayCalendarItem.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The access settings an undo writes back: the event's former value of each
// field the edit changes, none for the others.
std::optional<QString> formerAccess(const CalendarEventRecord &event,
                                    const std::optional<QString> &editedAccess)
{
    const auto edited = EventAccessSettings::decode(editedAccess);
    if (!edited)
        return std::nullopt;
    const auto former = EventAccessSettings::decode(event.accessSettingsJSON());
    return EventAccessSettings::jsonString(
        edited->visibility && former ? former->visibility : std::nullopt,
        edited->transparency && former ? former->transparency : std::nullopt);
}

std::optional<QString> formerReminders(const CalendarEventRecord &event)
{
    if (event.remindersJSON())
        return event.remindersJSON();
    return EventReminders::jsonString(true, std::nullopt);
}

// The former value of each field that the save changes, and nothing of the
// others: their undo must not write back over what a sync brings meanwhile.
EventActions::KeptEdit keptForUndo(const CalendarEventRecord &event,
                                   const EventEditorSaveValues::Fields &current,
                                   const EventEditorSaveValues::Fields &saved,
                                   const EventEditorSaveValues &values)
{
    EventActions::KeptEdit kept;
    if (saved.title != current.title)
        kept.title = current.title;
    if (saved.isAllDay != current.isAllDay || saved.start != current.start ||
        saved.end != current.end)
        kept.times = EventActions::KeptTimes{current.start, current.end, current.isAllDay};
    if (saved.notes != current.notes)
        kept.notes = current.notes;
    if (saved.location != current.location)
        kept.location = current.location;
    if (values.eventColorID)
        kept.eventColorID = event.eventColorID().value_or(QString());
    if (values.remindersJSON)
        kept.remindersJSON = formerReminders(event);
    kept.accessSettingsJSON = formerAccess(event, values.accessSettingsJSON);
    return kept;
}

// The values the save wrote, for the fields whose former values were kept:
// what its redo writes again.
EventActions::KeptEdit editedSide(const EventActions::KeptEdit &former,
                                  const EventEditorSaveValues::Fields &saved,
                                  const EventEditorSaveValues &values)
{
    EventActions::KeptEdit edited;
    if (former.title)
        edited.title = saved.title;
    if (former.times)
        edited.times = EventActions::KeptTimes{saved.start, saved.end, saved.isAllDay};
    if (former.notes)
        edited.notes = saved.notes;
    if (former.location)
        edited.location = saved.location;
    edited.eventColorID = values.eventColorID;
    edited.remindersJSON = values.remindersJSON;
    edited.accessSettingsJSON = values.accessSettingsJSON;
    return edited;
}

} // namespace

EventEditorActions::EventEditorActions(const Services &services) : m_s(services)
{}

EventEditorSaveValues::Fields
EventEditorActions::fieldsToSave(const CalendarEventRecord &event,
                                 const EventEditorSaveValues &values) const
{
    const EventEditorSaveValues::Fields &opening = values.opening;
    EventEditorSaveValues::Fields fields = values.edited;
    if (fields.title == opening.title)
        fields.title = event.title();
    if (fields.notes == opening.notes)
        fields.notes = event.notes().value_or(QString());
    if (fields.location == opening.location)
        fields.location = event.location().value_or(QString());
    // The flag and the dates go together: either may change what the others mean.
    const bool datesUntouched = fields.isAllDay == opening.isAllDay &&
                                fields.start == opening.start && fields.end == opening.end;
    const std::optional<QDateTime> start = EventActions::currentStart(event);
    const std::optional<QDateTime> end = EventActions::currentEnd(event);
    if (datesUntouched && start && end) {
        fields.isAllDay = event.isAllDay();
        fields.start = *start;
        fields.end = *end;
    }
    return fields;
}

std::optional<QString>
EventEditorActions::saveEventEditor(const std::shared_ptr<CalendarEventRecord> &event,
                                    const EventEditorSaveValues &values)
{
    // Gone from the cache or deleted meanwhile: saving would queue a write
    // for an event Google may no longer have.
    if (!event->isInContext() || event->localDeletedAt())
        return changedMeanwhileText;
    if (const auto refusal = m_s.eventActions.refusal(*event, EventActions::Change::edit))
        return refusal;
    const EventEditorSaveValues::Fields fields = fieldsToSave(*event, values);
    const EventEditorSaveValues::Fields current{
        event->title(),
        event->notes().value_or(QString()),
        event->location().value_or(QString()),
        event->isAllDay(),
        EventActions::currentStart(*event).value_or(fields.start),
        EventActions::currentEnd(*event).value_or(fields.end)};
    const EventActions::KeptEdit kept = keptForUndo(*event, current, fields, values);
    if (!m_s.calendarMutations.updateEvent(event, fields.title, fields.start, fields.end,
                                           fields.isAllDay, m_s.signIn, m_s.context, fields.notes,
                                           fields.location, values.eventColorID,
                                           values.remindersJSON, values.accessSettingsJSON))
        return takeControllerRefusal();
    m_s.eventActions.registerEdit(event, kept, editedSide(kept, fields, values));
    m_s.state.bumpCalendarDataRevision();
    return std::nullopt;
}

std::optional<QString>
EventEditorActions::createEvent(const EventEditorSaveValues &values,
                                const std::function<void(const QString &)> &onCreated)
{
    return create(values, std::nullopt, onCreated);
}

std::optional<QString> EventEditorActions::createEventSeries(const EventEditorSaveValues &values,
                                                             const CalendarSeriesDraft &draft)
{
    return create(values, draft);
}

std::optional<QString>
EventEditorActions::create(const EventEditorSaveValues &values,
                           const std::optional<CalendarSeriesDraft> &draft,
                           const std::function<void(const QString &)> &onCreated)
{
    m_s.state.calendarRequests().newEventTitle = QString();
    bool writable = false;
    for (const auto &calendar : m_s.queries.calendars())
        writable = writable || (calendar->remoteID() == values.calendarID && calendar->canWrite());
    if (!writable)
        return noWritableCalendarText;
    const EventEditorSaveValues::Fields &fields = values.edited;
    // A series carries its own zone in its draft.
    const auto record = m_s.calendarMutations.createEvent(
        fields.title, fields.start, fields.end, fields.isAllDay, values.calendarID,
        colorHexFor(values), m_s.signIn, m_s.context, fields.notes, fields.location,
        values.eventColorID, values.remindersJSON, draft, values.accessSettingsJSON,
        draft ? std::nullopt : values.timeZoneID);
    if (!record->isInContext())
        return takeControllerRefusal();
    if (!draft)
        registerCreation(record);
    m_s.state.bumpCalendarDataRevision();
    if (onCreated)
        onCreated(DayCalendarItem::idOf(*record));
    return std::nullopt;
}

// The palette's colour for the chosen colour ID, else the calendar's.
std::optional<QString> EventEditorActions::colorHexFor(const EventEditorSaveValues &values) const
{
    const QJsonObject palette =
        QJsonDocument::fromJson(
            m_s.settings.string(SettingsKeys::eventColorPalette).value_or(QString()).toUtf8())
            .object();
    if (values.eventColorID && palette.value(*values.eventColorID).isString())
        return palette.value(*values.eventColorID).toString();
    for (const auto &calendar : m_s.queries.calendars()) {
        if (calendar->remoteID() == values.calendarID)
            return calendar->colorHex();
    }
    return std::nullopt;
}

void EventEditorActions::registerCreation(const std::shared_ptr<CalendarEventRecord> &event)
{
    // Kept before the undo takes the event back: a create withdrawn unsent
    // leaves no event, and the redo makes it anew from these values.
    auto kept = std::make_shared<EventActions::KeptEvent>();
    EventActions &actions = m_s.eventActions;
    m_s.undo.registerEventUndo(
        event, createActionName,
        [&actions, kept](const std::shared_ptr<CalendarEventRecord> &created) {
            *kept = actions.keep(*created);
            return actions.takeBack(created);
        },
        [&actions, kept](const std::shared_ptr<CalendarEventRecord> &withdrawn) {
            return actions.bringBack(withdrawn, *kept);
        });
}

// The editor shows the refusal itself; the calendar screen need not repeat it.
std::optional<QString> EventEditorActions::takeControllerRefusal()
{
    std::optional<QString> refusal = m_s.calendarMutations.errorMessage();
    m_s.calendarMutations.setErrorMessage(std::nullopt);
    return refusal.value_or(CalendarMutationController::createSaveFailedMessage);
}
