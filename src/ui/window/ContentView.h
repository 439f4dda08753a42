#pragma once

#include "AppSection.h"
#include "SidePanel.h"
#include "WindowQueries.h"
#include "WindowState.h"
#include "WriteErrorAlert.h"

#include "platform/ApiRoot.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/WeekCalendarView.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class AccountGuard;
class CalendarEventRecord;
class CalendarMutationController;
class CalendarScreen;
class CalendarRecord;
class Clock;
class CompactSidebar;
class EditMenu;
class ConnectionView;
class EventActions;
class EventEditorPresenter;
class EventEditorActions;
class ModelContext;
class OperationSheetPresenter;
class QAction;
class QStackedWidget;
class QuickCapturePresenter;
class QuickCaptureRequests;
class SessionMonitor;
class Settings;
class SyncScheduler;
class TaskActions;
class TaskBoardScreen;
class TaskBoardView;
class TaskEditorActions;
class TaskEditorPresenter;
class TaskListManagerPresenter;
class DeletedListChoicePresenter;
class TaskListRecord;
class TaskMutationController;
class TaskOrderActions;
class TaskRecord;
class TopAnchoredCapturePresenter;
class UndoHistory;
class WindowOverlays;
class WindowPresentations;

// Where the window's own sync controllers reach Google (or the emulator).
struct ContentViewRoots
{
    ApiRoot tasks = ApiRoot::googleTasks();
    ApiRoot calendar = ApiRoot::googleCalendar();
};

// The root of the main window: it builds the window's parts and wires
// them together. The parts do the work: SyncScheduler decides when sync
// runs, AccountGuard binds the cache to one account, UndoHistory keeps the
// undo steps and their notice, WindowPresentations the open dialogs,
// WindowQueries reads the cache, WindowOverlays places what draws over the
// screens, and the screens and actions hold their own jobs. The window keeps
// the state its screens share, and refreshes them when something changes.
//
// Everything it is given must outlive it.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        ModelContext &context;
        GoogleSignInService &signIn;
        TaskMutationController &taskMutations;
        CalendarMutationController &calendarMutations;
        Settings &settings;
        Clock &clock;
        SessionMonitor &session;
    };
    using Roots = ContentViewRoots;

    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 600;
    // Narrower content than this uses the screens' compact layout.
    static constexpr int compactWidthLimit = 900;

    // `sampleMode`: the build shows sample data; no account handling and no
    // automatic sync then.
    ContentView(const Services &services, const Roots &roots = Roots(), bool sampleMode = false,
                QWidget *parent = nullptr);
    ~ContentView() override;

    // --- What the application shell drives --------------------------------------
    // Starts the interactive sign-in (the connect button and the menu item).
    void connectAccount();
    // Stops everything and signs out; the cache and its account stay.
    void signOut();

    // --- The window's parts ----------------------------------------------------------
    SyncScheduler &syncScheduler() { return *m_syncs; }
    AccountGuard &accountGuard() { return *m_accountGuard; }
    UndoHistory &undoHistory() { return *m_undoHistory; }
    WindowPresentations &presentations() { return *m_presentations; }
    const WindowQueries &queries() const { return m_queries; }
    // What the parts share about what the screens show.
    WindowState &state() { return m_state; }
    CalendarScreen &calendarScreen() { return *m_calendarScreen; }
    TaskActions &taskActions() { return *m_taskActions; }
    EventActions &eventActions() { return *m_eventActions; }
    EventEditorActions &eventEditorActions() { return *m_eventEditorActions; }
    TaskOrderActions &taskOrderActions() { return *m_taskOrderActions; }
    TaskEditorActions &taskEditorActions() { return *m_taskEditorActions; }
    // The task editor's draft and its openers.
    TaskEditorPresenter &taskEditor() { return *m_taskEditor; }
    // The event editor of the calendar's "edit".
    EventEditorPresenter &eventEditor() { return *m_eventEditor; }
    // The series sheets of the delete confirmation and the result banner.
    OperationSheetPresenter &operationSheets() { return *m_operationSheets; }
    // The three quick-capture panels, the requests that open them, and the
    // panel over the window that shows them.
    QuickCapturePresenter &quickCapture() { return *m_quickCapture; }
    QuickCaptureRequests &quickCaptureRequests() { return *m_quickCaptureRequests; }
    TopAnchoredCapturePresenter &capturePresenter() { return *m_capturePresenter; }
    // The task-list sheet and the list controller that outlives it.
    TaskListManagerPresenter &taskListManager() { return *m_taskListManager; }
    DeletedListChoicePresenter &deletedListChoice() { return *m_deletedListChoice; }
    // The "編集" menu of the undo history.
    EditMenu &editMenu() const { return *m_editMenu; }
    void openEventEditor(const std::shared_ptr<CalendarEventRecord> &event);

    // --- The window's own state ---------------------------------------------------------
    // The build shows sample data; every screen and sheet follows it.
    bool sampleMode() const { return m_sampleMode; }
    AppSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(AppSection section);
    bool showingVisibilityPanel() const { return m_showingVisibilityPanel; }
    void setShowingVisibilityPanel(bool showing);
    bool isCompactWindow() const { return m_isCompactWindow; }
    // The message of the save-error alert; setting one shows it.
    const std::optional<QString> &calendarWriteError() const
    {
        return m_writeErrorAlert->message();
    }
    void setCalendarWriteError(const std::optional<QString> &message)
    {
        m_writeErrorAlert->setMessage(message);
    }
    DorvikThemeAccent themeAccent() const;
    // The screen in the calendar slot while signed in; null otherwise.
    WeekCalendarView *weekCalendarView() const;
    // The board in the tasks slot while signed in and shown; null otherwise.
    TaskBoardView *taskBoard() const;

public Q_SLOTS:
    // The quick-capture requests of the menu and the URL scheme; each returns
    // why the request will not open (QuickCaptureRequests says when).
    std::optional<QString> handleQuickTaskNotification(const QVariantMap &userInfo);
    std::optional<QString> handleQuickEventNotification(const QVariantMap &userInfo);

Q_SIGNALS:
    // The settings link of the sidebar.
    void settingsRequested();
    void compactWindowChanged(bool compact);
    // Something the screens show changed: the cache, a controller or a setting.
    void contentChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void buildActions();
    void buildPresenters(const Roots &roots);
    void buildScreens();
    void connectSignals();
    void refresh();
    SidePanel::Contents sidePanelContents() const;
    void releaseKeysOfTheConnection();
    void applyColorScheme();
    void applyThemeAccent();
    void settleAccountState();
    void openSeriesResult();
    bool isSignedIn() const;
    void setTaskListVisible(const std::shared_ptr<TaskListRecord> &list, bool visible);
    void setCalendarVisible(const std::shared_ptr<CalendarRecord> &calendar, bool visible);

    ModelContext &m_context;
    GoogleSignInService &m_signIn;
    TaskMutationController &m_taskMutations;
    CalendarMutationController &m_calendarMutations;
    Settings &m_settings;
    Clock &m_clock;
    SessionMonitor &m_session;
    const bool m_sampleMode;
    WindowQueries m_queries;
    WindowState m_state;
    std::unique_ptr<SyncScheduler> m_syncs;
    AccountGuard *m_accountGuard = nullptr;
    WindowPresentations *m_presentations = nullptr;
    UndoHistory *m_undoHistory = nullptr;
    WindowOverlays *m_overlays = nullptr;

    EditMenu *m_editMenu = nullptr;
    std::unique_ptr<TaskActions> m_taskActions;
    std::unique_ptr<EventActions> m_eventActions;
    std::unique_ptr<EventEditorActions> m_eventEditorActions;
    std::unique_ptr<TaskOrderActions> m_taskOrderActions;
    std::unique_ptr<CalendarScreen> m_calendarScreen;
    std::unique_ptr<TaskBoardScreen> m_taskBoardScreen;
    std::unique_ptr<TaskEditorActions> m_taskEditorActions;
    std::unique_ptr<QuickCapturePresenter> m_quickCapture;
    std::unique_ptr<QuickCaptureRequests> m_quickCaptureRequests;
    TopAnchoredCapturePresenter *m_capturePresenter = nullptr;
    TaskEditorPresenter *m_taskEditor = nullptr;
    EventEditorPresenter *m_eventEditor = nullptr;
    TaskListManagerPresenter *m_taskListManager = nullptr;
    DeletedListChoicePresenter *m_deletedListChoice = nullptr;
    OperationSheetPresenter *m_operationSheets = nullptr;
    WriteErrorAlert *m_writeErrorAlert = nullptr;
    AppSection m_selectedSection = AppSection::calendar;
    bool m_showingVisibilityPanel = false;
    bool m_isCompactWindow = false;
    bool m_hasAppeared = false;

    CompactSidebar *m_sidebar = nullptr;
    QStackedWidget *m_screens = nullptr;
    ConnectionView *m_connectionView = nullptr;
    // The screen shown at the last refresh, to notice sign-in.
    QWidget *m_shownScreen = nullptr;
    QWidget *m_weekCalendarSlot = nullptr;
    QWidget *m_taskBoardSlot = nullptr;
};
