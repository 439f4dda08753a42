#include "CalendarScreen.h"

#include "ContentView.h"
#include "DeletedListChoicePresenter.h"
#include "EventActions.h"
#include "EventDeleteConfirmation.h"
#include "OperationSheetPresenter.h"
#include "QuickCapturePresenter.h"
#include "SyncScheduler.h"
#include "TaskActions.h"
#include "TaskEditorPresenter.h"
#include "WindowPresentations.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"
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
    ContentView &window = m_s.window;
    WeekCalendarInputs in;
    in.email = window.signInState().email();
    in.visibleTaskListIDs = window.queries().visibleTaskListIDs();
    in.visibleCalendarIDs = window.queries().visibleCalendarIDs();
    in.locallyHiddenTaskIDs = window.hiddenTaskIDsInForce();
    for (const auto &task : window.queries().liveTasks()) {
        if (in.visibleTaskListIDs.contains(task->taskListID()) &&
            !in.locallyHiddenTaskIDs.contains(task->remoteID()))
            in.allTasks.append(task);
    }
    in.locallyHiddenEventKeys = window.hiddenEventKeysInForce();
    in.dataRevision = window.calendarDataRevision();
    in.defaultWriteCalendarID = window.queries().defaultWriteCalendarID();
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
    in.canRetryCalendarMutation = window.queries().hasCalendarChangesToSend();
    in.canRetryTaskMutation = window.queries().hasTaskChangesToSend();
    in.storeTakesWrites = m_s.context.takesWrites();
    in.syncHeld = m_s.syncs.heldMessage();
    in.canCreateTask = window.canCreateTask();
    in.canCreateEvent = window.canCreateEvent();
    in.sampleMode = window.sampleMode();
    in.isCompactWindow = window.isCompactWindow();
    in.writableCalendarIDs = window.queries().writableCalendarIDs();
    in.themeAccent = window.themeAccent();
    in.colorOverrides = window.calendarColorOverrides();
    in.displayStyle = window.calendarEventDisplayStyle();
    TaskMutationController *taskMutations = &m_s.taskMutations;
    in.isShowingCompletionFeedback = [taskMutations](const TaskRecord &task) {
        return taskMutations->isShowingCompletionFeedback(task);
    };

    ContentView *view = &window;
    SyncScheduler *syncs = &m_s.syncs;
    in.toggle = [view](const auto &task) { view->taskActions().toggleTaskCompletion(task); };
    in.moveDue = [view](const auto &task, const QString &key) {
        view->taskActions().moveTaskDue(task, key);
    };
    in.retry = [view] { view->taskActions().retryTaskMutations(); };
    in.retryTaskSync = [syncs] { syncs->requestTaskSync(); };
    in.retryCalendar = [syncs] { syncs->requestCalendarSync(); };
    in.manualSync = [syncs] { return syncs->runManualSync(); };
    in.retryCalendarMutation = [syncs] { syncs->retryCalendarMutations(); };
    in.moveEvent = [view](const auto &event, const QDateTime &start) {
        view->eventActions().moveEvent(event, start);
    };
    in.refuseEventMove = [view](const auto &event) {
        view->eventActions().refuseReadOnlyMove(*event);
    };
    in.editEvent = [view](const auto &event) { view->openEventEditor(event); };
    in.deleteTask = [view](const auto &task) { view->taskActions().deleteTask(task); };
    in.edit = [view](const auto &task) { view->taskEditor().openTaskEditor(task); };
    in.createTask = [view] { view->taskEditor().openNewTaskCapture(); };
    in.deleteEvent = [this](const auto &event) { requestEventDeletion(event); };
    in.quickAdd = [view](const QDate &day) { view->quickCapture().presentQuickAdd(day); };
    // Decided when the screen got its inputs, as the window stood then.
    const bool canCreateEventNow = in.canCreateEvent;
    in.quickAddEvent = [view, canCreateEventNow](const QDateTime &start) {
        if (!canCreateEventNow)
            return;
        view->calendarRequests().newEventStart = start;
        view->quickCapture().presentNewEvent();
    };
    in.scheduleTask = [view, canCreateEventNow](const auto &task, const QDateTime &start) {
        if (!canCreateEventNow)
            return;
        view->calendarRequests().newEventTitle = task->title();
        view->calendarRequests().newEventStart = start;
        view->quickCapture().presentNewEvent();
    };
    in.createEvent = [view] {
        view->calendarRequests().newEventStart.reset();
        view->quickCapture().presentNewEvent();
    };
    in.disconnect = [view] { view->signOut(); };
    in.openSettings = [view] { Q_EMIT view->settingsRequested(); };
    if (window.deletedListChoice().waitingTask())
        in.chooseListForStoppedCreate = [view] { view->deletedListChoice().present(); };
    return in;
}

void CalendarScreen::requestEventDeletion(const std::shared_ptr<CalendarEventRecord> &event)
{
    ContentView::CalendarRequests &requests = m_s.window.calendarRequests();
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
        m_s.window.operationSheets().open(PresentationSlot::seriesTrimSheet, event);
        break;
    case EventDeleteConfirmation::deleteSeries:
        m_s.window.operationSheets().open(PresentationSlot::seriesDeleteSheet, event);
        break;
    case EventDeleteConfirmation::deleteEvent:
        m_s.window.eventActions().deleteEvent(event);
        break;
    case EventDeleteConfirmation::cancel:
        break;
    }
    m_s.window.calendarRequests().eventToDelete.reset();
}
