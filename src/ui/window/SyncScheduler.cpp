#include "SyncScheduler.h"

#include "WindowPresentations.h"

#include "model/ModelContext.h"
#include "platform/SessionMonitor.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

#include <QPointer>

SyncScheduler::SyncScheduler(Services services, const ApiRoot &tasksRoot,
                             const ApiRoot &calendarRoot, bool sampleMode, QObject *parent)
    : QObject(parent), m_s(std::move(services)), m_sampleMode(sampleMode),
      m_taskSync(std::make_unique<TaskSyncController>(m_s.settings, m_s.clock, tasksRoot)),
      m_calendarSync(
          std::make_unique<CalendarSyncController>(m_s.settings, m_s.clock, calendarRoot))
{
    connectSignals();
}

SyncScheduler::~SyncScheduler()
{
    // The controllers' loops may sleep on the clock: end them before they go.
    m_taskSync->disconnect(this);
    m_calendarSync->disconnect(this);
    m_taskSync->stop();
    m_calendarSync->stop();
}

void SyncScheduler::connectSignals()
{
    connect(&m_s.session, &SessionMonitor::isActiveChanged, this,
            [this] { updateAutomaticSync(); });
    connect(&m_s.session, &SessionMonitor::becameActive, this,
            [this] { catchUpAfterActivation(); });
    connect(&m_s.session, &SessionMonitor::woke, this, [this] { catchUpAfterActivation(); });
    connect(&m_s.presentations, &WindowPresentations::shownChanged, this,
            [this] { scheduleUpdate(); });
    connect(m_taskSync.get(), &TaskSyncController::lastSyncedAtChanged, this,
            [this] { advanceRepeatingTasksAfterSync(); });
    connect(&m_s.taskMutations, &TaskMutationController::errorMessageChanged, this,
            [this] { queuesWatchUnsavedStore(); });
    connect(&m_s.calendarMutations, &CalendarMutationController::errorMessageChanged, this,
            [this] { queuesWatchUnsavedStore(); });
    connect(m_taskSync.get(), &TaskSyncController::googleReached, this,
            [this] { googleAnswered(GoogleService::tasks); });
    connect(m_calendarSync.get(), &CalendarSyncController::googleReached, this,
            [this] { googleAnswered(GoogleService::calendar); });
    connect(&m_s.taskMutations, &TaskMutationController::googleReached, this,
            [this] { googleAnswered(GoogleService::tasks); });
    connect(&m_s.calendarMutations, &CalendarMutationController::googleReached, this,
            [this] { googleAnswered(GoogleService::calendar); });
}

bool SyncScheduler::isSignedIn() const
{
    return m_s.signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
}

// While the user decides about unsent changes nothing may start.
bool SyncScheduler::mayPoll() const
{
    return !m_sampleMode && isSignedIn() && m_s.session.isActive() &&
           !m_s.presentations.holdsPollingBack() && !m_s.isAskingUser();
}

void SyncScheduler::updateAutomaticSync()
{
    if (!mayPoll()) {
        m_taskSync->stop();
        m_calendarSync->stop();
        return;
    }
    m_taskSync->start(&m_s.signIn, &m_s.context);
    m_calendarSync->start(&m_s.signIn, &m_s.context);
    m_s.taskMutations.retryNow(m_s.signIn, m_s.context, false);
    resumeCalendarQueue();
}

void SyncScheduler::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updateQueued = false;
            updateAutomaticSync();
        },
        Qt::QueuedConnection);
}

void SyncScheduler::catchUpAfterActivation()
{
    if (m_sampleMode || !isSignedIn() || !m_s.session.isActive() ||
        m_s.presentations.isEditorOpen() || m_s.isAskingUser())
        return;
    m_s.taskMutations.retryNow(m_s.signIn, m_s.context, false);
    resumeCalendarQueue();
    requestTaskSync();
    requestCalendarSync();
}

QCoro::Task<> SyncScheduler::runManualSync()
{
    if (m_isManualSyncing)
        co_return;
    setManualSyncing(true);
    const QPointer<SyncScheduler> self(this);
    try {
        // The user's own sync is when a wrong task the pulls cannot see
        // gets mended: it reads every task, not only what changed.
        co_await m_taskSync->requestFullSync(&m_s.signIn, &m_s.context);
        if (self)
            co_await m_calendarSync->syncNow(&m_s.signIn, &m_s.context);
    } catch (...) {
        // The controllers keep their failures in errorMessage; nothing is
        // left for the button that pressed.
    }
    if (self)
        setManualSyncing(false);
}

void SyncScheduler::setManualSyncing(bool syncing)
{
    if (m_isManualSyncing == syncing)
        return;
    m_isManualSyncing = syncing;
    Q_EMIT manualSyncingChanged();
}

void SyncScheduler::retryCalendarMutations()
{
    resumeCalendarQueue();
}

void SyncScheduler::advanceRepeatingTasksAfterSync()
{
    if (m_s.taskMutations.advanceRepeatingTasks(m_s.context))
        m_s.taskMutations.scheduleProcessing(m_s.signIn, m_s.context);
}

void SyncScheduler::queuesWatchUnsavedStore()
{
    if (!mayPoll() || !m_s.context.hasChanges() || m_s.context.isReadOnly())
        return;
    // A queue already waiting keeps its own wait.
    if (!m_s.taskMutations.hasRetryTimer())
        m_s.taskMutations.scheduleProcessing(m_s.signIn, m_s.context);
    if (!m_s.calendarMutations.hasRetryTask())
        m_s.calendarMutations.startProcessing(m_s.signIn, m_s.context);
}

void SyncScheduler::stopAll()
{
    m_taskSync->stop();
    m_calendarSync->stop();
    m_s.taskMutations.reset();
    m_s.calendarMutations.stop();
}

void SyncScheduler::forgetSyncTimes()
{
    m_taskSync->forgetLastSync();
    m_calendarSync->forgetLastSync();
}

// A request that Google answered shows the network is back: a queue waiting
// out a back-off for want of it would otherwise send only minutes later.
void SyncScheduler::googleAnswered(GoogleService service)
{
    if (!isSignedIn())
        return;
    m_s.taskMutations.endNetworkWait(m_s.signIn, m_s.context);
    m_s.calendarMutations.endNetworkWait(m_s.signIn, m_s.context);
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

void SyncScheduler::resumeCalendarQueue()
{
    m_s.calendarMutations.cancelRetryTask();
    m_s.calendarMutations.startProcessing(m_s.signIn, m_s.context);
}

std::optional<QString> SyncScheduler::heldMessage() const
{
    if (!m_s.context.isReadOnly())
        return std::nullopt;
    return waitsForWritableStoreText;
}

void SyncScheduler::requestTaskSync()
{
    m_taskSync->requestSync(&m_s.signIn, &m_s.context);
}

void SyncScheduler::requestCalendarSync()
{
    m_calendarSync->syncNow(&m_s.signIn, &m_s.context);
}
