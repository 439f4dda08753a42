#pragma once

#include "model/CalendarSeriesDraft.h"
#include "ui/events/EventEditorSaveValues.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class CalendarMutationController;
class EventActions;
class GoogleSignInService;
class ModelContext;
class Settings;
class UndoHistory;
class WindowQueries;
class WindowState;

// What the event editor's save does in the main window: an existing event
// gets the edit with one undo step, a new event or series is created. Each
// returns the text of its refusal, which the editor shows in its own message
// line while it keeps the input, or none when the change is stored; a
// refusal changes nothing and registers no undo step.
class EventEditorActions
{
public:
    static inline const QString createActionName = QStringLiteral("予定の追加");
    static inline const QString changedMeanwhileText =
        QStringLiteral("状態が変更されたため操作を中止しました。画面を開き直してください。");
    static inline const QString noWritableCalendarText =
        QStringLiteral("選択したカレンダーへの書き込み権限がありません。");

    struct Services
    {
        WindowState &state;
        const WindowQueries &queries;
        UndoHistory &undo;
        EventActions &eventActions;
        CalendarMutationController &calendarMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
        Settings &settings;
    };

    explicit EventEditorActions(const Services &services);

    // Saves the editor of `event`. A text, the notes, the location, or the
    // all-day flag with the dates, that the user left at its opening value
    // is saved as the event holds it now, so that a change a sync brought
    // in meanwhile survives. The editor's calendar and zone are not used.
    std::optional<QString> saveEventEditor(const std::shared_ptr<CalendarEventRecord> &event,
                                           const EventEditorSaveValues &values);
    // Creates the new event with its edited values; undo deletes it again,
    // and redo brings it back. `onCreated` learns the new item's grid identity
    // (DayCalendarItem::idOf).
    std::optional<QString> createEvent(const EventEditorSaveValues &values,
                                       const std::function<void(const QString &)> &onCreated = {});
    // Creates a recurring series; it cannot be undone, so no step is kept.
    std::optional<QString> createEventSeries(const EventEditorSaveValues &values,
                                             const CalendarSeriesDraft &draft);

private:
    // Undo takes the new event back; redo brings it back.
    void registerCreation(const std::shared_ptr<CalendarEventRecord> &event);
    EventEditorSaveValues::Fields fieldsToSave(const CalendarEventRecord &event,
                                               const EventEditorSaveValues &values) const;
    std::optional<QString> create(const EventEditorSaveValues &values,
                                  const std::optional<CalendarSeriesDraft> &draft,
                                  const std::function<void(const QString &)> &onCreated = {});
    std::optional<QString> colorHexFor(const EventEditorSaveValues &values) const;
    std::optional<QString> takeControllerRefusal();

    Services m_s;
};
