#include "ui/events/EventEditorSubmission.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/EventAccessSettings.h"
#include "model/EventOptionsError.h"
#include "model/EventReminders.h"
#include "model/LocalTimeResolver.h"
#include "ui/events/EventAccessRules.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorPending.h"
#include "ui/events/EventEditorState.h"

namespace {

const QStringList supportedVisibilities = {QStringLiteral("default"), QStringLiteral("private"),
                                           QStringLiteral("public"),
                                           QStringLiteral("confidential")};
const QStringList supportedTransparencies = {QStringLiteral("opaque"),
                                             QStringLiteral("transparent")};

bool hasWritableCalendar(const EventEditorState &state)
{
    for (const auto &calendar : state.calendars) {
        if (calendar->remoteID() == state.selectedCalendarID &&
            (calendar->accessRole() == u"owner" || calendar->accessRole() == u"writer"))
            return true;
    }
    return false;
}

bool areDatesInOrder(const EventEditorState &state)
{
    if (!state.isAllDay)
        return state.end > state.start;
    const QTimeZone zone = state.seriesCalendar();
    return LocalTimeResolver::dateIn(state.end, zone) >=
           LocalTimeResolver::dateIn(state.start, zone);
}

bool remindersChanged(const EventEditorState &state)
{
    return state.reminders != state.initialReminders;
}

std::optional<QString> colorID(const EventEditorState &state)
{
    if (!state.optionsWereLoaded)
        return std::nullopt;
    if (state.existingEvent && state.selectedColorID == state.originalColorID)
        return std::nullopt;
    return state.selectedColorID;
}

std::optional<QString> remindersJSON(const EventEditorState &state)
{
    if (!state.optionsWereLoaded || (state.existingEvent && !remindersChanged(state)))
        return std::nullopt;
    return EventReminders::jsonString(state.reminders.useDefault, state.reminders.overrides);
}

bool isAccessChangeAllowed(const EventEditorState &state, const EventEditorPending &pending)
{
    const EventAccessSettings &edited = state.access;
    return EventAccessRules::canEditAccess(state, pending) &&
           (!edited.visibility || supportedVisibilities.contains(*edited.visibility)) &&
           (!edited.transparency || supportedTransparencies.contains(*edited.transparency)) &&
           state.accessAcknowledged;
}

// The texts, the flag and the dates as they are handed over; the dates as
// the form holds them when they cannot be converted.
EventEditorSaveValues::Fields fields(const EventEditorState &state)
{
    EventEditorSaveValues::Fields fields;
    fields.title = state.visibleTitle().trimmed();
    fields.notes = state.sharedNotes ? state.sharedNotes->get() : state.notes;
    fields.location = state.location;
    fields.isAllDay = state.isAllDay;
    const auto dates = EventEditorSubmission::datesToSave(state);
    fields.start = dates ? dates->first : state.start;
    fields.end = dates ? dates->second : state.end;
    return fields;
}

bool isNewSeries(const EventEditorState &state)
{
    return state.repeats && !state.existingEvent;
}

std::optional<QString> seriesRefusal(const EventEditorState &state,
                                     const CalendarSeriesDraft &draft,
                                     const EventEditorSaveValues::Fields &edited)
{
    if (!draft.validate() || !state.seriesAcknowledged || !state.saveSeries)
        return EventEditorSubmission::seriesMessage;
    try {
        draft.creationBody(QJsonObject(), EventEditorSubmission::dryRunCreationID, edited.start,
                           edited.end, edited.isAllDay);
    } catch (const CalendarSeriesCreationError &error) {
        return error.description();
    }
    return std::nullopt;
}

} // namespace

namespace EventEditorSubmission {

bool canSave(const EventEditorState &state, const EventEditorPending &pending)
{
    if (!state.recurrenceWasLoaded)
        return false;
    if (state.existingEvent && !state.existingEvent->isSingleOccurrence())
        return false;
    if (pending.hasPendingTimeZoneChange() || pending.hasPendingMove() ||
        pending.hasStoppedEdits() || pending.hasPendingSeriesOperation())
        return false;
    if (!state.detailsWereLoaded || !state.optionsWereLoaded)
        return false;
    if (state.visibleTitle().trimmed().isEmpty() || !hasWritableCalendar(state))
        return false;
    return state.isAllDay || (state.startTimeIsValid && state.endTimeIsValid);
}

std::optional<std::pair<QDateTime, QDateTime>> datesToSave(const EventEditorState &state)
{
    if (!state.isAllDay)
        return std::pair{state.start, state.end};
    const QTimeZone zone = state.seriesCalendar();
    const QTimeZone system = QTimeZone::systemTimeZone();
    const QDate first = LocalTimeResolver::dateIn(state.start, zone);
    const QDate last = LocalTimeResolver::dateIn(state.end, zone);
    const QDateTime start = LocalTimeResolver::startOfDay(first, system);
    const QDateTime lastStart = LocalTimeResolver::startOfDay(last, system);
    const QDateTime end = LocalTimeResolver::startOfDay(last.addDays(1), system);
    if (!start.isValid() || !lastStart.isValid() || !end.isValid() || lastStart < start)
        return std::nullopt;
    return std::pair{start, end};
}

Outcome prepare(const EventEditorState &state, const EventEditorState &opening,
                const EventEditorPending &pending)
{
    Outcome outcome;
    if (!areDatesInOrder(state)) {
        outcome.refusal = state.isAllDay ? allDayOrderMessage : timedOrderMessage;
        return outcome;
    }
    if (!datesToSave(state)) {
        outcome.refusal = dateRangeMessage;
        return outcome;
    }
    if (remindersChanged(state) &&
        !EventReminders::validate(state.reminders.useDefault, state.reminders.overrides)) {
        outcome.refusal = EventOptionsError::sentence(EventOptionsError::Case::invalid);
        return outcome;
    }
    const EventAccessSettings changes =
        EventAccessSettings::changes(state.access, state.initialAccess);
    if (changes.visibility || changes.transparency) {
        if (!isAccessChangeAllowed(state, pending)) {
            outcome.refusal = accessMessage;
            outcome.opensAccess = true;
            return outcome;
        }
        outcome.values.accessSettingsJSON =
            EventAccessSettings::jsonString(changes.visibility, changes.transparency);
    }
    outcome.values.opening = fields(opening);
    outcome.values.edited = fields(state);
    outcome.values.calendarID = state.selectedCalendarID;
    outcome.values.eventColorID = colorID(state);
    outcome.values.remindersJSON = remindersJSON(state);
    if (isNewSeries(state)) {
        const CalendarSeriesDraft draft = EventEditorDates::seriesDraft(state);
        outcome.refusal = seriesRefusal(state, draft, outcome.values.edited);
        outcome.draft = draft;
        return outcome;
    }
    if (!state.existingEvent && !state.isAllDay)
        outcome.values.timeZoneID = state.seriesTimeZoneID;
    return outcome;
}

} // namespace EventEditorSubmission
