#include "ui/events/EventEditorState.h"

#include "model/CalendarEventRecord.h"
#include "model/EventTimeZone.h"
#include "model/LenientDayKey.h"
#include "model/LocalTimeResolver.h"
#include "ui/events/EventEditorDates.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 oneHourSeconds = 3600;

void takeExistingValues(EventEditorState &state, const CalendarEventRecord &event)
{
    state.recurrenceWasLoaded = event.recurrenceSynced();
    state.originalColorID = event.eventColorID().value_or(QString());
    state.initialReminders = EventReminders::decode(event.remindersJSON())
                                 .value_or(EventEditorState::calendarDefaultReminders());
    state.initialAccess = EventAccessSettings::decode(event.accessSettingsJSON())
                              .value_or(EventEditorState::defaultAccess());
    state.access = state.initialAccess;
    state.optionsWereLoaded = event.optionsSynced();
    state.selectedCalendarID = event.calendarID();
    state.title = event.title();
    state.notes = event.notes().value_or(QString());
    state.location = event.location().value_or(QString());
    state.detailsWereLoaded = event.detailsSynced();
    state.selectedColorID = state.originalColorID;
    state.reminders = EventReminders::decode(event.remindersJSON())
                          .value_or(EventEditorState::calendarDefaultReminders());
    state.isAllDay = event.isAllDay();
}

QDateTime threeMonthsLater(const QDateTime &start)
{
    const QDateTime later = start.toTimeZone(QTimeZone::systemTimeZone()).addMonths(3);
    return later.isValid() ? later : start;
}

} // namespace

EventEditorState
EventEditorState::initial(CalendarList calendars, const QString &initialCalendarID,
                          std::shared_ptr<CalendarEventRecord> existingEvent,
                          const std::optional<QDateTime> &initialStart, const QString &initialTitle,
                          std::optional<EditorBinding<QuickCaptureKind>> creationKind,
                          std::optional<EditorBinding<QString>> sharedTitle,
                          std::optional<EditorBinding<QString>> sharedNotes, bool sampleMode,
                          std::function<void()> didMove, SaveSeries saveSeries, Save save,
                          const EventEditorEnvironment &environment)
{
    EventEditorState state;
    state.seriesUntil = environment.now;
    state.saveSeries = std::move(saveSeries);
    state.creationKind = std::move(creationKind);
    state.sharedTitle = std::move(sharedTitle);
    state.sharedNotes = std::move(sharedNotes);
    state.calendars = std::move(calendars);
    state.existingEvent = std::move(existingEvent);
    state.sampleMode = sampleMode;
    state.didMove = std::move(didMove);
    state.save = std::move(save);
    state.paletteRaw = environment.paletteRaw;
    const QDateTime fallbackStart =
        initialStart.value_or(EventEditorDates::newEventStart(environment.now));
    if (const auto &event = state.existingEvent) {
        state.seriesTimeZoneID = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        takeExistingValues(state, *event);
        state.start = storedStart(*event).value_or(fallbackStart);
        state.end = storedEnd(*event).value_or(state.start.addSecs(oneHourSeconds));
    } else {
        state.seriesTimeZoneID = QString::fromUtf8(environment.defaultEventTimeZone.id());
        state.selectedCalendarID = initialCalendarID;
        state.title = initialTitle;
        state.start = fallbackStart;
        state.end = state.start.addSecs(oneHourSeconds);
    }
    state.seriesUntil = threeMonthsLater(state.start);
    return state;
}

QHash<QString, QString> EventEditorState::palette() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(paletteRaw.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    QHash<QString, QString> colors;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        colors.insert(it.key(), it.value().toString());
    }
    return colors;
}

std::optional<QDateTime> EventEditorState::gregorianDateForDayKey(const std::optional<QString> &key)
{
    return LenientDayKey::startOfDay(key, QTimeZone::systemTimeZone());
}

std::optional<QDateTime> EventEditorState::storedStart(const CalendarEventRecord &event)
{
    if (event.startAt())
        return event.startAt();
    return gregorianDateForDayKey(event.startDateKey());
}

std::optional<QDateTime> EventEditorState::storedEnd(const CalendarEventRecord &event)
{
    if (event.endAt())
        return event.endAt();
    const std::optional<QDate> after = LenientDayKey::day(event.endDateKey());
    if (!after)
        return std::nullopt;
    const QDateTime last =
        LocalTimeResolver::startOfDay(after->addDays(-1), QTimeZone::systemTimeZone());
    return last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
}

QTimeZone EventEditorState::seriesCalendar() const
{
    return resolvedTimeZone(seriesTimeZoneID, QTimeZone::systemTimeZone());
}

QString EventEditorState::visibleTitle() const
{
    return sharedTitle ? sharedTitle->get() : title;
}
