/*
 * Refreshes, creates, renames and deletes task lists, on Google first and then in the cache; in
 * sample mode in the cache alone. The operations share one pattern: refuse while m_isBusy is set,
 * capture the sign-in state, wait for a token and an answer with a check after each wait, then
 * change the cache. Failures end as text in m_errorMessage. Deletion takes two calls, since
 * deleteList() acts only on the preview left by prepareDeletion(). A failed create sets
 * m_creationNeedsRefresh, which holds back further creates until refreshLists() succeeds.
 */
#include "sync/tasklists/TaskListManagementController.h"

#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "platform/UuidText.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/tasklists/AccountStateGuard.h"
#include "sync/tasklists/PendingTaskWrites.h"
#include "sync/tasklists/TaskListFingerprints.h"
#include "sync/tasklists/TaskListName.h"
#include "sync/tasklists/UnknownOutcome.h"
#include "sync/tasks/TaskListManagementError.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// localDeletionPreview() refuses to delete the list with this ID, as the default list of sample
// mode.
const QString sampleDefaultListID = u"sample-inbox"_s;
const QString sampleListPrefix = u"sample-list-"_s;
const QString completedStatus = u"completed"_s;

} // namespace

TaskListManagementController::TaskListManagementController(const Clock &clock, ApiRoot root,
                                                           bool sampleMode, QObject *parent)
    : QObject(parent), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_sampleMode(sampleMode)
{}

TaskListManagementController::~TaskListManagementController()
{
    // Done while m_engine still exists; the transport, a QObject child, is deleted later by the
    // base destructor.
    m_transport->abort();
}

// --- Refresh ------------------------------------------------------------------------------

QCoro::Task<> TaskListManagementController::refreshLists(GoogleSignInService &signIn,
                                                         ModelContext &context)
{
    // The flag is tested and set without a wait in between, so overlapping calls cannot both get
    // past this point.
    if (m_isBusy)
        co_return;
    setBusy(true);
    // Captured before the first wait; a later capture could take a changed account for the
    // original one.
    const AccountStateGuard guard(signIn);
    if (m_sampleMode) {
        setCreationNeedsRefresh(false);
        setErrorMessage(std::nullopt);
        setBusy(false);
        co_return;
    }
    try {
        const QString token = co_await signIn.validAccessToken();
        guard.check();
        const QList<RemoteTaskList> lists = co_await m_engine.fetchTaskLists(token);
        // Lists fetched for one account must not be merged into the cache once another is signed
        // in.
        guard.check();
        applyRefresh(lists, context);
        context.save();
        // Comes after the save, so a refresh that throws anywhere before leaves creates blocked.
        setCreationNeedsRefresh(false);
        setErrorMessage(std::nullopt);
    } catch (...) {
        // Reading lists changes nothing on Google: the bare reason says it all.
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
}

void TaskListManagementController::applyRefresh(const QList<RemoteTaskList> &lists,
                                                ModelContext &context) const
{
    // Taken before any insert, so the second loop goes over the rows that existed beforehand. With
    // A and B cached and B and C listed by Google, C is inserted, B updated, and A hidden and
    // marked deleted.
    const QList<std::shared_ptr<TaskListRecord>> cached = context.fetch<TaskListRecord>();
    QSet<QString> listedIDs;
    for (const RemoteTaskList &list : lists) {
        listedIDs.insert(list.id);
        const std::shared_ptr<TaskListRecord> row = context.fetchByKey<TaskListRecord>(list.id);
        if (!row) {
            context.insert(std::make_shared<TaskListRecord>(list.id, list.title, true, list.updated,
                                                            std::nullopt));
        } else if (!row->localDeletedAt()) {
            row->setTitle(list.title);
            row->setUpdatedAtRaw(list.updated);
        }
        // A row deleted here stays as it was, even while Google still lists it.
    }
    const QDateTime now = m_clock.now();
    for (const auto &row : cached) {
        if (listedIDs.contains(row->remoteID()))
            continue;
        row->setVisible(false);
        // An earlier deletion time is kept; only a row that disappears for the first time is
        // stamped with now.
        if (!row->localDeletedAt())
            row->setLocalDeletedAt(now);
    }
}

// --- Create and rename --------------------------------------------------------------------

QCoro::Task<bool> TaskListManagementController::saveList(std::optional<QString> listID,
                                                         QString name, GoogleSignInService &signIn,
                                                         ModelContext &context)
{
    if (m_isBusy)
        co_return false;
    const bool isCreate = !listID.has_value();
    // Only creates are held back: repeating one could make a second list, whereas a rename
    // addresses a known ID.
    if (isCreate && m_creationNeedsRefresh)
        co_return false;
    // The trimmed text is what gets checked, sent and stored. The check comes before
    // setBusy(true), so a refused name has no busy flag to reset.
    const QString title = TaskListName::trimmed(name);
    if (!TaskListName::isAcceptable(title)) {
        setErrorMessage(
            TaskListManagementError(TaskListManagementError::Case::invalidName).description());
        co_return false;
    }
    setBusy(true);
    const AccountStateGuard guard(signIn);
    try {
        if (m_sampleMode) {
            // A rename keeps the given ID; a create gets the prefix plus a fresh UUID, so new
            // sample lists do not collide.
            const QString id = listID.value_or(sampleListPrefix + uuidText(QUuid::createUuid()));
            guard.check();
            storeSavedList(id, title, std::nullopt, context);
        } else {
            const QString token = co_await signIn.validAccessToken();
            guard.check();
            const RemoteTaskList saved = co_await sendSave(listID, title, token);
            // Google has already saved the list here, but if the account changed, the answer must
            // not enter the cache.
            guard.check();
            // The ID, title and time come from Google's answer: a new list has no ID before it,
            // and the cache then holds the title as Google returned it.
            storeSavedList(saved.id, saved.title, saved.updated, context);
        }
        // A save that throws lands in the same handler as a failed request, so a create is then
        // blocked until a refresh even though Google has answered.
        context.save();
    } catch (...) {
        // The request may have reached Google before the failure: a create
        // then blocks further creates until a refresh shows what exists.
        if (isCreate)
            setCreationNeedsRefresh(true);
        setErrorMessage(unknownOutcomeMessage(
            isCreate ? TaskListWrite::create : TaskListWrite::rename, std::current_exception()));
        setBusy(false);
        co_return false;
    }
    setErrorMessage(std::nullopt);
    setBusy(false);
    co_return true;
}

// The coroutine takes its strings by value, so they stay alive in its frame across the wait. No
// listID means create, otherwise rename.
QCoro::Task<RemoteTaskList> TaskListManagementController::sendSave(std::optional<QString> listID,
                                                                   QString title,
                                                                   QString accessToken)
{
    if (listID) {
        const RemoteTaskList renamed =
            co_await m_engine.renameTaskList(*listID, std::move(title), std::move(accessToken));
        co_return renamed;
    }
    const RemoteTaskList created =
        co_await m_engine.createTaskList(std::move(title), std::move(accessToken));
    co_return created;
}

void TaskListManagementController::storeSavedList(const QString &listID, const QString &title,
                                                  const std::optional<QString> &updated,
                                                  ModelContext &context) const
{
    const QDateTime now = m_clock.now();
    std::shared_ptr<TaskListRecord> row = context.fetchByKey<TaskListRecord>(listID);
    // A missing row is inserted for a rename as well as for a create. The setters below then run
    // for new and existing rows alike, so both get the local change time.
    if (!row) {
        row = std::make_shared<TaskListRecord>(listID, title, true, updated, std::nullopt);
        context.insert(row);
    }
    row->setTitle(title);
    // Sample mode passes no time, which clears a stored one.
    row->setUpdatedAtRaw(updated);
    row->setLastLocalChangeAt(now);
}

// --- Deletion -----------------------------------------------------------------------------

QCoro::Task<> TaskListManagementController::prepareDeletion(QString listID,
                                                            GoogleSignInService &signIn,
                                                            ModelContext &context)
{
    if (m_isBusy)
        co_return;
    setBusy(true);
    // Dropped before any check, so a failed preparation cannot leave an older preview, perhaps of
    // another list, for deleteList() to act on.
    setDeletionPreview(std::nullopt);
    setErrorMessage(std::nullopt);
    const AccountStateGuard guard(signIn);
    try {
        // Runs before the token is requested, so a list with queued edits is refused without
        // contacting Google.
        ensureNoPendingTaskWrites(listID, context);
        if (m_sampleMode) {
            setDeletionPreview(localDeletionPreview(listID, context));
        } else {
            const QString token = co_await signIn.validAccessToken();
            guard.check();
            const TaskListDeletionPreview preview =
                co_await m_engine.taskListDeletionPreview(listID, token);
            // Without this check, a preview read under the former account could be offered for
            // confirmation under the new one.
            guard.check();
            setDeletionPreview(preview);
        }
    } catch (...) {
        // Nothing was changed anywhere yet: the bare reason is the whole story.
        setErrorMessage(describeFailure(std::current_exception()));
    }
    setBusy(false);
}

QCoro::Task<bool> TaskListManagementController::deleteList(GoogleSignInService &signIn,
                                                           ModelContext &context)
{
    // Without a prepared preview nothing is deleted and no message is set.
    if (m_isBusy || !m_deletionPreview)
        co_return false;
    // The run works on its own copy, so the list checked, sent and marked stays the same across
    // the waits.
    const TaskListDeletionPreview confirmed = *m_deletionPreview;
    setBusy(true);
    const AccountStateGuard guard(signIn);
    try {
        ensureNoPendingTaskWrites(confirmed.listID, context);
        if (m_sampleMode) {
            // The list is counted and fingerprinted again. Renaming a task from "Milk" to "Bread"
            // changes its "id|title|status" entry, so the previews differ and the deletion stops.
            if (localDeletionPreview(confirmed.listID, context) != confirmed)
                throw TaskListManagementError(TaskListManagementError::Case::changedSincePreview);
            guard.check();
        } else {
            const QString token = co_await signIn.validAccessToken();
            guard.check();
            // The engine receives the whole confirmed preview, not just the list ID.
            co_await m_engine.deleteTaskList(confirmed, token);
            guard.check();
        }
        // Comes after Google's answer and the account check; a throw before this line leaves the
        // cached list and its tasks as they were.
        markDeleted(confirmed.listID, context, m_clock.now());
        context.save();
    } catch (...) {
        // A confirmation is good for one attempt: a new one starts from a new preview.
        setDeletionPreview(std::nullopt);
        setErrorMessage(unknownOutcomeMessage(TaskListWrite::remove, std::current_exception()));
        setBusy(false);
        co_return false;
    }
    setDeletionPreview(std::nullopt);
    setErrorMessage(std::nullopt);
    setBusy(false);
    co_return true;
}

void TaskListManagementController::markDeleted(const QString &listID, ModelContext &context,
                                               const QDateTime &now)
{
    // Rows are marked, not removed: applyRefresh() recognises the deletion time and leaves the
    // list deleted even if Google still names it. If the list has no row, its tasks are still
    // marked.
    if (const auto row = context.fetchByKey<TaskListRecord>(listID)) {
        row->setLocalDeletedAt(now);
        row->setLastLocalChangeAt(now);
        row->setVisible(false);
    }
    FetchDescriptor<TaskRecord> inList;
    // Tasks already deleted match too, so their deletion time is replaced by now.
    inList.predicate = [&listID](const TaskRecord &task) { return task.taskListID() == listID; };
    for (const auto &task : context.fetch(inList)) {
        task->setDeleted(true);
        task->setLocalDeletedAt(now);
    }
}

TaskListDeletionPreview
TaskListManagementController::localDeletionPreview(const QString &listID,
                                                   const ModelContext &context)
{
    using Error = TaskListManagementError;
    FetchDescriptor<TaskListRecord> active;
    active.predicate = [](const TaskListRecord &list) { return !list.localDeletedAt(); };
    const QList<std::shared_ptr<TaskListRecord>> lists = context.fetch(active);
    // Counts only lists not deleted locally. This test comes first, so with a single active list
    // the answer is lastList, whatever ID was passed.
    if (lists.size() < 2)
        throw Error(Error::Case::lastList);
    if (listID == sampleDefaultListID)
        throw Error(Error::Case::defaultList);
    const auto list = std::find_if(lists.cbegin(), lists.cend(),
                                   [&](const auto &row) { return row->remoteID() == listID; });
    // A list deleted locally is not among the active ones and so counts as missing.
    if (list == lists.cend())
        throw Error(Error::Case::listMissing);

    FetchDescriptor<TaskRecord> live;
    live.predicate = [&listID](const TaskRecord &task) {
        return task.taskListID() == listID && !task.isDeleted();
    };
    const QList<std::shared_ptr<TaskRecord>> tasks = context.fetch(live);
    TaskListDeletionPreview preview{listID, (*list)->title(), 0, 0, {}};
    for (const auto &task : tasks) {
        // Any assigned task that is not deleted blocks the deletion, open or completed; the
        // clean-up preview minds only completed ones.
        if (task->isAssigned())
            throw Error(Error::Case::assignedTasks);
    }
    for (const auto &task : tasks) {
        // Any status other than completed counts as open. One completed task and two others give
        // completedCount 1 and openCount 2, with a fingerprint entry inserted for each of the
        // three.
        if (task->status() == completedStatus)
            ++preview.completedCount;
        else
            ++preview.openCount;
        preview.fingerprint.insert(deletionFingerprint(*task));
    }
    return preview;
}

// --- Observed values ----------------------------------------------------------------------

void TaskListManagementController::setDeletionPreview(
    const std::optional<TaskListDeletionPreview> &preview)
{
    // Signals only a real change, so clearing an absent preview stays silent.
    if (m_deletionPreview == preview)
        return;
    m_deletionPreview = preview;
    Q_EMIT deletionPreviewChanged();
}

void TaskListManagementController::setBusy(bool value)
{
    // Observers are notified only when the flag flips.
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    Q_EMIT isBusyChanged();
}

void TaskListManagementController::setCreationNeedsRefresh(bool value)
{
    // Repeated failed creates or refreshes leave the value as it is and emit nothing.
    if (m_creationNeedsRefresh == value)
        return;
    m_creationNeedsRefresh = value;
    Q_EMIT creationNeedsRefreshChanged();
}

void TaskListManagementController::setErrorMessage(const std::optional<QString> &value)
{
    // The same failure text twice in a row gives one signal, unless the message was cleared in
    // between.
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
