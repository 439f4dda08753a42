#pragma once

#include "ui/calendar/CalendarDisplayMode.h"

#include <QPointer>

#include <functional>
#include <memory>

class AccountGuard;
class CalendarEventRecord;
class CalendarMutationController;
class CalendarRangeIndex;
class Clock;
class DeletedListChoicePresenter;
class EventActions;
class EventEditorPresenter;
class GoogleSignInService;
class ModelContext;
class OperationSheetPresenter;
class QObject;
class QWidget;
class QuickCapturePresenter;
class SessionMonitor;
class Settings;
class SyncScheduler;
class TaskActions;
class TaskEditorPresenter;
class TaskMutationController;
class WeekCalendarView;
class WindowPresentations;
class WindowQueries;
class WindowState;
struct WeekCalendarInputs;

// Puts the calendar in the window's calendar slot while that section is
// shown, and hands it the window's values and actions on each refresh. A
// screen shown anew starts from today: it is made each time the calendar
// appears and goes when it leaves; only the week or month the user chose
// comes back with it. It also asks before its deletes.
class CalendarScreen
{
public:
    struct Services
    {
        GoogleSignInService &signIn;
        const WindowQueries &queries;
        WindowState &state;
        ModelContext &context;
        Settings &settings;
        Clock &clock;
        SessionMonitor &session;
        TaskMutationController &taskMutations;
        CalendarMutationController &calendarMutations;
        SyncScheduler &syncs;
        WindowPresentations &presentations;
        AccountGuard &accountGuard;
        TaskActions &taskActions;
        EventActions &eventActions;
        TaskEditorPresenter &taskEditor;
        EventEditorPresenter &eventEditor;
        QuickCapturePresenter &quickCapture;
        OperationSheetPresenter &operationSheets;
        DeletedListChoicePresenter &deletedListChoice;
        // The window the delete confirmation asks over.
        QWidget &window;
        bool sampleMode = false;
        std::function<bool()> isCompactWindow;
        std::function<void()> openSettings;
    };

    CalendarScreen(const Services &services, QWidget &slot);
    ~CalendarScreen();

    void update(bool shown);
    // The screen while shown; null otherwise.
    WeekCalendarView *view() const { return m_view; }
    // Gives the keyboard to the week's or the month's grid.
    void focusGrid();
    // Asks before deleting `event`: a confirmation whose answers delete it,
    // lead to the series sheets, or cancel.
    void requestEventDeletion(const std::shared_ptr<CalendarEventRecord> &event);

private:
    WeekCalendarInputs inputs();
    void answerDeleteConfirmation(const std::shared_ptr<CalendarEventRecord> &event,
                                  const QObject *button);

    Services m_s;
    QWidget &m_slot;
    // Null when the cache could not be read: the calendar then shows no events.
    std::unique_ptr<CalendarRangeIndex> m_rangeIndex;
    // A manual sync may end after the screen went with a sign-out.
    QPointer<WeekCalendarView> m_view;
    // The calendar's week or month, kept while another section shows.
    CalendarDisplayMode m_mode = CalendarDisplayMode::month;
};
