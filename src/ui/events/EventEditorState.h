#pragma once

#include "model/CalendarSeriesDraft.h"
#include "model/EventAccessSettings.h"
#include "model/EventReminders.h"
#include "ui/events/EventEditorSaveValues.h"
#include "ui/events/QuickCaptureKind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class CalendarRecord;

// What the event editor needs of its surroundings when it opens: the time, the
// zones and the stored colour palette.
struct EventEditorEnvironment
{
    QDateTime now;
    // The zone new events are created in.
    QTimeZone defaultEventTimeZone = QTimeZone::systemTimeZone();
    // The setting "Nimbrel.eventColorPalette" as stored; "{}" when unset.
    QString paletteRaw = QStringLiteral("{}");
};

// Every value of the event form, in the order the form declares them. The
// form edits these; nothing here is written to the cache. Dates are instants;
// an all-day event's `end` is its last day, inclusive.
struct EventEditorState
{
    // The presenter's saves: the text of a refusal, which the form shows
    // while it keeps its input, or none when the change was stored.
    using SaveSeries = std::function<std::optional<QString>(const EventEditorSaveValues &,
                                                            const CalendarSeriesDraft &)>;
    using Save = std::function<std::optional<QString>(const EventEditorSaveValues &)>;
    using CalendarList = QList<std::shared_ptr<CalendarRecord>>;

    SaveSeries saveSeries;
    bool repeats = false;
    CalendarSeriesDraft::Frequency seriesFrequency = CalendarSeriesDraft::Frequency::weekly;
    int seriesInterval = 1;
    int seriesCount = 12;
    bool showingSeriesSettings = false;
    CalendarSeriesDraft::Ending seriesEnding = CalendarSeriesDraft::Ending::count;
    QDateTime seriesUntil;
    // 1 = Sunday ... 7 = Saturday.
    QSet<int> seriesWeekdays;
    bool showingSeriesUntilCalendar = false;
    bool seriesAcknowledged = false;
    QString seriesTimeZoneID;
    bool showingStoredTimeZones = false;
    std::optional<EditorBinding<QuickCaptureKind>> creationKind;
    std::optional<EditorBinding<QString>> sharedTitle;
    std::optional<EditorBinding<QString>> sharedNotes;
    CalendarList calendars;
    std::shared_ptr<CalendarEventRecord> existingEvent;
    bool sampleMode = false;
    std::function<void()> didMove;
    Save save;
    bool showingMove = false;
    bool showingSeriesMetadata = false;
    bool showingSeriesSplit = false;
    QString title;
    QString notes;
    QString location;
    bool detailsWereLoaded = true;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    std::optional<QString> validationMessage;
    std::optional<QString> activeDateField;
    std::optional<QString> hoveredDateField;
    int datePickerSelection = 0;
    bool showingCalendarChoices = false;
    QString selectedCalendarID;
    bool startTimeIsValid = true;
    bool endTimeIsValid = true;
    bool didSubmit = false;
    bool titleIsFocused = false;
    QString paletteRaw = QStringLiteral("{}");
    QString selectedColorID;
    EventReminders reminders = calendarDefaultReminders();
    bool showsOptions = false;
    bool showsColorPalette = false;
    bool optionsWereLoaded = true;
    QString originalColorID;
    EventReminders initialReminders = calendarDefaultReminders();
    EventAccessSettings initialAccess = defaultAccess();
    EventAccessSettings access = defaultAccess();
    bool showsAccess = false;
    bool accessAcknowledged = false;
    bool confirmsAccessDiscard = false;
    bool showingRichNotes = false;
    bool showsNotesSource = false;
    bool recurrenceWasLoaded = true;

    static inline const QString startFieldTitle = QStringLiteral("開始日");
    static inline const QString endFieldTitle = QStringLiteral("終了日");

    // The form for `existingEvent`, or for a new event when it is null.
    static EventEditorState initial(CalendarList calendars, const QString &initialCalendarID,
                                    std::shared_ptr<CalendarEventRecord> existingEvent,
                                    const std::optional<QDateTime> &initialStart,
                                    const QString &initialTitle,
                                    std::optional<EditorBinding<QuickCaptureKind>> creationKind,
                                    std::optional<EditorBinding<QString>> sharedTitle,
                                    std::optional<EditorBinding<QString>> sharedNotes,
                                    bool sampleMode, std::function<void()> didMove,
                                    SaveSeries saveSeries, Save save,
                                    const EventEditorEnvironment &environment);

    // The colour texts of the stored palette by Google colour ID; empty when
    // the text is not a JSON object of texts.
    QHash<QString, QString> palette() const;

    // The start of the day a lenient day key names, in the system's zone.
    static std::optional<QDateTime> gregorianDateForDayKey(const std::optional<QString> &key);

    // The event's dates as the form shows them, without the opening's
    // fallbacks. An all-day event is stored with the day after its last day;
    // the form shows the last day itself.
    static std::optional<QDateTime> storedStart(const CalendarEventRecord &event);
    static std::optional<QDateTime> storedEnd(const CalendarEventRecord &event);

    // The zone of every day, weekday and date text of the form: the one
    // `seriesTimeZoneID` names, else the system's.
    QTimeZone seriesCalendar() const;

    // The title the form shows: the shared one inside quick capture.
    QString visibleTitle() const;

    static EventReminders calendarDefaultReminders() { return {true, std::nullopt}; }
    static EventAccessSettings defaultAccess()
    {
        return {QStringLiteral("default"), QStringLiteral("opaque")};
    }
};
