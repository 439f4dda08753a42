#include "sync/calendar/CalendarSyncController.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "platform/JsonReader.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/account/NetworkFailure.h"
#include "sync/calendar/CalendarListApplier.h"
#include "sync/calendar/CalendarSnapshotApplier.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto syncNowWaitStep = 100ms;
constexpr std::chrono::seconds usualInterval(60);

QString paletteText(const CalendarSyncController::EventColors &colors)
{
    QJsonObject object;
    for (auto entry = colors.cbegin(); entry != colors.cend(); ++entry)
        object.insert(entry.key(), entry.value());
    return toJsonText(object);
}

} // namespace

CalendarSyncController::CalendarSyncController(Settings &settings, Clock &clock, ApiRoot root,
                                               QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root))
{
    connect(m_transport, &HttpTransport::succeeded, this, &CalendarSyncController::googleReached);
}

CalendarSyncController::~CalendarSyncController()
{
    // Passes still waiting for Google resume inside abort(), see a stale
    // generation and end without touching anything.
    ++m_generation;
    m_transport->abort();
}

std::chrono::milliseconds CalendarSyncController::pollingDelay(int consecutiveFailureCount)
{
    return SyncPassSpacing::delay(usualInterval, consecutiveFailureCount);
}

// The back-off eases Google's load after it answered with an error or a rate
// limit. A pass that got no answer tells nothing of that load; keeping the
// usual interval then brings the first success, and with it the queues that
// wait for the network, soon after the network returns.
std::chrono::milliseconds CalendarSyncController::nextPollingDelay() const
{
    return pollingDelay(m_googleUnreachable ? 0 : m_consecutiveFailureCount);
}

CalendarSnapshotApplier::Outcome
CalendarSyncController::applySnapshot(const CalendarSyncEngine::EventSnapshot &snapshot,
                                      const EventColors &eventColors, ModelContext &context) const
{
    return CalendarSnapshotApplier(context, m_clock).apply(snapshot, eventColors);
}

bool CalendarSyncController::isCurrent(const QPointer<CalendarSyncController> &controller,
                                       int generation)
{
    return controller && controller->m_generation == generation;
}

void CalendarSyncController::start(GoogleSignInService *signIn, ModelContext *context)
{
    if (m_isStarted)
        return;
    setStarted(true);
    // Detached: the loop ends by itself once the generation moves on.
    pollingLoop(this, m_generation, signIn, context, ++m_loopRun, true);
}

void CalendarSyncController::stop()
{
    setGeneration(m_generation + 1);
    m_transport->abort();
    setStarted(false);
    setSynchronizing(false);
    setBackOffUntil(std::nullopt);
}

void CalendarSyncController::forgetLastSync()
{
    m_lastPassEndedAt.reset();
    setLastSyncedAt(std::nullopt);
}

QCoro::Task<> CalendarSyncController::pollingLoop(QPointer<CalendarSyncController> controller,
                                                  int generation,
                                                  QPointer<GoogleSignInService> signIn,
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
                co_await controller->synchronize(signIn, context, generation);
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
        // Nothing may escape a detached task; synchronize reports its own failures.
    }
}

void CalendarSyncController::restartPollingWait(GoogleSignInService *signIn, ModelContext *context)
{
    if (!m_isStarted)
        return;
    // Detached, as the loop it replaces.
    pollingLoop(this, m_generation, signIn, context, ++m_loopRun, false);
}

void CalendarSyncController::setBackOffUntil(const std::optional<QDateTime> &value)
{
    if (m_backOffUntil == value)
        return;
    m_backOffUntil = value;
    Q_EMIT backOffUntilChanged();
}

QCoro::Task<> CalendarSyncController::syncNow(GoogleSignInService *signIn, ModelContext *context)
{
    const QPointer<CalendarSyncController> self(this);
    const int generation = m_generation;
    try {
        while (isCurrent(self, generation) && m_isSynchronizing)
            co_await m_clock.sleep(syncNowWaitStep);
        if (!isCurrent(self, generation))
            co_return;
        if (m_lastPassEndedAt && SyncPassSpacing::endedJustNow(*m_lastPassEndedAt, m_clock.now()))
            co_return;
        // A pass asked for during a back-off is the user's "now": the
        // polling goes on from it at the interval its outcome gives.
        const bool wasBackingOff = m_backOffUntil.has_value();
        co_await synchronize(signIn, context, generation);
        if (wasBackingOff && isCurrent(self, generation))
            restartPollingWait(signIn, context);
    } catch (...) {
        // synchronize reports its own failures; a caller never sees one.
    }
}

QCoro::Task<> CalendarSyncController::synchronize(QPointer<GoogleSignInService> signIn,
                                                  QPointer<ModelContext> context, int generation)
{
    const QPointer<CalendarSyncController> self(this);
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
            return runPass(self, context, generation, std::move(accessToken));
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

QCoro::Task<> CalendarSyncController::runPass(QPointer<CalendarSyncController> self,
                                              QPointer<ModelContext> context, int generation,
                                              QString accessToken)
{
    // A stale pass ends without touching the cache, the settings or the properties.
    const auto isStale = [&] { return !isCurrent(self, generation) || !context; };

    if (isStale())
        co_return;
    co_await self->fetchColorsIfUnknown(accessToken, generation);
    if (isStale())
        co_return;

    const QList<RemoteCalendar> calendars = co_await self->m_engine.fetchCalendars(accessToken);
    if (isStale())
        co_return;
    // The screens read the cache: what a pass pulls is stored at once or
    // taken back, so that they never show what the file does not hold. The
    // list goes first, since it decides which calendars are fetched.
    context->saveOrUndo([&] { CalendarListApplier::apply(calendars, *context); });

    QSet<QString> listedIDs;
    for (const RemoteCalendar &calendar : calendars)
        listedIDs.insert(calendar.id);
    const QList<std::shared_ptr<CalendarRecord>> records = context->fetch<CalendarRecord>();
    QList<CalendarSyncEngine::EventSnapshot> snapshots;
    for (const auto &record : records) {
        if (!listedIDs.contains(record->remoteID()) ||
            !(record->isVisible() || record->isDefaultWriteTarget()))
            continue;
        const bool fullReload = self->needsFullReload(*record, *context);
        const CalendarSyncEngine::EventSnapshot snapshot = co_await self->m_engine.syncEvents(
            record->remoteID(), record->syncToken(), fullReload, accessToken);
        if (isStale())
            co_return;
        snapshots.append(snapshot);
    }
    // Every calendar's events in one save, after the last answer: a pass that
    // fails on the way leaves the cache as it was.
    bool held = false;
    context->saveOrUndo([&] {
        for (const CalendarSyncEngine::EventSnapshot &snapshot : std::as_const(snapshots))
            held = self->applySnapshot(snapshot, self->m_eventColors, *context).held || held;
    });
    self->m_lastPassEndedAt = self->m_clock.now();
    // The time shown says when Google's events were last all in the cache; a
    // calendar held back for a queued change shows an older pull.
    if (!held)
        self->setLastSyncedAt(self->m_lastPassEndedAt);
    self->m_googleUnreachable = false;
    self->setConsecutiveFailureCount(0);
    self->setErrorMessage(std::nullopt);
}

QCoro::Task<> CalendarSyncController::fetchColorsIfUnknown(QString accessToken, int generation)
{
    if (!m_eventColors.isEmpty())
        co_return;
    const QPointer<CalendarSyncController> self(this);
    EventColors colors;
    try {
        colors = co_await m_engine.fetchEventColors(std::move(accessToken));
    } catch (...) {
        // Colours are a nicety: the pass goes on, and the next one asks again.
    }
    if (!isCurrent(self, generation))
        co_return;
    setEventColors(colors);
    if (!colors.isEmpty())
        m_settings.setValue(SettingsKeys::eventColorPalette, paletteText(colors));
}

bool CalendarSyncController::needsFullReload(const CalendarRecord &calendar,
                                             const ModelContext &context) const
{
    const QDateTime staleLimit = m_clock.now().addSecs(-fullSyncMaxAgeSeconds);
    return CalendarEventRecord::hasEventsNeedingDetails(calendar.remoteID(), context) ||
           !calendar.lastFullSyncAt() || *calendar.lastFullSyncAt() < staleLimit;
}

void CalendarSyncController::handleFailure(std::exception_ptr failure, GoogleSignInService *signIn,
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
    setErrorMessage(u"Google Calendarの同期に失敗しました: "_s + describeFailurePlainly(failure));
}

void CalendarSyncController::setStarted(bool value)
{
    if (m_isStarted == value)
        return;
    m_isStarted = value;
    Q_EMIT isStartedChanged();
}

void CalendarSyncController::setSynchronizing(bool value)
{
    if (m_isSynchronizing == value)
        return;
    m_isSynchronizing = value;
    Q_EMIT isSynchronizingChanged();
}

void CalendarSyncController::setGeneration(int value)
{
    if (m_generation == value)
        return;
    m_generation = value;
    Q_EMIT generationChanged();
}

void CalendarSyncController::setConsecutiveFailureCount(int value)
{
    if (m_consecutiveFailureCount == value)
        return;
    m_consecutiveFailureCount = value;
    Q_EMIT consecutiveFailureCountChanged();
}

void CalendarSyncController::setEventColors(const EventColors &value)
{
    if (m_eventColors == value)
        return;
    m_eventColors = value;
    Q_EMIT eventColorsChanged();
}

void CalendarSyncController::setLastSyncedAt(const std::optional<QDateTime> &value)
{
    if (m_lastSyncedAt == value)
        return;
    m_lastSyncedAt = value;
    Q_EMIT lastSyncedAtChanged();
}

void CalendarSyncController::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
