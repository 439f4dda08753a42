#include "ContentView.h"

#include "CompactSidebar.h"
#include "ConnectionView.h"
#include "DeletedListChoicePresenter.h"
#include "EditMenu.h"
#include "EventActions.h"
#include "EventDeleteConfirmation.h"
#include "EventEditorActions.h"
#include "EventEditorPresenter.h"
#include "OperationSheetPresenter.h"
#include "QuickCapturePresenter.h"
#include "QuickCaptureRequests.h"
#include "SeriesResultBanner.h"
#include "SidePanel.h"
#include "TaskActions.h"
#include "TaskBoardScreen.h"
#include "TaskEditorActions.h"
#include "TaskEditorPresenter.h"
#include "TaskListManagerPresenter.h"
#include "TaskOrderActions.h"
#include "UndoNoticeBanner.h"
#include "WindowUndoCommand.h"
#include "ui/base/BannerOverlay.h"
#include "ui/base/PointerPlace.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/CalendarRecord.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/TextOrder.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/series/CalendarSplitIntentRebinding.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/tasks/TaskBoardView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

constexpr int panelAnimationMilliseconds = 180;

const QString seriesSplitKind = QStringLiteral("seriesSplit");
const QString archivedSeriesSplitKind = QStringLiteral("archivedSeriesSplit");

bool isSplitRecoveryKind(const QString &kind)
{
    return kind == seriesSplitKind || kind == archivedSeriesSplitKind;
}

// Title order, ties broken on the stable row identity so that the sort is strict.
template<typename R> bool titleOrder(const R &a, const R &b)
{
    const int order = localizedStandardCompare(a.title(), b.title());
    return order != 0 ? order < 0 : a.persistentID() < b.persistentID();
}

template<typename R> void deleteAll(ModelContext &context)
{
    const QList<std::shared_ptr<R>> rows = context.fetch<R>();
    for (const auto &row : rows)
        context.remove(row);
}

} // namespace

ContentView::ContentView(const Services &services, const Roots &roots, bool sampleMode,
                         QWidget *parent)
    : QWidget(parent), m_context(services.context), m_signIn(services.signIn),
      m_taskMutations(services.taskMutations), m_calendarMutations(services.calendarMutations),
      m_settings(services.settings), m_clock(services.clock), m_session(services.session),
      m_sampleMode(sampleMode),
      m_taskSync(std::make_unique<TaskSyncController>(m_settings, m_clock, roots.tasks)),
      m_calendarSync(std::make_unique<CalendarSyncController>(m_settings, m_clock, roots.calendar))
{
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(minimumWidth, minimumHeight);
    try {
        m_rangeIndex =
            std::make_unique<CalendarRangeIndex>(m_context, CalendarRangeIndex::Filing::afterStart);
    } catch (...) {
        // The window still works; the calendar shows no events.
    }
    buildLayout();
    buildActions();
    m_taskListManager =
        new TaskListManagerPresenter({*this, m_signIn, m_context, m_clock, roots.tasks}, this);
    m_deletedListChoice =
        new DeletedListChoicePresenter({*this, m_taskMutations, m_signIn, m_context}, this);
    m_operationSheets = new OperationSheetPresenter(
        {*this, m_context, m_signIn, m_settings, m_clock, roots.calendar, m_sampleMode}, this);
    reloadQueries();
    connectSignals();
    applyColorScheme();
    DorvikTheme::applyThemeAccent(themeAccent());
    refresh();
}

ContentView::~ContentView()
{
    // The screen reads the index; both go before the controllers stop.
    delete m_weekCalendar;
    m_taskBoardScreen.reset();
    // Steps hold closures over this window; none may run while it goes.
    m_undoStack->clear();
    // The controllers' loops may sleep on the clock: end them before they go,
    // without a refresh of the screens already gone.
    m_taskSync->disconnect(this);
    m_calendarSync->disconnect(this);
    m_taskSync->stop();
    m_calendarSync->stop();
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
    m_connectionView = new ConnectionView([this] { connectAccount(); }, m_screens);
    // Filled by the calendar screen and the task board; empty until then.
    m_weekCalendarSlot = new QWidget(m_screens);
    m_weekCalendarSlot->setObjectName(QStringLiteral("weekCalendarSlot"));
    auto *calendarLayout = new QVBoxLayout(m_weekCalendarSlot);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    m_taskBoardSlot = new QWidget(m_screens);
    m_taskBoardSlot->setObjectName(QStringLiteral("taskBoardSlot"));
    m_screens->addWidget(m_connectionView);
    m_screens->addWidget(m_weekCalendarSlot);
    m_screens->addWidget(m_taskBoardSlot);
    row->addWidget(m_screens, 1);

    // Banners draw over the top and the bottom of the screen; empty until
    // the series result banner and the undo banner fill them.
    m_seriesBannerSlot = new QWidget(this);
    m_seriesBannerSlot->setObjectName(QStringLiteral("seriesResultBannerSlot"));
    m_seriesBannerSlot->hide();
    auto *seriesBannerLayout = new QHBoxLayout(m_seriesBannerSlot);
    seriesBannerLayout->setContentsMargins(0, 0, 0, 0);
    m_seriesBanner = new SeriesResultBanner([this] { openSeriesResult(); }, m_seriesBannerSlot);
    seriesBannerLayout->addWidget(m_seriesBanner);
    m_undoBannerSlot = new QWidget(this);
    m_undoBannerSlot->setObjectName(QStringLiteral("undoBannerSlot"));
    m_undoBannerSlot->hide();
    auto *undoBannerLayout = new QHBoxLayout(m_undoBannerSlot);
    undoBannerLayout->setContentsMargins(0, 0, 0, 0);
    m_undoBanner = new UndoNoticeBanner([this] { undoFromNotice(); }, m_undoBannerSlot);
    undoBannerLayout->addWidget(m_undoBanner);

    SidePanel::Actions actions;
    actions.setTaskListVisible = [this](const auto &list, bool visible) {
        setTaskListVisible(list, visible);
    };
    actions.setCalendarVisible = [this](const auto &calendar, bool visible) {
        setCalendarVisible(calendar, visible);
    };
    actions.close = [this] { setShowingVisibilityPanel(false); };
    actions.retry = [this] { catchUpAfterActivation(); };
    m_sidePanel = new SidePanel(std::move(actions), this);
    auto *shadow = new QGraphicsDropShadowEffect(m_sidePanel);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    shadow->setBlurRadius(16);
    shadow->setOffset(5, 0);
    m_sidePanel->setGraphicsEffect(shadow);
    m_sidePanel->hide();
    m_capturePresenter = new TopAnchoredCapturePresenter(*this, this);
}

void ContentView::buildActions()
{
    m_undoStack = new QUndoStack(this);
    // Its undo and redo keys work in the window also before the menu bar
    // shows the menu.
    m_editMenu = new EditMenu(*m_undoStack, this);
    addActions({m_editMenu->undoAction(), m_editMenu->redoAction()});
    m_taskActions = std::make_unique<TaskActions>(
        TaskActions::Services{*this, m_taskMutations, m_signIn, m_context, *m_undoStack});
    m_eventActions = std::make_unique<EventActions>(
        EventActions::Services{*this, m_calendarMutations, m_signIn, m_context, m_clock});
    m_eventEditorActions = std::make_unique<EventEditorActions>(EventEditorActions::Services{
        *this, *m_eventActions, m_calendarMutations, m_signIn, m_context, m_settings});
    m_taskOrderActions = std::make_unique<TaskOrderActions>(
        TaskOrderActions::Services{*this, m_taskMutations, m_signIn, m_context});
    m_taskBoardScreen = std::make_unique<TaskBoardScreen>(
        TaskBoardScreen::Services{*this, m_taskMutations, m_context, m_settings, m_clock},
        *m_taskBoardSlot);
    m_taskEditorActions = std::make_unique<TaskEditorActions>(
        TaskEditorActions::Services{*this, m_taskMutations, m_signIn, m_context});
    m_quickCapture = std::make_unique<QuickCapturePresenter>(QuickCapturePresenter::Services{
        *this, *m_taskEditorActions, m_context, m_settings, m_clock});
    m_taskEditor =
        new TaskEditorPresenter(TaskEditorPresenter::Services{*this, *m_taskEditorActions,
                                                              *m_quickCapture, m_context, m_clock},
                                this);
    m_eventEditor = new EventEditorPresenter(
        {*this, m_context, m_calendarMutations, m_settings, m_clock, m_sampleMode}, this);
    m_quickCaptureRequests = std::make_unique<QuickCaptureRequests>(
        QuickCaptureRequests::Services{*this, m_signIn, *m_quickCapture, *m_taskEditor});
    connect(m_eventEditor, &EventEditorPresenter::editingEventChanged, this,
            [this] { m_calendarRequests.editingEvent = m_eventEditor->editingEvent(); });
}

void ContentView::placeOverlays()
{
    m_sidePanel->setGeometry(CompactSidebar::fixedWidth, 0, SidePanel::fixedWidth, height());
    const int screenLeft = CompactSidebar::fixedWidth;
    // Each banner's slot takes only the banner's own size, so that the
    // screen beneath stays usable; the result banner hangs centred at the top.
    const QSize banner = m_seriesBannerSlot->isVisible() ? m_seriesBanner->sizeHint() : QSize(0, 0);
    m_seriesBannerSlot->setGeometry(screenLeft + (width() - screenLeft - banner.width()) / 2, 0,
                                    banner.width(), banner.height());
    m_seriesBannerSlot->raise();
    placeUndoNotice();
    m_sidePanel->raise();
}

// The notice sits centred 18 px above the bottom edge, or as far above the
// screen's message banners, so that their retry stays in view and within
// reach. It waits while the pointer is on it: what the user aims at stays.
void ContentView::placeUndoNotice()
{
    const QSize notice = m_undoBannerSlot->isVisible() ? m_undoBanner->sizeHint() : QSize(0, 0);
    const int bottomGap = 18 - UndoNoticeBanner::shadowMargin;
    int bottom = height() - bottomGap;
    for (BannerOverlay *banners : m_screens->currentWidget()->findChildren<BannerOverlay *>()) {
        connect(banners, &BannerOverlay::areaChanged, this, &ContentView::placeUndoNotice,
                Qt::UniqueConnection);
        if (banners->isVisible())
            bottom = std::min(bottom, banners->mapTo(this, QPoint(0, 0)).y() - bottomGap);
    }
    const QRect place(CompactSidebar::fixedWidth +
                          (width() - CompactSidebar::fixedWidth - notice.width()) / 2,
                      bottom - notice.height(), notice.width(), notice.height());
    if (place == m_undoBannerSlot->geometry())
        return;
    if (!notice.isEmpty() && m_undoBannerSlot->geometry().size() == notice &&
        PointerPlace::isOver(*m_undoBannerSlot)) {
        m_undoBannerSlot->installEventFilter(this);
        return;
    }
    m_undoBannerSlot->setGeometry(place);
    m_undoBannerSlot->raise();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_undoBannerSlot && event->type() == QEvent::Leave) {
        m_undoBannerSlot->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &ContentView::placeUndoNotice, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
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
    handleAccountState(m_signIn.state());
    m_quickCaptureRequests->accountStateSettled();
}

void ContentView::connectSignals()
{
    connect(&m_context, &ModelContext::changed, this, [this] {
        reloadQueries();
        refresh();
    });
    connect(&m_signIn, &GoogleSignInService::stateChanged, this, [this] {
        refresh();
        // Before the first appearance the appear step reads the state itself.
        if (m_hasAppeared)
            settleAccountState();
    });
    connect(&m_session, &SessionMonitor::isActiveChanged, this, [this] { updateAutomaticSync(); });
    connect(&m_session, &SessionMonitor::becameActive, this, [this] { catchUpAfterActivation(); });
    connect(&m_session, &SessionMonitor::woke, this, [this] { catchUpAfterActivation(); });
    connect(m_taskSync.get(), &TaskSyncController::lastSyncedAtChanged, this, [this] {
        advanceRepeatingTasksAfterSync();
        refresh();
    });
    connect(m_taskSync.get(), &TaskSyncController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(m_calendarSync.get(), &CalendarSyncController::lastSyncedAtChanged, this,
            &ContentView::refresh);
    connect(m_taskSync.get(), &TaskSyncController::backOffUntilChanged, this,
            &ContentView::refresh);
    connect(m_calendarSync.get(), &CalendarSyncController::backOffUntilChanged, this,
            &ContentView::refresh);
    connect(m_calendarSync.get(), &CalendarSyncController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(m_taskSync.get(), &TaskSyncController::googleReached, this,
            [this] { googleAnswered(GoogleService::tasks); });
    connect(m_calendarSync.get(), &CalendarSyncController::googleReached, this,
            [this] { googleAnswered(GoogleService::calendar); });
    connect(&m_taskMutations, &TaskMutationController::googleReached, this,
            [this] { googleAnswered(GoogleService::tasks); });
    connect(&m_calendarMutations, &CalendarMutationController::googleReached, this,
            [this] { googleAnswered(GoogleService::calendar); });
    connect(&m_taskMutations, &TaskMutationController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(&m_taskMutations, &TaskMutationController::completionFeedbackTasksChanged, this,
            &ContentView::refresh);
    connect(&m_calendarMutations, &CalendarMutationController::errorMessageChanged, this,
            &ContentView::refresh);
    connect(this, &ContentView::calendarDataRevisionChanged, this, &ContentView::refresh);
    connect(this, &ContentView::locallyHiddenEventKeysChanged, this, &ContentView::refresh);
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
    if (m_weekCalendar)
        m_weekCalendar->setThemeAccent(accent);
    m_taskBoardScreen->update(isSignedIn() && m_selectedSection == AppSection::tasks);
}

void ContentView::applyColorScheme()
{
    const auto appearance = m_settings.string(SettingsKeys::appearance).value_or(QString());
    DorvikTheme::applyColorScheme(DorvikTheme::preferredColorScheme(appearance));
}

// --- Queries and derived values --------------------------------------------------------

void ContentView::reloadQueries()
{
    FetchDescriptor<TaskListRecord> lists;
    lists.predicate = [](const TaskListRecord &list) { return !list.localDeletedAt().has_value(); };
    lists.sortBy = titleOrder<TaskListRecord>;
    m_taskLists = fetchOrEmpty(m_context, lists);

    FetchDescriptor<CalendarRecord> calendars;
    calendars.sortBy = titleOrder<CalendarRecord>;
    m_calendars = fetchOrEmpty(m_context, calendars);

    FetchDescriptor<PendingCalendarMutation> seriesOperations;
    seriesOperations.predicate = [](const PendingCalendarMutation &row) {
        const QString &kind = row.kind();
        return kind == u"seriesDelete" || kind == u"seriesUpdate" || kind == u"seriesTrim" ||
               kind == seriesSplitKind;
    };
    m_pendingSeriesOperations = fetchOrEmpty(m_context, seriesOperations);

    FetchDescriptor<TaskRecord> openTasks;
    openTasks.predicate = [](const TaskRecord &task) {
        return !task.isDeleted() && !task.localDeletedAt() && task.status() != u"completed";
    };
    m_openTasks = fetchOrEmpty(m_context, openTasks);
}

QSet<QString> ContentView::visibleTaskListIDs() const
{
    QSet<QString> ids;
    for (const auto &list : m_taskLists) {
        if (list->isVisible())
            ids.insert(list->remoteID());
    }
    return ids;
}

QSet<QString> ContentView::visibleCalendarIDs() const
{
    QSet<QString> ids;
    for (const auto &calendar : m_calendars) {
        if (calendar->isVisible())
            ids.insert(calendar->remoteID());
    }
    return ids;
}

QList<std::shared_ptr<TaskRecord>> ContentView::liveTasks() const
{
    QList<std::shared_ptr<TaskRecord>> live;
    live.reserve(m_openTasks.size());
    for (const auto &task : m_taskMutations.tasksIncludingCompletionFeedback(m_openTasks)) {
        if (!task->localDeletedAt())
            live.append(task);
    }
    return live;
}

QSet<QString> ContentView::hiddenTaskIDsInForce() const
{
    QSet<QString> hidden = m_locallyHiddenTaskIDs;
    if (hidden.isEmpty())
        return hidden;
    for (const auto &task : liveTasks())
        hidden.remove(task->remoteID());
    return hidden;
}

// A key hidden by a delete stays hidden only while its event is deleted
// here: an event whose delete Google refused shows again.
QSet<QString> ContentView::hiddenEventKeysInForce() const
{
    QSet<QString> hidden = m_locallyHiddenEventKeys;
    hidden.removeIf([this](const QString &key) {
        const auto event = recordWithKey<CalendarEventRecord>(m_context, key);
        return event && !event->isDeleted() && !event->localDeletedAt();
    });
    return hidden;
}

bool ContentView::canCreateTask() const
{
    return isSignedIn() && !m_taskLists.isEmpty();
}

// Rows the queue would send on a retry: neither held for the user nor held
// back behind a blocking row of their event.
bool ContentView::hasCalendarChangesToSend() const
{
    const auto rows = m_context.fetch<PendingCalendarMutation>();
    QSet<QString> blockedKeys;
    for (const auto &row : rows) {
        if (CalendarMutationController::isBlockingKind(row->kind()))
            blockedKeys.insert(row->eventRemoteKey());
    }
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return CalendarMutationController::isSendable(*row, blockedKeys);
    });
}

bool ContentView::hasTaskChangesToSend() const
{
    const auto rows = fetchOrEmpty<PendingTaskMutation>(m_context);
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const auto &row) { return !row->requiresAttention(); });
}

bool ContentView::canCreateEvent() const
{
    return isSignedIn() && std::any_of(m_calendars.begin(), m_calendars.end(),
                                       [](const auto &calendar) { return calendar->canWrite(); });
}

DorvikThemeAccent ContentView::themeAccent() const
{
    return DorvikThemeAccent::fromSettings(m_settings);
}

Qt::DayOfWeek ContentView::firstWeekday() const
{
    return EventDateCalendar::firstWeekday(m_settings);
}

CalendarColorOverrides::Map ContentView::calendarColorOverrides() const
{
    return CalendarColorOverrides::decode(
        m_settings.string(SettingsKeys::calendarColorOverrides).value_or(QStringLiteral("{}")));
}

CalendarEventDisplayStyle ContentView::calendarEventDisplayStyle() const
{
    return calendarEventDisplayStyleFromText(
        m_settings.string(SettingsKeys::calendarEventDisplayStyle).value_or(QString()));
}

const GoogleSignInService::State &ContentView::signInState() const
{
    return m_signIn.state();
}

// After sign-in the keyboard starts on the calendar: the invitation's
// button it was on is gone, and Qt would hand it to whatever came next.
void ContentView::focusCalendarGrid()
{
    QWidget *grid = m_weekCalendar->navigation().displayMode == CalendarDisplayMode::month
                        ? static_cast<QWidget *>(m_weekCalendar->monthGrid())
                        : m_weekCalendar->weekTimeGrid()->canvas();
    grid->setFocus(Qt::OtherFocusReason);
}

bool ContentView::isSignedIn() const
{
    return m_signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
}

std::optional<QString> ContentView::syncHeldMessage() const
{
    if (!m_context.isReadOnly())
        return std::nullopt;
    return syncWaitsForWritableStoreText;
}

// --- What the window shows ---------------------------------------------------------------

void ContentView::refresh()
{
    const bool signedIn = isSignedIn();
    m_sidebar->setConnected(signedIn);
    m_sidebar->setSelectedSection(m_selectedSection);
    m_sidebar->setThemeAccent(themeAccent());
    m_connectionView->setState(m_signIn.state());
    if (!signedIn)
        m_screens->setCurrentWidget(m_connectionView);
    else if (m_selectedSection == AppSection::calendar)
        m_screens->setCurrentWidget(m_weekCalendarSlot);
    else
        m_screens->setCurrentWidget(m_taskBoardSlot);
    updateCalendarScreen(signedIn && m_selectedSection == AppSection::calendar);
    m_taskBoardScreen->update(signedIn && m_selectedSection == AppSection::tasks);
    if (std::exchange(m_shownScreen, m_screens->currentWidget()) == m_connectionView &&
        m_shownScreen == m_weekCalendarSlot)
        focusCalendarGrid();

    const bool panelShown = signedIn && m_showingVisibilityPanel;
    if (panelShown) {
        SidePanel::Contents contents;
        contents.email = m_signIn.state().email();
        contents.taskLists = m_taskLists;
        contents.calendars = m_calendars;
        const CalendarColorOverrides::Map overrides = calendarColorOverrides();
        contents.dotColor = [overrides](const CalendarRecord &calendar) {
            const auto it = overrides.constFind(calendar.remoteID());
            return it != overrides.constEnd() ? std::optional<QString>(*it) : calendar.colorHex();
        };
        contents.syncError = syncHeldMessage();
        if (!contents.syncError)
            contents.syncError = m_taskSync->errorMessage() ? m_taskSync->errorMessage()
                                                            : m_calendarSync->errorMessage();
        contents.hasFinishedSync =
            m_taskSync->lastSyncedAt().has_value() || m_calendarSync->lastSyncedAt().has_value();
        contents.storeTakesWrites = m_context.takesWrites();
        m_sidePanel->setContents(contents);
    }
    if (panelShown && m_sidePanel->isHidden()) {
        placeOverlays();
        m_sidePanel->show();
        m_sidePanel->raise();
        auto *slide = new QPropertyAnimation(m_sidePanel, "pos", m_sidePanel);
        slide->setDuration(panelAnimationMilliseconds);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        slide->setStartValue(QPoint(CompactSidebar::fixedWidth - SidePanel::fixedWidth / 4, 0));
        slide->setEndValue(QPoint(CompactSidebar::fixedWidth, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (!panelShown && !m_sidePanel->isHidden()) {
        m_sidePanel->hide();
    }
    updateSeriesResultBanner();
    Q_EMIT contentChanged();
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

void ContentView::setCalendarWriteError(const std::optional<QString> &message)
{
    m_calendarWriteError = message;
    if (!message) {
        if (m_writeErrorAlert)
            m_writeErrorAlert->done(QMessageBox::Ok);
        return;
    }
    if (!m_writeErrorAlert) {
        m_writeErrorAlert = new QMessageBox(QMessageBox::Warning, writeErrorTitle, QString(),
                                            QMessageBox::NoButton, this);
        m_writeErrorAlert->setObjectName(QStringLiteral("calendarWriteErrorAlert"));
        m_writeErrorAlert->setWindowModality(Qt::WindowModal);
        m_writeErrorAlert->setTextFormat(Qt::PlainText);
        m_writeErrorAlert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        m_writeErrorAlert->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_writeErrorAlert, &QMessageBox::finished, this,
                [this] { m_calendarWriteError.reset(); });
    }
    m_writeErrorAlert->setText(*message);
    m_writeErrorAlert->open();
}

void ContentView::setLocallyHiddenEventKeys(const QSet<QString> &keys)
{
    if (m_locallyHiddenEventKeys == keys)
        return;
    m_locallyHiddenEventKeys = keys;
    Q_EMIT locallyHiddenEventKeysChanged();
}

void ContentView::openEventEditor(const std::shared_ptr<CalendarEventRecord> &event)
{
    m_eventEditor->openEventEditor(event);
}

void ContentView::bumpCalendarDataRevision()
{
    ++m_calendarDataRevision;
    Q_EMIT calendarDataRevisionChanged();
}

void ContentView::setUndoNotice(const std::optional<QString> &text)
{
    if (m_undoNotice == text)
        return;
    m_undoNotice = text;
    updateUndoBanner();
    Q_EMIT undoNoticeChanged();
}

void ContentView::showUndoNotice(const QString &text)
{
    setUndoNotice(text);
    // Neither kept nor cancelled: each notice clears only its own text, so
    // an earlier timer may end a later notice of the same text early.
    clearUndoNoticeLater(this, m_clock, text);
}

QCoro::Task<> ContentView::clearUndoNoticeLater(QPointer<ContentView> view, Clock &clock,
                                                QString text)
{
    try {
        co_await clock.sleep(undoNoticeLifetime);
    } catch (...) {
        // A sleep that ends early still ends this notice.
    }
    if (view && view->m_undoNotice == text)
        view->setUndoNotice(std::nullopt);
}

void ContentView::updateUndoBanner()
{
    if (m_undoNotice)
        m_undoBanner->setText(*m_undoNotice);
    m_undoBannerSlot->setVisible(m_undoNotice.has_value());
    placeUndoNotice();
}

void ContentView::updateSeriesResultBanner()
{
    const bool shown = isSignedIn() && !m_pendingSeriesOperations.isEmpty();
    if (shown)
        m_seriesBanner->setKind(m_pendingSeriesOperations.constFirst()->kind());
    m_seriesBannerSlot->setVisible(shown);
    placeOverlays();
}

// The first recorded row as the cache holds it at the press.
void ContentView::openSeriesResult()
{
    if (!isSignedIn() || m_pendingSeriesOperations.isEmpty())
        return;
    m_operationSheets->openResultOf(*m_pendingSeriesOperations.constFirst());
}

QAction *ContentView::undoAction() const
{
    return m_editMenu->undoAction();
}

void ContentView::undoFromNotice()
{
    RefusableUndoCommand::undoOn(*m_undoStack);
    setUndoNotice(std::nullopt);
}

TaskBoardView *ContentView::taskBoard() const
{
    return m_taskBoardScreen->board();
}

// --- Calendar screen ------------------------------------------------------------------------

std::optional<QString> ContentView::defaultWriteCalendarID() const
{
    for (const auto &calendar : m_calendars) {
        if (calendar->isDefaultWriteTarget() && calendar->canWrite())
            return calendar->remoteID();
    }
    return std::nullopt;
}

QSet<QString> ContentView::writableCalendarIDs() const
{
    QSet<QString> ids;
    for (const auto &calendar : m_calendars) {
        if (calendar->canWrite())
            ids.insert(calendar->remoteID());
    }
    return ids;
}

// A screen shown anew starts from today: it is made each time the calendar
// appears and goes when it leaves. Only the week or month the user chose
// comes back with it.
void ContentView::updateCalendarScreen(bool shown)
{
    if (!shown) {
        if (m_weekCalendar) {
            m_calendarMode = m_weekCalendar->navigation().displayMode;
            m_weekCalendar->hide();
            // Later: one of its own actions may have led here.
            m_weekCalendar->deleteLater();
            m_weekCalendar = nullptr;
        }
        return;
    }
    if (!m_weekCalendar) {
        m_weekCalendar = new WeekCalendarView(m_context, m_rangeIndex.get(), m_settings, m_clock,
                                              m_session, m_weekCalendarSlot);
        m_weekCalendarSlot->layout()->addWidget(m_weekCalendar);
        m_weekCalendar->setDisplayMode(m_calendarMode);
    }
    m_weekCalendar->setInputs(weekCalendarInputs());
}

WeekCalendarInputs ContentView::weekCalendarInputs()
{
    WeekCalendarInputs in;
    in.email = m_signIn.state().email();
    in.visibleTaskListIDs = visibleTaskListIDs();
    in.visibleCalendarIDs = visibleCalendarIDs();
    in.locallyHiddenTaskIDs = hiddenTaskIDsInForce();
    for (const auto &task : liveTasks()) {
        if (in.visibleTaskListIDs.contains(task->taskListID()) &&
            !in.locallyHiddenTaskIDs.contains(task->remoteID()))
            in.allTasks.append(task);
    }
    in.locallyHiddenEventKeys = hiddenEventKeysInForce();
    in.dataRevision = m_calendarDataRevision;
    in.defaultWriteCalendarID = defaultWriteCalendarID();
    in.taskSyncDate = m_taskSync->lastSyncedAt();
    in.calendarSyncDate = m_calendarSync->lastSyncedAt();
    in.taskBackOffUntil = m_taskSync->backOffUntil();
    in.calendarBackOffUntil = m_calendarSync->backOffUntil();
    in.mutationError = m_taskMutations.errorMessage();
    in.taskSyncError = m_taskSync->errorMessage();
    in.calendarError = m_calendarSync->errorMessage();
    in.calendarMutationError = m_calendarMutations.errorMessage();
    in.canRetryCalendarMutation = hasCalendarChangesToSend();
    in.canRetryTaskMutation = hasTaskChangesToSend();
    in.storeTakesWrites = m_context.takesWrites();
    in.syncHeld = syncHeldMessage();
    in.canCreateTask = canCreateTask();
    in.canCreateEvent = canCreateEvent();
    in.sampleMode = m_sampleMode;
    in.isCompactWindow = m_isCompactWindow;
    in.writableCalendarIDs = writableCalendarIDs();
    in.themeAccent = themeAccent();
    in.colorOverrides = calendarColorOverrides();
    in.displayStyle = calendarEventDisplayStyle();
    in.isShowingCompletionFeedback = [this](const TaskRecord &task) {
        return m_taskMutations.isShowingCompletionFeedback(task);
    };

    in.toggle = [this](const auto &task) { m_taskActions->toggleTaskCompletion(task); };
    in.moveDue = [this](const auto &task, const QString &key) {
        m_taskActions->moveTaskDue(task, key);
    };
    in.retry = [this] { m_taskActions->retryTaskMutations(); };
    if (m_deletedListChoice->waitingTask())
        in.chooseListForStoppedCreate = [this] { m_deletedListChoice->present(); };
    in.retryTaskSync = [this] { requestTaskSync(); };
    in.retryCalendar = [this] { requestCalendarSync(); };
    in.manualSync = [this] { return runManualSync(); };
    in.retryCalendarMutation = [this] { retryCalendarMutations(); };
    in.moveEvent = [this](const auto &event, const QDateTime &start) {
        m_eventActions->moveEvent(event, start);
    };
    in.editEvent = [this](const auto &event) { openEventEditor(event); };
    in.deleteTask = [this](const auto &task) { m_taskActions->deleteTask(task); };
    in.edit = [this](const auto &task) { m_taskEditor->openTaskEditor(task); };
    in.createTask = [this] { m_taskEditor->openNewTaskCapture(); };
    in.deleteEvent = [this](const auto &event) { requestEventDeletion(event); };
    in.quickAdd = [this](const QDate &day) { m_quickCapture->presentQuickAdd(day); };
    // Decided when the screen got its inputs, as the window stood then.
    const bool canCreateEventNow = in.canCreateEvent;
    in.quickAddEvent = [this, canCreateEventNow](const QDateTime &start) {
        if (!canCreateEventNow)
            return;
        m_calendarRequests.newEventStart = start;
        m_quickCapture->presentNewEvent();
    };
    in.scheduleTask = [this, canCreateEventNow](const auto &task, const QDateTime &start) {
        if (!canCreateEventNow)
            return;
        m_calendarRequests.newEventTitle = task->title();
        m_calendarRequests.newEventStart = start;
        m_quickCapture->presentNewEvent();
    };
    in.createEvent = [this] {
        m_calendarRequests.newEventStart.reset();
        m_quickCapture->presentNewEvent();
    };
    in.disconnect = [this] { signOut(); };
    in.openSettings = [this] { Q_EMIT settingsRequested(); };
    return in;
}

void ContentView::requestEventDeletion(const std::shared_ptr<CalendarEventRecord> &event)
{
    m_calendarRequests.eventToDelete = event;
    QMessageBox *box = EventDeleteConfirmation::make(*event, this);
    connect(box, &QMessageBox::buttonClicked, this,
            [this, event](QAbstractButton *button) { answerDeleteConfirmation(event, button); });
    // However the box closes, it no longer asks about this event.
    connect(box, &QDialog::finished, this, [this, event] {
        if (m_calendarRequests.eventToDelete == event)
            m_calendarRequests.eventToDelete.reset();
    });
    present(PresentationSlot::eventDeleteConfirmation, event->remoteKey(), box);
}

void ContentView::answerDeleteConfirmation(const std::shared_ptr<CalendarEventRecord> &event,
                                           const QObject *button)
{
    switch (EventDeleteConfirmation::answerOf(button)) {
    case EventDeleteConfirmation::trimSeries:
        m_operationSheets->open(PresentationSlot::seriesTrimSheet, event);
        break;
    case EventDeleteConfirmation::deleteSeries:
        m_operationSheets->open(PresentationSlot::seriesDeleteSheet, event);
        break;
    case EventDeleteConfirmation::deleteEvent:
        m_eventActions->deleteEvent(event);
        break;
    case EventDeleteConfirmation::cancel:
        break;
    }
    m_calendarRequests.eventToDelete.reset();
}

// --- Undo ---------------------------------------------------------------------------------

void ContentView::registerTaskUndo(const std::shared_ptr<TaskRecord> &task,
                                   const QString &actionName, StepAction<TaskRecord> undo,
                                   StepAction<TaskRecord> redo)
{
    registerUndo(actionName, task, WindowUndoCommand::on(std::move(undo)),
                 WindowUndoCommand::on(std::move(redo)));
}

void ContentView::registerEventUndo(const std::shared_ptr<CalendarEventRecord> &event,
                                    const QString &actionName, StepAction<CalendarEventRecord> undo,
                                    StepAction<CalendarEventRecord> redo)
{
    registerUndo(actionName, event, WindowUndoCommand::on(std::move(undo)),
                 WindowUndoCommand::on(std::move(redo)));
}

void ContentView::registerUndo(const QString &actionName, std::shared_ptr<Record> record,
                               StepAction<Record> undo, StepAction<Record> redo)
{
    setUndoNotice(std::nullopt);
    // Whichever way the step runs, the notice no longer offers the right
    // thing, and the calendar redraws.
    m_undoStack->push(new WindowUndoCommand(actionName, std::move(record), m_signIn, m_context,
                                            std::move(undo), std::move(redo), [this] {
                                                setUndoNotice(std::nullopt);
                                                bumpCalendarDataRevision();
                                            }));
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
        requestCalendarSync();
}

// --- Presentations ----------------------------------------------------------------------------

void ContentView::present(PresentationSlot slot, const QString &identity, QDialog *dialog)
{
    Presentation &presentation = m_presentations[std::size_t(slot)];
    QPointer<QDialog> previous = presentation.dialog;
    const bool identityChanged = presentation.identity != identity || !previous;
    presentation.identity = identity;
    presentation.dialog = dialog;
    if (previous && previous != dialog) {
        // Its dismissal would name the identity the slot now shows again.
        disconnect(previous, &QDialog::finished, this, nullptr);
        previous->done(QDialog::Rejected);
        previous->deleteLater();
    }
    if (auto *panel = qobject_cast<CapturePanel *>(dialog); panel && isCapturePanel(slot)) {
        connect(panel, &QDialog::finished, this, [this, slot, identity, panel] {
            dismiss(slot, identity);
            panel->deleteLater();
        });
        m_capturePresenter->present(panel);
    } else if (dialog) {
        dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
        dialog->setWindowModality(Qt::WindowModal);
        connect(dialog, &QDialog::finished, this, [this, slot, identity, dialog] {
            dismiss(slot, identity);
            dialog->deleteLater();
        });
        dialog->open();
    }
    if (identityChanged)
        scheduleAutomaticSyncCheck();
}

void ContentView::dismiss(PresentationSlot slot, const QString &identity)
{
    Presentation &presentation = m_presentations[std::size_t(slot)];
    if (presentation.identity != identity || presentation.identity.isNull())
        return;
    const QPointer<QDialog> dialog = presentation.dialog;
    presentation = {};
    // Not reject(): a sheet refuses that while busy, and a sign-out must
    // close it anyway. An action still running keeps its controller alive and
    // gives up once it sees that the sign-in state moved on.
    if (dialog && dialog->isVisible())
        dialog->done(QDialog::Rejected);
    scheduleAutomaticSyncCheck();
}

std::optional<QString> ContentView::presentedIdentity(PresentationSlot slot) const
{
    const Presentation &presentation = m_presentations[std::size_t(slot)];
    if (presentation.identity.isNull())
        return std::nullopt;
    return presentation.identity;
}

bool ContentView::isPresentationOpen() const
{
    return std::any_of(allPresentationSlots.begin(), allPresentationSlots.end(), [this](auto slot) {
        return holdsPollingBack(slot) && presentedIdentity(slot).has_value();
    });
}

bool ContentView::isEditorOpen() const
{
    return std::any_of(allPresentationSlots.begin(), allPresentationSlots.end(), [this](auto slot) {
        return isEditor(slot) && presentedIdentity(slot).has_value();
    });
}

void ContentView::closeAllPresentations()
{
    for (const PresentationSlot slot : allPresentationSlots) {
        if (const auto identity = presentedIdentity(slot))
            dismiss(slot, *identity);
    }
    setShowingVisibilityPanel(false);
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

// --- Account guard ------------------------------------------------------------------------------

void ContentView::connectAccount()
{
    m_signIn.signIn();
}

void ContentView::signOut()
{
    stopControllers();
    // The service skips the client itself in sample mode.
    m_signIn.signOut();
}

void ContentView::handleAccountState(const GoogleSignInService::State &state)
{
    if (m_sampleMode)
        return;
    // A question about an earlier sign-in is answered by this state now.
    closeAccountSwitchQuestion();
    if (state.kind() != GoogleSignInService::State::Case::signedIn) {
        stopControllers();
        closeAllPresentations();
        updateAutomaticSync();
        return;
    }
    const QString email = state.email();
    const auto stored = m_settings.string(SettingsKeys::cachedGoogleAccountEmail);
    if (stored && *stored != email)
        closeAllPresentations();
    guardAccountConnection(email);
    updateAutomaticSync();
}

void ContentView::guardAccountConnection(const QString &email)
{
    const auto stored = m_settings.string(SettingsKeys::cachedGoogleAccountEmail);
    if (!stored) {
        bindFirstAccount(email);
        return;
    }
    if (*stored == email)
        return;
    stopControllers();
    qsizetype unsent = 0;
    try {
        unsent = unsentChangeCount();
    } catch (...) {
        failGuard();
        return;
    }
    // Emptying the cache would silently drop edits that never reached the
    // previous account: the user decides first.
    if (unsent > 0)
        askBeforeSwitching(email, *stored, unsent);
    else
        switchAccount(email);
}

void ContentView::bindFirstAccount(const QString &email)
{
    try {
        m_context.saveOrUndo(
            [&] { CalendarSplitIntentRebinding::rebindSplitIntents(email, m_context, false); });
    } catch (...) {
        failGuard();
        return;
    }
    m_settings.setValue(SettingsKeys::cachedGoogleAccountEmail, email);
}

qsizetype ContentView::unsentChangeCount() const
{
    qsizetype count = m_context.count<PendingTaskMutation>();
    for (const auto &row : m_context.fetch<PendingCalendarMutation>()) {
        if (!isSplitRecoveryKind(row->kind()))
            ++count;
    }
    return count;
}

void ContentView::askBeforeSwitching(const QString &email, const QString &previous,
                                     qsizetype unsentCount)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("未送信の変更があります"),
        QStringLiteral(
            "前のアカウント（%1）の未送信の変更が%2件あります。切り替えると削除され、Google"
            "には送信されません。")
            .arg(previous)
            .arg(unsentCount),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("accountSwitchQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *switchButton =
        box->addButton(QStringLiteral("削除して切り替える"), QMessageBox::DestructiveRole);
    switchButton->setObjectName(QStringLiteral("accountSwitchConfirm"));
    QPushButton *cancel = box->addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("accountSwitchCancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_accountSwitchBox = box;
    connect(box, &QMessageBox::finished, this, [this, box, switchButton, email] {
        if (m_accountSwitchBox != box)
            return; // closed because the sign-in state moved on
        m_accountSwitchBox = nullptr;
        const GoogleSignInService::State current = m_signIn.state();
        if (current != GoogleSignInService::State::signedIn(email))
            return;
        if (box->clickedButton() == switchButton) {
            switchAccount(email);
            updateAutomaticSync();
        } else {
            // Nothing deleted and the previous address kept: the question
            // comes again at the next sign-in with this account.
            signOut();
        }
    });
    box->open();
}

void ContentView::closeAccountSwitchQuestion()
{
    if (!m_accountSwitchBox)
        return;
    QMessageBox *box = m_accountSwitchBox;
    m_accountSwitchBox = nullptr;
    box->done(QMessageBox::Cancel);
}

void ContentView::switchAccount(const QString &email)
{
    stopControllers();
    try {
        m_context.saveOrUndo([&] {
            CalendarSplitIntentRebinding::rebindSplitIntents(email, m_context, false);
            deleteAllRows();
        });
    } catch (...) {
        failGuard();
        return;
    }
    m_settings.remove(SettingsKeys::tasksUpdatedSinceByList);
    // Tasks deleted here are kept from coming back until Google has the
    // delete. A delete that went with the unsent changes never reaches it,
    // and on a return to that account the task must show again.
    m_settings.remove(SettingsKeys::deletedGoogleTaskKeys);
    m_settings.setValue(SettingsKeys::cachedGoogleAccountEmail, email);
}

void ContentView::deleteAllRows()
{
    deleteAll<TaskListRecord>(m_context);
    deleteAll<TaskRecord>(m_context);
    deleteAll<PendingTaskMutation>(m_context);
    deleteAll<CalendarRecord>(m_context);
    deleteAll<CalendarEventRecord>(m_context);
    for (const auto &row : m_context.fetch<PendingCalendarMutation>()) {
        if (!isSplitRecoveryKind(row->kind()))
            m_context.remove(row);
    }
}

// The failed step has taken back its own changes. Edits that an earlier
// failed save left pending stay for the next save: rolling the whole context
// back would drop them, or revive a queue row Google already has.
void ContentView::failGuard()
{
    setCalendarWriteError(guardFailureText);
    signOut();
}

// --- Automatic sync ------------------------------------------------------------------------------

void ContentView::updateAutomaticSync()
{
    if (m_sampleMode) {
        m_taskSync->stop();
        m_calendarSync->stop();
        return;
    }
    // While the user decides about unsent changes nothing may start.
    const bool mayRun =
        isSignedIn() && m_session.isActive() && !isPresentationOpen() && !m_accountSwitchBox;
    if (!mayRun) {
        m_taskSync->stop();
        m_calendarSync->stop();
        return;
    }
    m_taskSync->start(&m_signIn, &m_context);
    m_calendarSync->start(&m_signIn, &m_context);
    m_taskMutations.retryNow(m_signIn, m_context, false);
    resumeCalendarQueue();
}

void ContentView::scheduleAutomaticSyncCheck()
{
    // Queued, and once per turn: a presentation closed by the sign-in state
    // handling must not start anything before the guard has run.
    if (m_syncCheckQueued)
        return;
    m_syncCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_syncCheckQueued = false;
            updateAutomaticSync();
        },
        Qt::QueuedConnection);
}

void ContentView::catchUpAfterActivation()
{
    if (m_sampleMode)
        return;
    if (!isSignedIn() || !m_session.isActive() || isEditorOpen() || m_accountSwitchBox)
        return;
    m_taskMutations.retryNow(m_signIn, m_context, false);
    resumeCalendarQueue();
    requestTaskSync();
    requestCalendarSync();
}

QCoro::Task<> ContentView::runManualSync()
{
    if (m_isManualSyncing)
        co_return;
    setManualSyncing(true);
    const QPointer<ContentView> self(this);
    try {
        co_await m_taskSync->requestSync(&m_signIn, &m_context);
        if (self)
            co_await m_calendarSync->syncNow(&m_signIn, &m_context);
    } catch (...) {
        // The controllers keep their failures in errorMessage; nothing is
        // left for the button that pressed.
    }
    if (self)
        setManualSyncing(false);
}

void ContentView::setManualSyncing(bool syncing)
{
    if (m_isManualSyncing == syncing)
        return;
    m_isManualSyncing = syncing;
    Q_EMIT isManualSyncingChanged();
}

void ContentView::retryCalendarMutations()
{
    resumeCalendarQueue();
}

void ContentView::advanceRepeatingTasksAfterSync()
{
    if (m_taskMutations.advanceRepeatingTasks(m_context))
        m_taskMutations.scheduleProcessing(m_signIn, m_context);
}

void ContentView::stopControllers()
{
    m_taskSync->stop();
    m_calendarSync->stop();
    m_taskMutations.reset();
    m_calendarMutations.stop();
}

// A request that Google answered shows the network is back: a queue waiting
// out a back-off for want of it would otherwise send only minutes later.
void ContentView::googleAnswered(GoogleService service)
{
    if (!isSignedIn())
        return;
    m_taskMutations.endNetworkWait(m_signIn, m_context);
    m_calendarMutations.endNetworkWait(m_signIn, m_context);
    // A sync whose last pass failed says so until a pass of its own gets
    // through, which its next poll brings up to a minute later, or minutes
    // while it backs off: meanwhile the edits already reach Google. Its pass
    // goes now when its own service answered, or when that pass had found
    // no network at all.
    const auto isStale = [service](const auto &sync, GoogleService own) {
        return sync.isStarted() && !sync.isSynchronizing() && sync.errorMessage() &&
               (service == own || sync.lastPassFoundNoNetwork());
    };
    if (isStale(*m_taskSync, GoogleService::tasks))
        requestTaskSync();
    if (isStale(*m_calendarSync, GoogleService::calendar))
        requestCalendarSync();
}

void ContentView::resumeCalendarQueue()
{
    m_calendarMutations.cancelRetryTask();
    m_calendarMutations.startProcessing(m_signIn, m_context);
}

void ContentView::requestTaskSync()
{
    // Not awaited: the pass runs on, and the controller absorbs repeated requests.
    m_taskSync->requestSync(&m_signIn, &m_context);
}

void ContentView::requestCalendarSync()
{
    m_calendarSync->syncNow(&m_signIn, &m_context);
}
