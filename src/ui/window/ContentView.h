#pragma once

#include "AppSection.h"
#include "PresentationSlot.h"

#include "platform/ApiRoot.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/WeekCalendarView.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class CalendarMutationController;
class CalendarRangeIndex;
class CalendarRecord;
class CalendarSyncController;
class Clock;
class CompactSidebar;
class EditMenu;
class ConnectionView;
class EventActions;
class EventEditorPresenter;
class EventEditorActions;
class ModelContext;
class OperationSheetPresenter;
class PendingCalendarMutation;
class QAction;
class QDialog;
class QStackedWidget;
class QUndoStack;
class QuickCapturePresenter;
class QuickCaptureRequests;
class Record;
class SeriesResultBanner;
class SessionMonitor;
class Settings;
class SidePanel;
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
class TaskSyncController;
class TopAnchoredCapturePresenter;
class UndoNoticeBanner;

// Where the window's own sync controllers reach Google (or the emulator).
struct ContentViewRoots
{
    ApiRoot tasks = ApiRoot::googleTasks();
    ApiRoot calendar = ApiRoot::googleCalendar();
};

// The root of the main window. It binds the local cache to one Google account,
// owns the window's task and calendar sync controllers and decides when they
// run, holds the two shared mutation controllers, reads the cache through
// queries that it re-reads on every change, and presents the window's
// screens, side panel and dialogs. Screens get values and actions from it;
// it alone talks to the controllers.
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

    static inline const QString guardFailureText =
        QStringLiteral("分割の復旧情報を保護できないため接続を停止しました。");
    static inline const QString writeErrorTitle = QStringLiteral("予定を保存できませんでした");
    // The undo of a task's or an event's delete whose send has no known answer yet.
    static inline const QString unsettledDeleteUndoText =
        QStringLiteral("削除の送信結果を確認中のため、元に戻せません。同期後に確認してください。");
    // Said once, in place of the syncs' and queues' own messages, while the
    // store was opened read-only: nothing starts them until Dorvik opens again.
    static inline const QString syncWaitsForWritableStoreText = QStringLiteral(
        "Googleとの同期は、書き込めるローカルデータでDorvikを開き直すまで止まっています。");
    static constexpr std::chrono::seconds undoNoticeLifetime{8};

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
    // Resumes both queues and runs one sync of each kind, when signed in,
    // active and no editor is open. Activation, wake and "再試行" call it.
    void catchUpAfterActivation();
    // Runs one task sync and then one calendar sync, and returns when both
    // have ended; never throws. A press while one runs starts nothing more.
    QCoro::Task<> runManualSync();
    bool isManualSyncing() const { return m_isManualSyncing; }
    // Restarts the calendar queue at once, without its back-off wait.
    void retryCalendarMutations();

    // --- Actions and undo -------------------------------------------------------------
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
    void openEventEditor(const std::shared_ptr<CalendarEventRecord> &event);
    // The window's undo history and its "編集" menu: Ctrl+Z undoes the latest
    // step, Ctrl+Shift+Z redoes it.
    QUndoStack &undoStack() { return *m_undoStack; }
    EditMenu &editMenu() const { return *m_editMenu; }
    QAction *undoAction() const;
    // What an undo or a redo does to the step's task or event. It returns
    // the record the next one acts on (the same, or one made in its place),
    // or none when it did nothing, which ends the step.
    template<typename R>
    using StepAction = std::function<std::shared_ptr<R>(const std::shared_ptr<R> &)>;
    // Registers the undo of a change already made to `task` or `event`, and
    // the redo that makes it again. The step runs only under the sign-in
    // state of now and while the record is still in the store; running it
    // clears the undo notice.
    void registerTaskUndo(const std::shared_ptr<TaskRecord> &task, const QString &actionName,
                          StepAction<TaskRecord> undo, StepAction<TaskRecord> redo);
    void registerEventUndo(const std::shared_ptr<CalendarEventRecord> &event,
                           const QString &actionName, StepAction<CalendarEventRecord> undo,
                           StepAction<CalendarEventRecord> redo);

    // --- State, for the screens and for tests ------------------------------------
    TaskSyncController &taskSync() { return *m_taskSync; }
    CalendarSyncController &calendarSync() { return *m_calendarSync; }
    const GoogleSignInService::State &signInState() const;
    // The build shows sample data; every screen and sheet follows it.
    bool sampleMode() const { return m_sampleMode; }
    // The task-list sheet and the list controller that outlives it.
    TaskListManagerPresenter &taskListManager() { return *m_taskListManager; }
    DeletedListChoicePresenter &deletedListChoice() { return *m_deletedListChoice; }
    AppSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(AppSection section);
    bool showingVisibilityPanel() const { return m_showingVisibilityPanel; }
    void setShowingVisibilityPanel(bool showing);
    bool isCompactWindow() const { return m_isCompactWindow; }
    const std::optional<QString> &calendarWriteError() const { return m_calendarWriteError; }
    // Shows the save-error alert with `message`; dismissing it clears it.
    void setCalendarWriteError(const std::optional<QString> &message);
    // Whether a guard waits for the user to confirm deleting unsent changes.
    bool isAwaitingAccountSwitchAnswer() const { return m_accountSwitchBox != nullptr; }

    // The live queries, as of the last change of the cache.
    const QList<std::shared_ptr<TaskListRecord>> &taskLists() const { return m_taskLists; }
    const QList<std::shared_ptr<CalendarRecord>> &calendars() const { return m_calendars; }
    const QList<std::shared_ptr<PendingCalendarMutation>> &pendingSeriesOperations() const
    {
        return m_pendingSeriesOperations;
    }
    const QList<std::shared_ptr<TaskRecord>> &queriedOpenTasks() const { return m_openTasks; }

    // Derived values, computed afresh on every call.
    QSet<QString> visibleTaskListIDs() const;
    QSet<QString> visibleCalendarIDs() const;
    QList<std::shared_ptr<TaskRecord>> liveTasks() const;
    QSet<QString> hiddenTaskIDsInForce() const;
    QSet<QString> hiddenEventKeysInForce() const;
    bool canCreateTask() const;
    bool canCreateEvent() const;
    bool hasCalendarChangesToSend() const;
    // A queued task change a retry would send: one not stopped for good.
    bool hasTaskChangesToSend() const;
    const QSet<QString> &locallyHiddenTaskIDs() const { return m_locallyHiddenTaskIDs; }
    void setLocallyHiddenTaskIDs(const QSet<QString> &ids) { m_locallyHiddenTaskIDs = ids; }
    // Remote keys of events deleted here, left out until the queue confirms.
    const QSet<QString> &locallyHiddenEventKeys() const { return m_locallyHiddenEventKeys; }
    void setLocallyHiddenEventKeys(const QSet<QString> &keys);
    // Raised after each change the window's actions make; the calendar
    // screen redraws on it.
    int calendarDataRevision() const { return m_calendarDataRevision; }
    void bumpCalendarDataRevision();
    // The text of the undo notice at the bottom of the window; none hides it.
    const std::optional<QString> &undoNotice() const { return m_undoNotice; }
    void setUndoNotice(const std::optional<QString> &text);
    // Shows `text` in the undo notice and clears it after undoNoticeLifetime
    // on the clock, unless another text replaced it meanwhile.
    void showUndoNotice(const QString &text);

    DorvikThemeAccent themeAccent() const;
    Qt::DayOfWeek firstWeekday() const;
    CalendarColorOverrides::Map calendarColorOverrides() const;
    CalendarEventDisplayStyle calendarEventDisplayStyle() const;

    // --- Calendar screen ------------------------------------------------------------
    // What the calendar's openers asked for; the editors, capture panels and
    // confirmations that show them read it.
    struct CalendarRequests
    {
        std::shared_ptr<CalendarEventRecord> editingEvent;
        std::shared_ptr<CalendarEventRecord> eventToDelete;
        std::optional<QDate> quickAddDate;
        std::optional<QDateTime> newEventStart;
        std::optional<QString> newEventTitle;
        bool showingEventEditor = false;
    };
    const CalendarRequests &calendarRequests() const { return m_calendarRequests; }
    CalendarRequests &calendarRequests() { return m_calendarRequests; }
    // Asks before deleting `event`: a confirmation whose answers delete it,
    // lead to the series sheets, or cancel.
    void requestEventDeletion(const std::shared_ptr<CalendarEventRecord> &event);
    // The screen in the calendar slot while signed in; null otherwise.
    WeekCalendarView *weekCalendarView() const { return m_weekCalendar; }
    // The board in the tasks slot while signed in and shown; null otherwise.
    TaskBoardView *taskBoard() const;
    // The calendar new events go to: the first writable default target in
    // title order; none when no calendar qualifies.
    std::optional<QString> defaultWriteCalendarID() const;
    // Every cached calendar the account may write, shown or not.
    QSet<QString> writableCalendarIDs() const;

    // --- Presentations --------------------------------------------------------------
    // Shows `dialog` window-modal in `slot` for `identity`, replacing what the
    // slot showed; a capture slot shows its CapturePanel over the dimmed
    // window instead. The window takes the dialog; closing it dismisses the slot.
    void present(PresentationSlot slot, const QString &identity, QDialog *dialog);
    // Clears the slot only while it still shows `identity`, and closes its
    // dialog even while that is busy.
    void dismiss(PresentationSlot slot, const QString &identity);
    std::optional<QString> presentedIdentity(PresentationSlot slot) const;
    bool isPresentationOpen() const;
    bool isEditorOpen() const;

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
    void calendarDataRevisionChanged();
    void locallyHiddenEventKeysChanged();
    void undoNoticeChanged();
    void isManualSyncingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Presentation
    {
        QString identity;
        QPointer<QDialog> dialog;
    };

    void buildLayout();
    void connectSignals();
    void reloadQueries();
    void refresh();
    void placeOverlays();
    void placeUndoNotice();
    void applyColorScheme();
    void applyThemeAccent();
    void buildActions();
    void registerUndo(const QString &actionName, std::shared_ptr<Record> record,
                      StepAction<Record> undo, StepAction<Record> redo);
    void setManualSyncing(bool syncing);
    static QCoro::Task<> clearUndoNoticeLater(QPointer<ContentView> view, Clock &clock,
                                              QString text);
    void updateUndoBanner();
    void updateSeriesResultBanner();
    void openSeriesResult();
    void undoFromNotice();
    void answerDeleteConfirmation(const std::shared_ptr<CalendarEventRecord> &event,
                                  const QObject *button);

    // Account guard and sync lifecycle.
    void handleAccountState(const GoogleSignInService::State &state);
    void settleAccountState();
    void guardAccountConnection(const QString &email);
    void bindFirstAccount(const QString &email);
    void askBeforeSwitching(const QString &email, const QString &previous, qsizetype unsentCount);
    void switchAccount(const QString &email);
    qsizetype unsentChangeCount() const;
    void failGuard();
    void deleteAllRows();
    void updateAutomaticSync();
    void scheduleAutomaticSyncCheck();
    void advanceRepeatingTasksAfterSync();
    void stopControllers();
    void resumeCalendarQueue();
    enum class GoogleService { tasks, calendar };
    // Google answered a client of `service`: the network is back, and that
    // service works again.
    void googleAnswered(GoogleService service);
    void closeAllPresentations();
    void closeAccountSwitchQuestion();
    bool isSignedIn() const;
    // Why no sync runs, when the store was opened read-only; none otherwise.
    std::optional<QString> syncHeldMessage() const;
    void focusCalendarGrid();
    void requestTaskSync();
    void requestCalendarSync();

    // Calendar screen.
    void updateCalendarScreen(bool shown);
    WeekCalendarInputs weekCalendarInputs();

    // Side panel.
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
    std::unique_ptr<TaskSyncController> m_taskSync;
    std::unique_ptr<CalendarSyncController> m_calendarSync;

    QList<std::shared_ptr<TaskListRecord>> m_taskLists;
    QList<std::shared_ptr<CalendarRecord>> m_calendars;
    QList<std::shared_ptr<PendingCalendarMutation>> m_pendingSeriesOperations;
    QList<std::shared_ptr<TaskRecord>> m_openTasks;

    std::array<Presentation, allPresentationSlots.size()> m_presentations;
    QSet<QString> m_locallyHiddenTaskIDs;
    QSet<QString> m_locallyHiddenEventKeys;
    int m_calendarDataRevision = 0;
    std::optional<QString> m_undoNotice;
    bool m_isManualSyncing = false;
    QUndoStack *m_undoStack = nullptr;
    EditMenu *m_editMenu = nullptr;
    std::unique_ptr<TaskActions> m_taskActions;
    std::unique_ptr<EventActions> m_eventActions;
    std::unique_ptr<EventEditorActions> m_eventEditorActions;
    std::unique_ptr<TaskOrderActions> m_taskOrderActions;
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
    std::optional<QString> m_calendarWriteError;
    QPointer<QMessageBox> m_writeErrorAlert;
    QPointer<QMessageBox> m_accountSwitchBox;
    AppSection m_selectedSection = AppSection::calendar;
    bool m_showingVisibilityPanel = false;
    bool m_isCompactWindow = false;
    bool m_hasAppeared = false;
    bool m_syncCheckQueued = false;

    // Null when the cache could not be read: the calendar then shows no events.
    std::unique_ptr<CalendarRangeIndex> m_rangeIndex;
    CalendarRequests m_calendarRequests;
    // A manual sync may end after the screen went with a sign-out.
    QPointer<WeekCalendarView> m_weekCalendar;
    // The calendar's week or month, kept while another section shows.
    CalendarDisplayMode m_calendarMode = CalendarDisplayMode::month;

    CompactSidebar *m_sidebar = nullptr;
    QStackedWidget *m_screens = nullptr;
    ConnectionView *m_connectionView = nullptr;
    // The screen shown at the last refresh, to notice sign-in.
    QWidget *m_shownScreen = nullptr;
    QWidget *m_weekCalendarSlot = nullptr;
    QWidget *m_taskBoardSlot = nullptr;
    QWidget *m_seriesBannerSlot = nullptr;
    SeriesResultBanner *m_seriesBanner = nullptr;
    QWidget *m_undoBannerSlot = nullptr;
    UndoNoticeBanner *m_undoBanner = nullptr;
    SidePanel *m_sidePanel = nullptr;
};
