#include "ContentView.h"

#include "AccountGuard.h"
#include "CalendarScreen.h"
#include "CompactSidebar.h"
#include "ConnectionView.h"
#include "DeletedListChoicePresenter.h"
#include "EditMenu.h"
#include "EventActions.h"
#include "EventEditorActions.h"
#include "EventEditorPresenter.h"
#include "OperationSheetPresenter.h"
#include "QuickCapturePresenter.h"
#include "QuickCaptureRequests.h"
#include "SidePanel.h"
#include "SyncScheduler.h"
#include "TaskActions.h"
#include "TaskBoardScreen.h"
#include "TaskEditorActions.h"
#include "TaskEditorPresenter.h"
#include "TaskListManagerPresenter.h"
#include "TaskOrderActions.h"
#include "UndoHistory.h"
#include "WindowOverlays.h"
#include "WindowPresentations.h"
#include "WindowState.h"
#include "WriteErrorAlert.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/TaskListRecord.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"
#include "ui/tasks/TaskBoardView.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QUndoStack>

ContentView::ContentView(const Services &services, const Roots &roots, bool sampleMode,
                         QWidget *parent)
    : QWidget(parent), m_context(services.context), m_signIn(services.signIn),
      m_taskMutations(services.taskMutations), m_calendarMutations(services.calendarMutations),
      m_settings(services.settings), m_clock(services.clock), m_session(services.session),
      m_sampleMode(sampleMode), m_queries(m_context, m_taskMutations)
{
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(minimumWidth, minimumHeight);
    buildLayout();
    m_presentations = new WindowPresentations(*this, *m_capturePresenter);
    m_syncs = std::make_unique<SyncScheduler>(
        SyncScheduler::Services{m_signIn, m_context, m_taskMutations, m_calendarMutations,
                                m_settings, m_clock, m_session, *m_presentations,
                                [this] { return m_accountGuard->isAwaitingAnswer(); }},
        roots.tasks, roots.calendar, m_sampleMode);
    m_writeErrorAlert = new WriteErrorAlert(*this);
    m_accountGuard = new AccountGuard({m_signIn, m_context, m_settings, *m_syncs}, *this);
    // Each part is given the parts it uses, so those it uses come first.
    buildActions();
    buildPresenters(roots);
    buildScreens();
    m_queries.reload();
    connectSignals();
    applyColorScheme();
    DorvikTheme::applyThemeAccent(themeAccent());
    refresh();
}

ContentView::~ContentView()
{
    // The screen reads the index; both go before the controllers stop.
    m_calendarScreen.reset();
    m_taskBoardScreen.reset();
    // Steps hold closures over the window's parts; none may run while it goes.
    m_undoHistory->stack().clear();
    // No refresh of the screens already gone while the controllers stop.
    m_syncs->taskSync().disconnect(this);
    m_syncs->calendarSync().disconnect(this);
    m_syncs.reset();
}

// --- Layout ---------------------------------------------------------------------------

void ContentView::buildLayout()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new CompactSidebar(this);
    row->addWidget(m_sidebar);

    m_screens = new QStackedWidget(this);
    m_screens->setObjectName(QStringLiteral("screenStack"));
    m_connectionView = new ConnectionView([this] { connectAccount(); },
                                          [this] { m_signIn.cancelSignIn(); }, m_screens);
    // Filled by the calendar screen and the task board; empty until then.
    m_weekCalendarSlot = new QWidget(m_screens);
    m_weekCalendarSlot->setObjectName(QStringLiteral("weekCalendarSlot"));
    m_taskBoardSlot = new QWidget(m_screens);
    m_taskBoardSlot->setObjectName(QStringLiteral("taskBoardSlot"));
    m_screens->addWidget(m_connectionView);
    m_screens->addWidget(m_weekCalendarSlot);
    m_screens->addWidget(m_taskBoardSlot);
    row->addWidget(m_screens, 1);

    WindowOverlays::Actions actions;
    actions.sidePanel.setTaskListVisible = [this](const auto &list, bool visible) {
        setTaskListVisible(list, visible);
    };
    actions.sidePanel.setCalendarVisible = [this](const auto &calendar, bool visible) {
        setCalendarVisible(calendar, visible);
    };
    actions.sidePanel.close = [this] { setShowingVisibilityPanel(false); };
    actions.sidePanel.retry = [this] { m_syncs->catchUpAfterActivation(); };
    actions.openSeriesResult = [this] { openSeriesResult(); };
    actions.undoFromNotice = [this] { m_undoHistory->undoFromNotice(); };
    m_overlays = new WindowOverlays(*this, *m_screens, std::move(actions));
    m_capturePresenter = new TopAnchoredCapturePresenter(*this, this);
}

void ContentView::buildActions()
{
    m_undoHistory = new UndoHistory(m_signIn, m_context, m_clock, this);
    UndoHistory &undo = *m_undoHistory;
    // Its undo and redo keys work in the window also before the menu bar
    // shows the menu.
    m_editMenu = new EditMenu(undo.stack(), this);
    addActions({m_editMenu->undoAction(), m_editMenu->redoAction()});
    m_taskActions = std::make_unique<TaskActions>(
        TaskActions::Services{m_state, *m_syncs, undo, m_taskMutations, m_signIn, m_context});
    m_eventActions = std::make_unique<EventActions>(
        EventActions::Services{m_state, m_queries, *m_writeErrorAlert, undo, m_calendarMutations,
                               m_signIn, m_context, m_clock});
    m_eventEditorActions = std::make_unique<EventEditorActions>(
        EventEditorActions::Services{m_state, m_queries, undo, *m_eventActions, m_calendarMutations,
                                     m_signIn, m_context, m_settings});
    m_taskOrderActions = std::make_unique<TaskOrderActions>(
        TaskOrderActions::Services{undo, m_taskMutations, m_signIn, m_context});
    m_taskEditorActions = std::make_unique<TaskEditorActions>(TaskEditorActions::Services{
        m_state, *m_taskActions, undo, m_taskMutations, m_signIn, m_context});
}

void ContentView::buildPresenters(const Roots &roots)
{
    m_operationSheets =
        new OperationSheetPresenter({m_state, *m_presentations, m_context, m_signIn, m_settings,
                                     m_clock, roots.calendar, m_sampleMode},
                                    this);
    m_deletedListChoice = new DeletedListChoicePresenter(
        {*this, m_queries, *m_taskActions, m_taskMutations, m_signIn, m_context}, this);
    m_quickCapture = std::make_unique<QuickCapturePresenter>(QuickCapturePresenter::Services{
        m_queries, m_state, *m_eventEditorActions, *m_presentations, *m_taskEditorActions,
        m_context, m_settings, m_clock, [this] { return weekCalendarView(); }});
    m_taskEditor = new TaskEditorPresenter(
        TaskEditorPresenter::Services{m_queries, *m_taskActions, m_settings, *m_presentations,
                                      *m_taskEditorActions, *m_quickCapture, m_context, m_clock},
        this);
    m_eventEditor = new EventEditorPresenter(
        {m_state, m_queries, *m_operationSheets, *m_eventEditorActions, *m_presentations, m_context,
         m_calendarMutations, m_settings, m_clock, m_sampleMode},
        this);
    m_quickCaptureRequests = std::make_unique<QuickCaptureRequests>(
        QuickCaptureRequests::Services{*this, m_state, *m_eventEditor, *m_presentations,
                                       *m_accountGuard, m_signIn, *m_quickCapture, *m_taskEditor});
    m_taskListManager =
        new TaskListManagerPresenter({*m_taskEditor, m_settings, *m_presentations, m_signIn,
                                      m_context, m_clock, roots.tasks, m_sampleMode},
                                     this);
    connect(m_eventEditor, &EventEditorPresenter::editingEventChanged, this,
            [this] { m_state.calendarRequests().editingEvent = m_eventEditor->editingEvent(); });
}

void ContentView::buildScreens()
{
    const auto isCompact = [this] { return m_isCompactWindow; };
    m_calendarScreen = std::make_unique<CalendarScreen>(
        CalendarScreen::Services{m_signIn,
                                 m_queries,
                                 m_state,
                                 m_context,
                                 m_settings,
                                 m_clock,
                                 m_session,
                                 m_taskMutations,
                                 m_calendarMutations,
                                 *m_syncs,
                                 *m_presentations,
                                 *m_accountGuard,
                                 *m_taskActions,
                                 *m_eventActions,
                                 *m_taskEditor,
                                 *m_eventEditor,
                                 *m_quickCapture,
                                 *m_operationSheets,
                                 *m_deletedListChoice,
                                 *this,
                                 m_sampleMode,
                                 isCompact,
                                 [this] { Q_EMIT settingsRequested(); }},
        *m_weekCalendarSlot);
    m_taskBoardScreen = std::make_unique<TaskBoardScreen>(
        TaskBoardScreen::Services{m_signIn, m_queries, m_state, m_taskMutations, m_context,
                                  m_settings, m_clock, *m_taskActions, *m_taskOrderActions,
                                  *m_taskEditor, *m_deletedListChoice, isCompact},
        *m_taskBoardSlot);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlays->place();
    const bool compact = width() < compactWidthLimit;
    if (compact != m_isCompactWindow) {
        m_isCompactWindow = compact;
        Q_EMIT compactWindowChanged(compact);
    }
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    settleAccountState();
}

void ContentView::settleAccountState()
{
    if (!m_sampleMode)
        m_accountGuard->handleAccountState(m_signIn.state());
    m_quickCaptureRequests->accountStateSettled();
}

void ContentView::connectSignals()
{
    connect(&m_context, &ModelContext::changed, this, [this] {
        m_queries.reload();
        refresh();
    });
    connect(&m_signIn, &GoogleSignInService::stateChanged, this, [this] {
        refresh();
        // Before the first appearance the appear step reads the state itself.
        if (m_hasAppeared)
            settleAccountState();
    });
    connect(m_accountGuard, &AccountGuard::accountLeft, this, [this] {
        m_presentations->dismissAll();
        setShowingVisibilityPanel(false);
    });
    connect(m_accountGuard, &AccountGuard::failed, this,
            [this](const QString &message) { m_writeErrorAlert->setMessage(message); });
    connect(m_undoHistory, &UndoHistory::noticeChanged, this,
            [this] { m_overlays->setUndoNotice(m_undoHistory->notice()); });
    connect(m_undoHistory, &UndoHistory::stepRan, &m_state, &WindowState::bumpCalendarDataRevision);
    TaskSyncController *taskSync = &m_syncs->taskSync();
    CalendarSyncController *calendarSync = &m_syncs->calendarSync();
    connect(taskSync, &TaskSyncController::lastSyncedAtChanged, this, &ContentView::refresh);
    connect(taskSync, &TaskSyncController::errorMessageChanged, this, &ContentView::refresh);
    connect(calendarSync, &CalendarSyncController::lastSyncedAtChanged, this,
            &ContentView::refresh);
    connect(taskSync, &TaskSyncController::backOffUntilChanged, this, &ContentView::refresh);
    connect(calendarSync, &CalendarSyncController::backOffUntilChanged, this,
            &ContentView::refresh);
    connect(calendarSync, &CalendarSyncController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(&m_taskMutations, &TaskMutationController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(&m_taskMutations, &TaskMutationController::completionFeedbackTasksChanged, this,
            &ContentView::refresh);
    connect(&m_calendarMutations, &CalendarMutationController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(&m_state, &WindowState::calendarDataRevisionChanged, this, &ContentView::refresh);
    connect(&m_state, &WindowState::locallyHiddenEventKeysChanged, this, &ContentView::refresh);
    connect(this, &ContentView::compactWindowChanged, this, &ContentView::refresh);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::appearance)
            applyColorScheme();
        // A colour dragged in the picker changes the accent many times a
        // second; nothing but the accent depends on it. The task board
        // follows its own settings: a window refresh would only hand it the
        // same tasks again (on every drag between its categories, too).
        if (DorvikThemeAccent::isSettingsKey(key))
            applyThemeAccent();
        // The calendar screen follows the first weekday on its own, and
        // nothing the window hands it depends on it: a refresh here would lay
        // the whole screen out a second time.
        else if (!key.startsWith(SettingsKeys::taskBoardPrefix) &&
                 key != SettingsKeys::firstWeekday)
            refresh();
    });
    connect(m_sidebar, &CompactSidebar::panelToggleRequested, this,
            [this] { setShowingVisibilityPanel(!m_showingVisibilityPanel); });
    connect(m_sidebar, &CompactSidebar::sectionRequested, this, &ContentView::setSelectedSection);
    connect(m_sidebar, &CompactSidebar::settingsRequested, this, &ContentView::settingsRequested);
}

void ContentView::applyThemeAccent()
{
    const DorvikThemeAccent accent = themeAccent();
    // Through the palette to every widget, the open popovers and sheets too.
    DorvikTheme::applyThemeAccent(accent);
    m_sidebar->setThemeAccent(accent);
    if (WeekCalendarView *calendar = m_calendarScreen->view())
        calendar->setThemeAccent(accent);
    m_taskBoardScreen->update(isSignedIn() && m_selectedSection == AppSection::tasks);
}

void ContentView::applyColorScheme()
{
    const auto appearance = m_settings.string(SettingsKeys::appearance).value_or(QString());
    DorvikTheme::applyColorScheme(DorvikTheme::preferredColorScheme(appearance));
}

// --- Queries and derived values --------------------------------------------------------

DorvikThemeAccent ContentView::themeAccent() const
{
    return DorvikThemeAccent::fromSettings(m_settings);
}

bool ContentView::isSignedIn() const
{
    return m_signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
}

// --- What the window shows ---------------------------------------------------------------

void ContentView::refresh()
{
    const bool signedIn = isSignedIn();
    m_sidebar->setConnected(signedIn);
    m_sidebar->setSelectedSection(m_selectedSection);
    m_sidebar->setThemeAccent(themeAccent());
    if (signedIn && m_selectedSection == AppSection::calendar)
        releaseKeysOfTheConnection();
    m_connectionView->setState(m_signIn.state(), m_signIn.isSigningInThroughBrowser());
    if (!signedIn)
        m_screens->setCurrentWidget(m_connectionView);
    else if (m_selectedSection == AppSection::calendar)
        m_screens->setCurrentWidget(m_weekCalendarSlot);
    else
        m_screens->setCurrentWidget(m_taskBoardSlot);
    m_calendarScreen->update(signedIn && m_selectedSection == AppSection::calendar);
    m_taskBoardScreen->update(signedIn && m_selectedSection == AppSection::tasks);
    if (std::exchange(m_shownScreen, m_screens->currentWidget()) == m_connectionView &&
        m_shownScreen == m_weekCalendarSlot)
        m_calendarScreen->focusGrid();

    m_overlays->setSidePanel(
        signedIn && m_showingVisibilityPanel ? std::optional(sidePanelContents()) : std::nullopt);
    m_overlays->setSeriesResult(
        signedIn && !m_queries.pendingSeriesOperations().isEmpty()
            ? std::optional(m_queries.pendingSeriesOperations().constFirst()->kind())
            : std::nullopt);
    Q_EMIT contentChanged();
}

// The calendar takes the keys once it is shown; the connection's button
// lets them go first, or hidden it would hand them to the window's next
// stop, which a reader hears on the way.
void ContentView::releaseKeysOfTheConnection()
{
    QWidget *const keys = QApplication::focusWidget();
    if (keys && m_connectionView->isAncestorOf(keys))
        keys->clearFocus();
}

SidePanel::Contents ContentView::sidePanelContents() const
{
    SidePanel::Contents contents;
    contents.email = m_signIn.state().email();
    contents.taskLists = m_queries.taskLists();
    contents.calendars = m_queries.calendars();
    const CalendarColorOverrides::Map overrides = CalendarColorOverrides::fromSettings(m_settings);
    contents.dotColor = [overrides](const CalendarRecord &calendar) {
        const auto it = overrides.constFind(calendar.remoteID());
        return it != overrides.constEnd() ? std::optional<QString>(*it) : calendar.colorHex();
    };
    const TaskSyncController &taskSync = m_syncs->taskSync();
    const CalendarSyncController &calendarSync = m_syncs->calendarSync();
    contents.syncError = m_syncs->heldMessage();
    if (!contents.syncError)
        contents.syncError =
            taskSync.errorMessage() ? taskSync.errorMessage() : calendarSync.errorMessage();
    contents.hasFinishedSync =
        taskSync.lastSyncedAt().has_value() || calendarSync.lastSyncedAt().has_value();
    contents.storeTakesWrites = m_context.takesWrites();
    return contents;
}

void ContentView::setSelectedSection(AppSection section)
{
    if (m_selectedSection == section)
        return;
    m_selectedSection = section;
    refresh();
}

void ContentView::setShowingVisibilityPanel(bool showing)
{
    if (m_showingVisibilityPanel == showing)
        return;
    m_showingVisibilityPanel = showing;
    refresh();
}

void ContentView::openEventEditor(const std::shared_ptr<CalendarEventRecord> &event)
{
    m_eventEditor->openEventEditor(event);
}

// The first recorded row as the cache holds it at the press.
void ContentView::openSeriesResult()
{
    if (!isSignedIn() || m_queries.pendingSeriesOperations().isEmpty())
        return;
    m_operationSheets->openResultOf(*m_queries.pendingSeriesOperations().constFirst());
}

WeekCalendarView *ContentView::weekCalendarView() const
{
    return m_calendarScreen->view();
}

TaskBoardView *ContentView::taskBoard() const
{
    return m_taskBoardScreen->board();
}

// --- Side panel -----------------------------------------------------------------------------

void ContentView::setTaskListVisible(const std::shared_ptr<TaskListRecord> &list, bool visible)
{
    list->setVisible(visible);
    // The user's choice replaces the sync's: the list keeps it when Google
    // lists it again after leaving it out.
    list->setShownBeforeUnlisted(false);
    try {
        m_context.save();
    } catch (...) {
        // The record keeps the choice; the next save carries it.
    }
}

void ContentView::setCalendarVisible(const std::shared_ptr<CalendarRecord> &calendar, bool visible)
{
    calendar->setVisible(visible);
    // The user's choice replaces the sync's: the calendar keeps it when
    // Google lists it again after leaving it out.
    calendar->setShownBeforeUnlisted(false);
    try {
        m_context.save();
    } catch (...) {
        // The record keeps the choice; the next save carries it.
    }
    if (visible && isSignedIn())
        m_syncs->requestCalendarSync();
}

// --- Account ------------------------------------------------------------------------------

void ContentView::connectAccount()
{
    m_signIn.signIn();
}

void ContentView::signOut()
{
    m_accountGuard->signOut();
}

// --- Quick capture ------------------------------------------------------------------------------

std::optional<QString> ContentView::handleQuickTaskNotification(const QVariantMap &userInfo)
{
    return m_quickCaptureRequests->handleQuickTask(userInfo);
}

std::optional<QString> ContentView::handleQuickEventNotification(const QVariantMap &userInfo)
{
    return m_quickCaptureRequests->handleQuickEvent(userInfo);
}
