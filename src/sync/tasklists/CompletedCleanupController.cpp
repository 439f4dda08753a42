/*
 * Cleans up completed tasks in two steps: loadPreview() builds a preview from Google, or from the
 * cache in sample mode, and run() uses it up. run() hands a copy to clearOnGoogle(), which gives
 * the engine that copy, a token and a last check from beforeSend(). Only when this returns without
 * throwing does hideCleared() change the cache, which is then saved. m_isBusy keeps the two steps
 * from overlapping, and m_previewAccountMatches carries the sign-in state of the load over to the
 * run.
 */
#include "sync/tasklists/CompletedCleanupController.h"

#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "sync/tasklists/AccountStateGuard.h"
#include "sync/tasklists/PendingTaskWrites.h"
#include "sync/tasklists/TaskListFingerprints.h"
#include "sync/tasklists/UnknownOutcome.h"
#include "sync/tasks/TaskListManagementError.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString completedStatus = u"completed"_s;

QString resultText(qsizetype clearedCount)
{
    return u"完了済み"_s + QString::number(clearedCount) +
           u"件を整理しました。タスクは削除されていません。"_s;
}

} // namespace

CompletedCleanupController::CompletedCleanupController(const Clock &clock, ApiRoot root,
                                                       bool sampleMode, QObject *parent)
    : QObject(parent), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_sampleMode(sampleMode)
{}

CompletedCleanupController::~CompletedCleanupController()
{
    // The transport is a QObject child, deleted only by the base destructor after m_engine is
    // gone; aborting here happens while both still exist.
    m_transport->abort();
}

QCoro::Task<> CompletedCleanupController::loadPreview(QString listID, GoogleSignInService &signIn,
                                                      ModelContext &context)
{
    // No wait lies between this test and setBusy(true), so a second call made during a wait finds
    // the flag set and returns.
    if (m_isBusy)
        co_return;
    setBusy(true);
    // The old preview goes before the first wait, so a load that fails leaves nothing to confirm.
    setPreview(std::nullopt);
    setErrorMessage(std::nullopt);
    setResultMessage(std::nullopt);
    const AccountStateGuard guard(signIn);
    try {
        ensureNoPendingTaskWrites(listID, context);
        std::optional<CompletedCleanupPreview> loaded;
        if (m_sampleMode) {
            loaded = localPreview(listID, context);
        } else {
            const QString token = co_await signIn.validAccessToken();
            guard.check();
            const CompletedCleanupPreview fetched =
                co_await m_engine.completedCleanupPreview(listID, token);
            guard.check();
            // An edit may have been queued during the two waits, so the check made at the start no
            // longer suffices.
            ensureNoPendingTaskWrites(listID, context);
            loaded = fetched;
        }
        setPreview(loaded);
        // The lambda holds its own copy of the guard, so the state captured before the load can
        // still be compared in run(), after this coroutine has ended.
        setPreviewAccountMatches([guard] { return guard.stillMatches(); });
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
}

QCoro::Task<> CompletedCleanupController::run(GoogleSignInService &signIn, ModelContext &context)
{
    // A preview without task IDs has nothing to clear; the call ends with the preview and messages
    // untouched.
    if (m_isBusy || !m_preview || m_preview->taskIDs.isEmpty())
        co_return;
    if (!m_previewAccountMatches || !m_previewAccountMatches()) {
        setPreview(std::nullopt);
        setErrorMessage(
            TaskListManagementError(TaskListManagementError::Case::accountChanged).description());
        co_return;
    }
    // A copy is needed because setPreview(std::nullopt) below empties m_preview.
    const CompletedCleanupPreview confirmed = *m_preview;
    setBusy(true);
    // Used up before the first wait: whether the run succeeds or fails, another one needs a new
    // load.
    setPreview(std::nullopt);
    try {
        co_await clearOnGoogle(confirmed, signIn, context);
        // Reached only if clearOnGoogle() did not throw, so a refused or failed clear leaves the
        // cached tasks visible.
        hideCleared(confirmed, context, m_clock.now());
        context.save();
        setErrorMessage(std::nullopt);
        setResultMessage(resultText(confirmed.taskIDs.size()));
    } catch (...) {
        setErrorMessage(unknownOutcomeMessage(TaskListWrite::cleanup, std::current_exception()));
    }
    setBusy(false);
}

// Everything up to Google's answer; in sample mode the same checks on the cache.
QCoro::Task<> CompletedCleanupController::clearOnGoogle(CompletedCleanupPreview confirmed,
                                                        GoogleSignInService &signIn,
                                                        ModelContext &context)
{
    // No wait has passed since run() compared the states, so this captures the state the preview
    // was loaded under.
    const AccountStateGuard guard(signIn);
    ensureNoPendingTaskWrites(confirmed.listID, context);
    if (m_sampleMode) {
        // The cache is read anew and compared as a whole: if task "a" was reopened, its ID leaves
        // taskIDs and its "a|completed|false" entry changes, so the run stops.
        if (localPreview(confirmed.listID, context) != confirmed)
            throw TaskListManagementError(TaskListManagementError::Case::changedSincePreview);
        guard.check();
        co_return;
    }
    const QString token = co_await signIn.validAccessToken();
    guard.check();
    // The last check gets the state captured at the start, not the current one, so an account
    // change during the token wait cannot become the new reference.
    TaskSyncEngine::BeforeSendGuard lastCheck =
        beforeSend(signIn, guard.capturedState(), confirmed.listID, context);
    co_await m_engine.clearCompletedTasks(confirmed, token, std::move(lastCheck));
    // Google has cleared the tasks; under another account the cache is not ours to change.
    guard.check();
}

TaskSyncEngine::BeforeSendGuard
CompletedCleanupController::beforeSend(const GoogleSignInService &signIn,
                                       GoogleSignInService::State runState, QString listID,
                                       const ModelContext &context)
{
    // Everything is captured by value or as a QPointer, so the check stays callable after this
    // function returns and notices a destroyed service.
    return [service = QPointer<const GoogleSignInService>(&signIn), runState = std::move(runState),
            listID = std::move(listID), store = QPointer<const ModelContext>(&context)] {
        if (!service || service->state() != runState)
            throw TaskListManagementError(TaskListManagementError::Case::accountChanged);
        if (store)
            ensureNoPendingTaskWrites(listID, *store);
    };
}

void CompletedCleanupController::hideCleared(const CompletedCleanupPreview &confirmed,
                                             ModelContext &context, const QDateTime &now)
{
    FetchDescriptor<TaskRecord> cleared;
    cleared.predicate = [&confirmed](const TaskRecord &task) {
        // The status is tested again because a task may have been reopened in the cache since the
        // preview; such a task stays visible.
        return task.taskListID() == confirmed.listID &&
               confirmed.taskIDs.contains(task.remoteID()) && task.status() == completedStatus;
    };
    for (const auto &task : context.fetch(cleared)) {
        task->setHidden(true);
        task->setLastLocalMoveAt(now);
        task->setOrganizationMetadataSynced(false);
    }
    // The next sync pulls the whole list again, and with it the hidden flags.
    if (const auto list = context.fetchByKey<TaskListRecord>(confirmed.listID))
        list->setLastTasksSyncAt(std::nullopt);
}

CompletedCleanupPreview CompletedCleanupController::localPreview(const QString &listID,
                                                                 const ModelContext &context)
{
    using Error = TaskListManagementError;
    const auto list = context.fetchByKey<TaskListRecord>(listID);
    if (!list || list->localDeletedAt())
        throw Error(Error::Case::listMissing);
    FetchDescriptor<TaskRecord> inList;
    inList.predicate = [&listID](const TaskRecord &task) {
        return task.taskListID() == listID && !task.localDeletedAt();
    };
    const QList<std::shared_ptr<TaskRecord>> tasks = context.fetch(inList);
    CompletedCleanupPreview preview{listID, list->title(), {}, {}};
    for (const auto &task : tasks) {
        const bool completed = task->status() == completedStatus;
        // Tested before the hidden flag, so a completed assigned task stops the preview even when
        // already hidden; an open assigned task does not.
        if (completed && task->isAssigned())
            throw Error(Error::Case::assignedTasks);
        // With "a" completed and visible, "b" completed and hidden and "c" open, taskIDs holds
        // only "a", while the fingerprint covers all three, so a change to "b" or "c" is noticed
        // too.
        if (completed && !task->isHidden())
            preview.taskIDs.insert(task->remoteID());
        preview.fingerprint.insert(cleanupFingerprint(*task));
    }
    return preview;
}

void CompletedCleanupController::setBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    Q_EMIT isBusyChanged();
}

void CompletedCleanupController::setPreview(const std::optional<CompletedCleanupPreview> &value)
{
    // Equal values emit nothing, so clearing an already empty preview is silent.
    if (m_preview == value)
        return;
    m_preview = value;
    Q_EMIT previewChanged();
}

void CompletedCleanupController::setPreviewAccountMatches(std::function<bool()> value)
{
    // A std::function cannot be compared with another, so this setter signals on every call.
    m_previewAccountMatches = std::move(value);
    Q_EMIT previewAccountMatchesChanged();
}

void CompletedCleanupController::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void CompletedCleanupController::setResultMessage(const std::optional<QString> &value)
{
    if (m_resultMessage == value)
        return;
    m_resultMessage = value;
    Q_EMIT resultMessageChanged();
}
