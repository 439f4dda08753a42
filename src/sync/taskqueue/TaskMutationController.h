#pragma once

#include "model/TaskRepeatRule.h"
#include "platform/ApiRoot.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/retry/MutationQueueRunner.h"
#include "sync/taskqueue/TaskBoardAssignments.h"
#include "sync/taskqueue/TaskDeletes.h"
#include "sync/taskqueue/TaskEditMessages.h"
#include "sync/taskqueue/TaskMutationSender.h"
#include "sync/taskqueue/TaskPlacement.h"
#include "sync/taskqueue/TaskQueueSteps.h"
#include "sync/taskqueue/TaskShownState.h"
#include "sync/taskqueue/TaskStoppedRowChoices.h"
#include "sync/tasks/TaskSyncEngine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpTransport;
class ModelContext;
class PendingTaskMutation;
class QUndoStack;
class Settings;
class TaskRecord;

// The one way in which the application changes tasks. Each entry operation
// changes the cached task at once, records the change as a pending task
// mutation in the same save, and starts the queue (MutationQueueRunner with
// TaskQueueSteps), which later sends the queued rows to Google one at a time,
// oldest first, with back-off, identifier adoption and a guard against
// creating a task twice.
//
// Entry operations never suspend. A refusal the user can act on sets
// errorMessage to a fixed sentence and changes nothing; other refusals are
// silent. An edit the store cannot save is taken back whole and said so: it
// neither shows nor reaches Google. The processor sends only from a stored
// state: while the store cannot save what the context holds, it waits. The
// processor and its timers run as tasks on the GUI thread that end once the
// controller is gone or reset() raised the generation.
//
// The settings and the clock must outlive the controller; the sign-in service
// and the context must outlive the passes they are handed to. Maps and sets of
// tasks are keyed by Record::persistentID().
class TaskMutationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool hasRetryTimer READ hasRetryTimer NOTIFY hasRetryTimerChanged)
    Q_PROPERTY(qint64 generation READ generation NOTIFY generationChanged)

public:
    static constexpr double completionTapInterval = TaskShownState::completionTapInterval;
    static constexpr std::chrono::milliseconds completionFeedbackDuration =
        TaskShownState::completionFeedbackDuration;
    static constexpr int completionTapPruneThreshold = TaskShownState::completionTapPruneThreshold;
    static constexpr qint64 deleteUndoSeconds = TaskDeletes::deleteUndoSeconds;
    static constexpr int inconclusiveLookupLimit = TaskQueueSteps::inconclusiveLookupLimit;

    TaskMutationController(Settings &settings, Clock &clock, ApiRoot root = ApiRoot::googleTasks(),
                           QObject *parent = nullptr);
    ~TaskMutationController() override;

    bool isProcessing() const { return m_runner.isProcessing(); }
    bool hasRetryTimer() const { return m_runner.hasRetryTimer(); }
    const std::optional<QUuid> &processingMutationID() const
    {
        return m_runner.processingMutationID();
    }
    qint64 generation() const { return m_runner.generation(); }
    const std::optional<QString> &errorMessage() const { return m_runner.errorMessage(); }
    // The window also shows its own refusals here.
    void setErrorMessage(const std::optional<QString> &value) { m_runner.setErrorMessage(value); }
    const QSet<qint64> &hiddenTaskModelIDs() const { return m_shown.hiddenTaskModelIDs(); }
    const QHash<qint64, double> &completionTapTimes() const { return m_shown.completionTapTimes(); }
    const QHash<qint64, std::shared_ptr<TaskRecord>> &completionFeedbackTasks() const
    {
        return m_shown.completionFeedbackTasks();
    }

    // --- Queue life ---------------------------------------------------------------
    // Starts a pass from the event loop unless one is running or already due,
    // so that edits made in the same turn still merge into queued rows.
    void scheduleProcessing(GoogleSignInService &signIn, ModelContext &context);
    // Cancels the waiting timer, prepares due repeat occurrences and starts
    // processing. Asked to re-arm stopped rows (the window's 再試行), it has
    // every row stopped because no read could tell what its earlier send did
    // look on Google again (TaskStoppedRowChoices::lookAgain); a row that
    // Google refused for good stays stopped, for the same request would be
    // refused again.
    void retryNow(GoogleSignInService &signIn, ModelContext &context, bool rearmStoppedRows);
    // Ends every pass, timer and feedback wait of the current generation;
    // queued rows and the cache stay as they are.
    void reset();
    // Call when another request to Google has just succeeded. A queue that
    // waits out a back-off because Google could not be reached sends at once;
    // one that waits after Google's own answer (a rate limit, a server error)
    // or for a row's own time keeps waiting, and stopped rows stay stopped.
    void endNetworkWait(GoogleSignInService &signIn, ModelContext &context);
    void updateHiddenState(const TaskRecord &task) { m_shown.updateHiddenState(task); }

    // --- Entry operations ---------------------------------------------------------
    // The new task; in no context when the store could not save it, when
    // `dueDateKey` is not a real day ("yyyy-MM-dd") or when the title is
    // longer than Google takes (errorMessage then says so).
    std::shared_ptr<TaskRecord> createTask(const QString &title, const QString &taskListID,
                                           const std::optional<QString> &dueDateKey,
                                           const std::optional<QString> &notes,
                                           GoogleSignInService &signIn, ModelContext &context,
                                           const std::optional<QString> &parentTaskID = {},
                                           const std::optional<TaskRepeatRule> &repeatRule = {});
    // Absent values leave a field as it is; `clearDueDate` removes the due day.
    // False when the edit was refused, the store's refusal and a title longer
    // than Google takes (errorMessage then says so) included: the task
    // then holds what it held before and nothing was queued.
    bool updateTask(const std::shared_ptr<TaskRecord> &task, const std::optional<QString> &title,
                    const std::optional<QString> &dueDateKey, bool clearDueDate,
                    const std::optional<QString> &notes, const std::optional<QString> &status,
                    GoogleSignInService &signIn, ModelContext &context);
    // `tapTime` is the tap's moment in seconds of system uptime. When a stack
    // is given, the toggle pushes an undo step "タスクの完了状態" that puts the
    // old status back, and redone the new one, while the sign-in state is unchanged.
    bool toggleCompletion(const std::shared_ptr<TaskRecord> &task, GoogleSignInService &signIn,
                          ModelContext &context, QUndoStack *undoStack, double tapTime);
    bool moveTaskToList(const std::shared_ptr<TaskRecord> &task, const QString &destinationListID,
                        GoogleSignInService &signIn, ModelContext &context);
    bool setParent(const std::shared_ptr<TaskRecord> &task, const std::optional<QString> &parentID,
                   const std::optional<QString> &previousSiblingID, GoogleSignInService &signIn,
                   ModelContext &context);
    bool reorderTask(const std::shared_ptr<TaskRecord> &task,
                     const std::optional<QString> &previousSiblingID, GoogleSignInService &signIn,
                     ModelContext &context);
    // Queues the delete behind the undo wait. A task whose create Google
    // refused for good leaves the cache at once with its rows: nothing is sent.
    void deleteTask(const std::shared_ptr<TaskRecord> &task, GoogleSignInService &signIn,
                    ModelContext &context);
    // Takes back a local deletion whose delete has not been sent; false when
    // there is none, or it is being sent. When the store cannot save the
    // withdrawal, the delete stays queued and errorMessage says so; the
    // result is still true, for the task must not come back another way.
    bool cancelPendingDelete(const std::shared_ptr<TaskRecord> &task, ModelContext &context);
    // Drops every unsent row of a task once one of them is stopped, and has
    // the list's next pull bring Google's copy of the task back; a task that
    // Google never had goes with its rows, and so do its subtasks with
    // theirs. False, with nothing changed, when no row of the task is
    // stopped, one is being sent, or the store cannot keep the change
    // (errorMessage then says so).
    bool discardStoppedChanges(const std::shared_ptr<TaskRecord> &task, ModelContext &context);
    // Puts a task whose create stopped because its list is gone from Google
    // into another list, with its queued rows and its subtasks and theirs,
    // and queues the creates again.
    // False, with nothing changed, when the task has no such create, it is
    // being sent, the list is the same, or the store cannot keep the change
    // (errorMessage then says so).
    bool keepStoppedCreateInList(const std::shared_ptr<TaskRecord> &task,
                                 const QString &destinationListID, GoogleSignInService &signIn,
                                 ModelContext &context);
    // Whether the task's delete is being sent or was sent without a known
    // answer: Google may have it, so it can neither be withdrawn nor undone
    // by a new task without risking a second copy.
    bool hasUnsettledDelete(const TaskRecord &task, ModelContext &context) const;
    // False when the store could not keep the rule (errorMessage says so).
    bool setRepeatRule(const std::optional<TaskRepeatRule> &rule,
                       const std::shared_ptr<TaskRecord> &task, ModelContext &context);
    bool advanceRepeatingTasks(ModelContext &context);

    // --- Completion feedback --------------------------------------------------------
    bool isShowingCompletionFeedback(const TaskRecord &task) const
    {
        return m_shown.isShowingCompletionFeedback(task);
    }
    bool isSettledCompleted(const TaskRecord &task) const
    {
        return m_shown.isSettledCompleted(task);
    }
    QList<std::shared_ptr<TaskRecord>>
    tasksIncludingCompletionFeedback(const QList<std::shared_ptr<TaskRecord>> &tasks) const
    {
        return m_shown.tasksIncludingCompletionFeedback(tasks);
    }

    // --- The sender ---------------------------------------------------------------
    // Sends one row; a normal return means it is settled. Raises what the
    // request raised, RepeatCreateStopError, or the cancellation of a reset.
    QCoro::Task<> sendMutation(std::shared_ptr<PendingTaskMutation> row, QString accessToken,
                               ModelContext &context);

    static inline const QString &transientFailureMessage = TaskQueueSteps::transientFailureMessage;
    static inline const QString &localSaveFailureMessage = TaskEditMessages::localSaveFailure;
    static inline const QString &undoDeleteSaveFailureMessage =
        TaskDeletes::undoDeleteSaveFailureMessage;
    static inline const QString &storeUnwritableMessage = TaskQueueSteps::storeUnwritableMessage;
    static inline const QString &createOutcomeUnknownMessage =
        TaskQueueSteps::createOutcomeUnknownMessage;
    static inline const QString impossibleDueMessage =
        QStringLiteral("期日が実在しない日付のため、タスクを追加できませんでした。");
    static inline const QString overLongTitleMessage =
        QStringLiteral("タスクのタイトルは1,024文字以内で入力してください。");
    static inline const QString &discardFailedMessage = TaskStoppedRowChoices::discardFailedMessage;

Q_SIGNALS:
    void isProcessingChanged();
    void hasRetryTimerChanged();
    void processingMutationIDChanged();
    void generationChanged();
    void errorMessageChanged();
    void hiddenTaskModelIDsChanged();
    void completionTapTimesChanged();
    void completionFeedbackTasksChanged();
    // Google answered one of this controller's requests with success.
    void googleReached();

private:
    static void noteCompletedSubtask(PendingTaskMutation &row, const TaskRecord &task,
                                     const ModelContext &context);

    std::shared_ptr<PendingTaskMutation> mergeTarget(const TaskRecord &task,
                                                     const std::optional<QString> &status,
                                                     ModelContext &context) const;
    bool createTakesNewValues(const PendingTaskMutation &create) const;
    static bool isAwaitedByParentsCompletion(const PendingTaskMutation &row, ModelContext &context);
    static bool hasSubtaskRowQueuedAfter(const PendingTaskMutation &row, const TaskRecord &task,
                                         ModelContext &context);
    void applyUpdate(const std::shared_ptr<TaskRecord> &task, const std::optional<QString> &title,
                     const std::optional<QString> &dueDateKey, bool clearDueDate,
                     const std::optional<QString> &effectiveNotes,
                     const std::optional<QString> &status, ModelContext &context);

    Settings &m_settings;
    Clock &m_clock;
    HttpTransport *m_transport;
    TaskSyncEngine m_engine;
    TaskBoardAssignments m_board;
    TaskMutationSender m_sender;
    TaskShownState m_shown;
    TaskQueueSteps m_steps;
    MutationQueueRunner m_runner;
    TaskPlacement m_placement;
    TaskDeletes m_deletes;
    TaskStoppedRowChoices m_choices;
};
