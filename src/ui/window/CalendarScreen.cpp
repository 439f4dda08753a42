#include "CalendarScreen.h"

#include "AccountGuard.h"
#include "DeletedListChoicePresenter.h"
#include "EventActions.h"
#include "EventDeleteConfirmation.h"
#include "EventEditorPresenter.h"
#include "OperationSheetPresenter.h"
#include "QuickCapturePresenter.h"
#include "SyncScheduler.h"
#include "TaskActions.h"
#include "TaskEditorPresenter.h"
#include "WindowPresentations.h"
#include "WindowQueries.h"
#include "WindowState.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "model/WritableTaskLists.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"

#include <QAbstractButton>
#include <QLayout>
#include <QMessageBox>
#include <QVBoxLayout>

CalendarScreen::CalendarScreen(const Services &services, QWidget &slot)
    : m_s(services), m_slot(slot)
{
    if (!m_slot.layout()) {
        auto *layout = new QVBoxLayout(&m_slot);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    try {
        m_rangeIndex = std::make_unique<CalendarRangeIndex>(m_s.context,
                                                            CalendarRangeIndex::Filing::afterStart);
    } catch (...) {
        // The window still works; the calendar shows no events.
    }
}

// The screen reads the index: it goes first.
CalendarScreen::~CalendarScreen()
{
    delete m_view;
}

void CalendarScreen::update(bool shown)
{
    if (!shown) {
        if (m_view) {
            m_mode = m_view->navigation().displayMode;
            m_view->hide();
            // Later: one of its own actions may have led here.
            m_view->deleteLater();
            m_view = nullptr;
        }
        return;
    }
    if (!m_view) {
        m_view = new WeekCalendarView(m_s.context, m_rangeIndex.get(), m_s.settings, m_s.clock,
                                      m_s.session, &m_slot);
        m_slot.layout()->addWidget(m_view);
        m_view->setDisplayMode(m_mode);
    }
    m_view->setInputs(inputs());
}

void CalendarScreen::focusGrid()
{
    QWidget *grid = m_view->navigation().displayMode == CalendarDisplayMode::month
                        ? static_cast<QWidget *>(m_view->monthGrid())
                        : m_view->weekTimeGrid()->canvas();
    grid->setFocus(Qt::OtherFocusReason);
}

WeekCalendarInputs CalendarScreen::inputs()
{
    const WindowQueries &queries = m_s.queries;
    const bool signedIn = m_s.signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
    WeekCalendarInputs in;
    in.email = m_s.signIn.state().email();
    in.visibleTaskListIDs = queries.visibleTaskListIDs();
    in.visibleCalendarIDs = queries.visibleCalendarIDs();
    in.locallyHiddenTaskIDs = queries.hiddenTaskIDsInForce(m_s.state.locallyHiddenTaskIDs());
    for (const auto &task : queries.liveTasks()) {
        if (in.visibleTaskListIDs.contains(task->taskListID()) &&
            !in.locallyHiddenTaskIDs.contains(task->remoteID()))
            in.allTasks.append(task);
    }
    in.locallyHiddenEventKeys = queries.hiddenEventKeysInForce(m_s.state.locallyHiddenEventKeys());
    in.dataRevision = m_s.state.calendarDataRevision();
    in.defaultWriteCalendarID = queries.defaultWriteCalendarID();
    TaskSyncController &taskSync = m_s.syncs.taskSync();
    CalendarSyncController &calendarSync = m_s.syncs.calendarSync();
    in.taskSyncDate = taskSync.lastSyncedAt();
    in.calendarSyncDate = calendarSync.lastSyncedAt();
    in.taskBackOffUntil = taskSync.backOffUntil();
    in.calendarBackOffUntil = calendarSync.backOffUntil();
    in.mutationError = m_s.taskMutations.errorMessage();
    in.taskSyncError = taskSync.errorMessage();
    in.calendarError = calendarSync.errorMessage();
    in.calendarMutationError = m_s.calendarMutations.errorMessage();
    in.canRetryCalendarMutation = queries.hasCalendarChangesToSend();
    in.canRetryTaskMutation = queries.hasTaskChangesToSend();
    in.storeTakesWrites = m_s.context.takesWrites();
    in.syncHeld = m_s.syncs.heldMessage();
    in.canCreateTask = signedIn && !WritableTaskLists::of(queries.taskLists()).isEmpty();
    in.canCreateEvent = signedIn && !queries.writableCalendarIDs().isEmpty();
    in.sampleMode = m_s.sampleMode;
    in.isCompactWindow = m_s.isCompactWindow();
    in.writableCalendarIDs = queries.writableCalendarIDs();
    in.themeAccent = DorvikThemeAccent::fromSettings(m_s.settings);
    in.colorOverrides = CalendarColorOverrides::fromSettings(m_s.settings);
    in.displayStyle = calendarEventDisplayStyleFromText(
        m_s.settings.string(SettingsKeys::calendarEventDisplayStyle).value_or(QString()));
    TaskMutationController *taskMutations = &m_s.taskMutations;
    in.isShowingCompletionFeedback = [taskMutations](const TaskRecord &task) {
        return taskMutations->isShowingCompletionFeedback(task);
    };

    TaskActions *tasks = &m_s.taskActions;
    EventActions *events = &m_s.eventActions;
    TaskEditorPresenter *taskEditor = &m_s.taskEditor;
    QuickCapturePresenter *captures = &m_s.quickCapture;
    CalendarRequests *requests = &m_s.state.calendarRequests();
    SyncScheduler *syncs = &m_s.syncs;
    in.toggle = [tasks](const auto &task) { tasks->toggleTaskCompletion(task); };
    in.moveDue = [tasks](const auto &task, const QString &key) { tasks->moveTaskDue(task, key); };
    in.retry = [tasks] { tasks->retryTaskMutations(); };
    in.retryTaskSync = [syncs] { syncs->requestTaskSync(); };
    in.retryCalendar = [syncs] { syncs->requestCalendarSync(); };
    in.manualSync = [syncs] { return syncs->runManualSync(); };
    in.retryCalendarMutation = [syncs] { syncs->retryCalendarMutations(); };
    in.moveEvent = [events](const auto &event, const QDateTime &start) {
        events->moveEvent(event, start);
    };
    in.refuseEventMove = [events](const auto &event) { events->refuseReadOnlyMove(*event); };
    in.editEvent = [editor = &m_s.eventEditor](const auto &event) {
        editor->openEventEditor(event);
    };
    in.deleteTask = [tasks](const auto &task) { tasks->deleteTask(task); };
    in.edit = [taskEditor](const auto &task) { taskEditor->openTaskEditor(task); };
    in.createTask = [taskEditor] { taskEditor->openNewTaskCapture(); };
    in.deleteEvent = [this](const auto &event) { requestEventDeletion(event); };
    in.quickAdd = [captures](const QDate &day) { captures->presentQuickAdd(day); };
    // Decided when the screen got its inputs, as the window stood then.
    const bool canCreateEventNow = in.canCreateEvent;
    in.quickAddEvent = [captures, requests, canCreateEventNow](const QDateTime &start) {
        if (!canCreateEventNow)
            return;
        requests->newEventStart = start;
        captures->presentNewEvent();
    };
    in.scheduleTask = [captures, requests, canCreateEventNow](const auto &task,
                                                              const QDateTime &start) {
        if (!canCreateEventNow)
            return;
        requests->newEventTitle = task->title();
        requests->newEventStart = start;
        captures->presentNewEvent();
    };
    in.createEvent = [captures, requests] {
        requests->newEventStart.reset();
        captures->presentNewEvent();
    };
    in.disconnect = [guard = &m_s.accountGuard] { guard->signOut(); };
    in.openSettings = m_s.openSettings;
    if (m_s.deletedListChoice.waitingTask())
        in.chooseListForStoppedCreate = [choice = &m_s.deletedListChoice] { choice->present(); };
    if (const auto stopped = queries.taskOfStopMessage())
        in.openStoppedTask = [taskEditor, stopped] { taskEditor->openTaskEditor(stopped); };
    return in;
}

void CalendarScreen::requestEventDeletion(const std::shared_ptr<CalendarEventRecord> &event)
{
    CalendarRequests &requests = m_s.state.calendarRequests();
    requests.eventToDelete = event;
    QMessageBox *box = EventDeleteConfirmation::make(*event, &m_s.window);
    QObject::connect(
        box, &QMessageBox::buttonClicked, &m_s.window,
        [this, event](QAbstractButton *button) { answerDeleteConfirmation(event, button); });
    // However the box closes, it no longer asks about this event.
    QObject::connect(box, &QDialog::finished, &m_s.window, [&requests, event] {
        if (requests.eventToDelete == event)
            requests.eventToDelete.reset();
    });
    m_s.presentations.present(PresentationSlot::eventDeleteConfirmation, event->remoteKey(), box);
}

void CalendarScreen::answerDeleteConfirmation(const std::shared_ptr<CalendarEventRecord> &event,
                                              const QObject *button)
{
    switch (EventDeleteConfirmation::answerOf(button)) {
    case EventDeleteConfirmation::trimSeries:
        m_s.operationSheets.open(PresentationSlot::seriesTrimSheet, event);
        break;
    case EventDeleteConfirmation::deleteSeries:
        m_s.operationSheets.open(PresentationSlot::seriesDeleteSheet, event);
        break;
    case EventDeleteConfirmation::deleteEvent:
        m_s.eventActions.deleteEvent(event);
        break;
    case EventDeleteConfirmation::cancel:
        break;
    }
    m_s.state.calendarRequests().eventToDelete.reset();
}
