#pragma once

#include "ui/events/EventEditorSheet.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CalendarEventRecord;
class CalendarMutationController;
class CalendarRecord;
class Clock;
class EventEditorActions;
class ModelContext;
class OperationSheetPresenter;
class Settings;
class WindowPresentations;
class WindowQueries;
class WindowState;

// The window's event editor: one event at a time, in the editor slot under
// the event's remote key as it was when the editor opened, so that a key
// Google gives the event later still closes the right editor. Closing the
// editor, however it closes, forgets the event it showed.
class EventEditorPresenter : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        WindowState &state;
        const WindowQueries &queries;
        const OperationSheetPresenter &sheets;
        EventEditorActions &actions;
        WindowPresentations &presentations;
        ModelContext &context;
        CalendarMutationController &calendarMutations;
        const Settings &settings;
        const Clock &clock;
        bool sampleMode = false;
    };

    explicit EventEditorPresenter(const Services &services, QObject *parent = nullptr);

    void openEventEditor(const std::shared_ptr<CalendarEventRecord> &event);
    const std::shared_ptr<CalendarEventRecord> &editingEvent() const { return m_event; }
    // The sheet showing the event; null when none shows.
    EventEditorSheet *sheet() const { return m_sheet; }

Q_SIGNALS:
    void editingEventChanged();

private:
    // The sheet the editor asks for, built by the window's operation sheets.
    QDialog *makeOperationSheet(EventEditorSheet::Operation operation,
                                const std::shared_ptr<CalendarEventRecord> &event,
                                const QList<std::shared_ptr<CalendarRecord>> &calendars,
                                std::function<void()> completed) const;

    Services m_s;
    std::shared_ptr<CalendarEventRecord> m_event;
    QPointer<EventEditorSheet> m_sheet;
};
