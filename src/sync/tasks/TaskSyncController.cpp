#include "sync/tasks/TaskSyncController.h"

#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/account/NetworkFailure.h"
#include "sync/tasks/MovedCopyProof.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSnapshotApplier.h"
#include "sync/tasks/TaskSyncError.h"

#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Metadata versions up to 3 predate the fields that a full pull now fills.
constexpr qint64 currentTaskMetadataVersion = 4;
constexpr auto requestWaitStep = 100ms;
constexpr std::chrono::seconds usualInterval(15);
// Stored pull times outside these bounds cannot be real: Google would refuse
// them on every pass, and far-off values do not even convert to a date. A
// time past Google's own clock is dealt with by the pull (TaskSyncEngine).
const QDateTime earliestPullTime({2000, 1, 1}, {0, 0}, Qt::UTC);
const QDateTime latestPullTime({9999, 12, 31}, {23, 59, 59}, Qt::UTC);

// Lists holding a Google task that an older version cached without the fields
// a full pull fills; they are pulled in full until those tasks are refreshed.
QSet<QString> listsNeedingFullPull(const ModelContext &context)
{
    FetchDescriptor<TaskRecord> stale;
    stale.predicate = [](const TaskRecord &task) {
        return !task.isDeleted() && !task.localDeletedAt() && !task.organizationMetadataSynced() &&
               !LocalIdentifier::isLocal(task.remoteID());
    };
    QSet<QString> listIDs;
    for (const auto &task : context.fetch(stale))
        listIDs.insert(task->taskListID());
    return listIDs;
}

} // namespace

TaskSyncController::TaskSyncController(Settings &settings, Clock &clock, ApiRoot root,
                                       QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root))
{
    connect(m_transport, &HttpTransport::succeeded, this, &TaskSyncController::googleReached);
}

TaskSyncController::~TaskSyncController()
{
    // Passes still waiting for Google resume inside abort(), see a stale
    // generation and end without touching anything.
    ++m_generation;
    m_transport->abort();
}

std::chrono::milliseconds TaskSyncController::pollingDelay(int consecutiveFailureCount)
{
    return SyncPassSpacing::delay(usualInterval, consecutiveFailureCount);
}

// The back-off eases Google's load after it answered with an error or a rate
// limit. A pass that got no answer tells nothing of that load; keeping the
// usual interval then brings the first success, and with it the queues that
// wait for the network, soon after the network returns.
std::chrono::milliseconds TaskSyncController::nextPollingDelay() const
{
    return pollingDelay(m_googleUnreachable ? 0 : m_consecutiveFailureCount);
}

TaskSnapshotApplier::Outcome TaskSyncController::apply(const TaskSyncEngine::Snapshot &snapshot,
                                                       ModelContext &context,
                                                       const Settings &settings)
{
    return TaskSnapshotApplier(context, settings).apply(snapshot);
}

void TaskSyncController::start(GoogleSignInService *signIn, ModelContext *context)
{
    if (m_isStarted)
        return;
    // Incremental pulls never list a task again that Google leaves alone: a
    // wrong value an earlier run cached would stay for good. Each run reads
    // everything once; stops and starts within it do not.
    if (!m_wasStarted)
        m_fullReadWanted = true;
    m_wasStarted = true;
    setStarted(true);
    // Detached: the loop ends by itself once the generation moves on.
    pollingLoop(this, m_generation, signIn, context, ++m_loopRun, true);
}

void TaskSyncController::stop()
{
    setGeneration(m_generation + 1);
    m_transport->abort();
    setStarted(false);
    setSynchronizing(false);
    setBackOffUntil(std::nullopt);
}

void TaskSyncController::forgetLastSync()
{
    m_lastPassEndedAt.reset();
    setLastSyncedAt(std::nullopt);
}

bool TaskSyncController::isCurrent(const QPointer<TaskSyncController> &controller, int generation)
{
    return controller && controller->m_generation == generation;
}

QCoro::Task<> TaskSyncController::pollingLoop(QPointer<TaskSyncController> controller,
                                              int generation, QPointer<GoogleSignInService> signIn,
                                              QPointer<ModelContext> context, int loopRun,
                                              bool passFirst)
{
    const auto isLatest = [&] {
        return isCurrent(controller, generation) && controller->m_loopRun == loopRun;
    };
    try {
        while (isLatest()) {
            if (passFirst) {
                controller->setBackOffUntil(std::nullopt);
                co_await controller->performSync(signIn, context, generation);
                if (!isLatest())
                    co_return;
            }
            passFirst = true;
            const std::chrono::milliseconds delay = controller->nextPollingDelay();
            controller->setBackOffUntil(
                SyncPassSpacing::backOffUntil(delay, usualInterval, controller->m_clock.now()));
            co_await controller->m_clock.sleep(delay);
        }
    } catch (...) {
        // Nothing may escape a detached task; performSync reports its own failures.
    }
}

void TaskSyncController::restartPollingWait(GoogleSignInService *signIn, ModelContext *context)
{
    if (!m_isStarted)
        return;
    // Detached, as the loop it replaces.
    pollingLoop(this, m_generation, signIn, context, ++m_loopRun, false);
}

void TaskSyncController::setBackOffUntil(const std::optional<QDateTime> &value)
{
    if (m_backOffUntil == value)
        return;
    m_backOffUntil = value;
    Q_EMIT backOffUntilChanged();
}

QCoro::Task<> TaskSyncController::requestSync(GoogleSignInService *signIn, ModelContext *context)
{
    const QPointer<TaskSyncController> self(this);
    const int generation = m_generation;
    try {
        while (isCurrent(self, generation) && m_isSynchronizing)
            co_await m_clock.sleep(requestWaitStep);
        if (!isCurrent(self, generation))
            co_return;
        if (!m_fullReadWanted && m_lastPassEndedAt &&
            SyncPassSpacing::endedJustNow(*m_lastPassEndedAt, m_clock.now()))
            co_return;
        // A pass asked for during a back-off is the user's "now": the
        // polling goes on from it at the interval its outcome gives.
        const bool wasBackingOff = m_backOffUntil.has_value();
        co_await performSync(signIn, context, generation);
        if (wasBackingOff && isCurrent(self, generation))
            restartPollingWait(signIn, context);
    } catch (...) {
        // performSync reports its own failures; a caller never sees one.
    }
}

QCoro::Task<> TaskSyncController::requestFullSync(GoogleSignInService *signIn,
                                                  ModelContext *context)
{
    m_fullReadWanted = true;
    return requestSync(signIn, context);
}

QCoro::Task<> TaskSyncController::performSync(QPointer<GoogleSignInService> signIn,
                                              QPointer<ModelContext> context, int generation)
{
    const QPointer<TaskSyncController> self(this);
    if (m_isSynchronizing || !isCurrent(self, generation) || !signIn || !context)
        co_return;
    // A pull that cannot be stored would show what the store does not hold.
    if (context->isReadOnly())
        co_return;
    setSynchronizing(true);
    std::exception_ptr failure;
    try {
        const GoogleSignInService::TokenPass pass = [self, context,
                                                     generation](QString accessToken) {
            return pullAndApply(self, context, generation, std::move(accessToken));
        };
        co_await signIn->runWithAccessToken(pass, m_clock);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        handleFailure(failure, signIn, generation);
    // Once stopped, a newer pass may own the flag.
    if (isCurrent(self, generation))
        setSynchronizing(false);
}

QCoro::Task<> TaskSyncController::pullAndApply(QPointer<TaskSyncController> self,
                                               QPointer<ModelContext> context, int generation,
                                               QString accessToken)
{
    // A stale pass ends without touching the cache, the settings or the properties.
    const auto isStale = [&] { return !isCurrent(self, generation) || !context; };

    if (isStale())
        co_return;
    const QSet<QString> fullPullRequests = loadFullTaskPullRequests(self->m_settings);
    QHash<QString, QDateTime> sinceMap = self->sinceMapForPass(*context, fullPullRequests);
    // A full read asks for no list from a time, yet keeps the stored times of
    // the lists whose tasks it cannot apply.
    const bool readsEverything = self->m_fullReadWanted;
    const QHash<QString, QDateTime> pullFrom =
        readsEverything ? QHash<QString, QDateTime>() : sinceMap;
    // A lost move's copy that a read tells apart is kept at once: a later
    // read of the pull may fail, and the copy may change before the next.
    const auto keepMovedCopies = [self, context, generation](const QList<RemoteTask> &listed) {
        if (isCurrent(self, generation) && context)
            MovedCopyProof::keepFoundIn(listed, *context);
    };
    const TaskSyncEngine::Snapshot snapshot =
        co_await self->m_engine.fetchSnapshot(accessToken, pullFrom, keepMovedCopies);
    if (isStale())
        co_return;
    self->finishPass(snapshot, std::move(sinceMap), fullPullRequests, *context);
    if (readsEverything)
        self->m_fullReadWanted = false;
}

void TaskSyncController::finishPass(const TaskSyncEngine::Snapshot &snapshot,
                                    QHash<QString, QDateTime> sinceMap,
                                    const QSet<QString> &fullPullRequests, ModelContext &context)
{
    // The screens read the cache: a pull the store cannot keep is taken back,
    // so that they never show what the file does not hold, and its pull
    // times stay, so that the next pass fetches it again.
    TaskSnapshotApplier::Outcome outcome;
    context.saveOrUndo([&] { outcome = apply(snapshot, context, m_settings); });
    // Only now are the pulled changes on disk. A copy held back for a queued
    // create or move comes again with a later pass, from its own time.
    dropFullTaskPullRequests(m_settings, fullPullRequests);
    recordPullTimes(std::move(sinceMap), snapshot, outcome);
    m_lastPassEndedAt = m_clock.now();
    setLastSyncedAt(m_lastPassEndedAt);
    m_googleUnreachable = false;
    setConsecutiveFailureCount(0);
    setErrorMessage(std::nullopt);
}

QHash<QString, QDateTime>
TaskSyncController::sinceMapForPass(ModelContext &context,
                                    const QSet<QString> &fullPullRequests) const
{
    QHash<QString, QDateTime> sinceMap = loadUpdatedSince();
    for (const auto &list : context.fetch<TaskListRecord>()) {
        if (!sinceMap.contains(list->remoteID()) && list->lastTasksSyncAt())
            sinceMap.insert(list->remoteID(), *list->lastTasksSyncAt());
    }
    for (const QString &listID : listsNeedingFullPull(context) + fullPullRequests)
        sinceMap.remove(listID);
    if (m_settings.integer(SettingsKeys::taskMetadataVersion).value_or(0) <
        currentTaskMetadataVersion)
        sinceMap.clear();
    return sinceMap;
}

void TaskSyncController::recordPullTimes(QHash<QString, QDateTime> sinceMap,
                                         const TaskSyncEngine::Snapshot &snapshot,
                                         const TaskSnapshotApplier::Outcome &outcome)
{
    // Lists no longer on Google keep their old entries, and so do lists that
    // the pull gave no time on Google's clock for. A list with a task kept as
    // it was here, or held back as a copy, goes on from that task's time, so
    // that the next pulls list it again.
    for (const RemoteTaskList &list : snapshot.taskLists) {
        const auto next = snapshot.nextPullFrom.constFind(list.id);
        if (next == snapshot.nextPullFrom.cend())
            continue;
        const auto kept = outcome.pullAgainFrom.constFind(list.id);
        if (kept == outcome.pullAgainFrom.cend())
            sinceMap.insert(list.id, *next);
        else if (kept->isValid())
            sinceMap.insert(list.id, std::min(*next, *kept));
    }
    saveUpdatedSince(sinceMap);
    m_settings.setValue(SettingsKeys::taskMetadataVersion, currentTaskMetadataVersion);
}

void TaskSyncController::handleFailure(std::exception_ptr failure, GoogleSignInService *signIn,
                                       int generation)
{
    const FailureKind kind = failureKind(failure);
    if (kind == FailureKind::cancelled || !isCurrent(this, generation))
        return;
    m_googleUnreachable = isNetworkFailure(failure);
    if (kind == FailureKind::unauthorized) {
        // Google refused even a freshly refreshed token: the account's
        // problem, not the network's. The window shows the sign-in screen,
        // with the reason, instead of a failure count.
        if (signIn)
            signIn->signOutRefusedAccess();
        return;
    }
    setConsecutiveFailureCount(SyncPassSpacing::countedFailure(m_consecutiveFailureCount));
    setErrorMessage(u"Google Tasksの同期に失敗しました: "_s + describeFailurePlainly(failure));
}

QHash<QString, QDateTime> TaskSyncController::loadUpdatedSince() const
{
    // The stored map is used whole or not at all.
    const std::optional<QVariantMap> stored = m_settings.map(SettingsKeys::tasksUpdatedSinceByList);
    if (!stored)
        return {};
    const double earliest = double(earliestPullTime.toSecsSinceEpoch());
    const double latest = double(latestPullTime.toSecsSinceEpoch());
    QHash<QString, QDateTime> sinceMap;
    for (auto entry = stored->cbegin(); entry != stored->cend(); ++entry) {
        switch (entry->typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            break;
        default:
            return {};
        }
        const double seconds = entry->toDouble();
        if (!std::isfinite(seconds) || seconds < earliest || seconds > latest)
            return {};
        const qint64 milliseconds = qRound64(seconds * 1000.0);
        sinceMap.insert(entry.key(), QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC));
    }
    return sinceMap;
}

void TaskSyncController::saveUpdatedSince(const QHash<QString, QDateTime> &sinceMap)
{
    QVariantMap stored;
    for (auto entry = sinceMap.cbegin(); entry != sinceMap.cend(); ++entry)
        stored.insert(entry.key(), double(entry->toMSecsSinceEpoch()) / 1000.0);
    m_settings.setValue(SettingsKeys::tasksUpdatedSinceByList, stored);
}

void TaskSyncController::setStarted(bool value)
{
    if (m_isStarted == value)
        return;
    m_isStarted = value;
    Q_EMIT isStartedChanged();
}

void TaskSyncController::setSynchronizing(bool value)
{
    if (m_isSynchronizing == value)
        return;
    m_isSynchronizing = value;
    Q_EMIT isSynchronizingChanged();
}

void TaskSyncController::setGeneration(int value)
{
    if (m_generation == value)
        return;
    m_generation = value;
    Q_EMIT generationChanged();
}

void TaskSyncController::setConsecutiveFailureCount(int value)
{
    if (m_consecutiveFailureCount == value)
        return;
    m_consecutiveFailureCount = value;
    Q_EMIT consecutiveFailureCountChanged();
}

void TaskSyncController::setLastSyncedAt(const std::optional<QDateTime> &value)
{
    if (m_lastSyncedAt == value)
        return;
    m_lastSyncedAt = value;
    Q_EMIT lastSyncedAtChanged();
}

void TaskSyncController::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
