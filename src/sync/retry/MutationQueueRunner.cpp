#include "sync/retry/MutationQueueRunner.h"

#include "model/EarliestDate.h"
#include "model/ModelContext.h"
#include "model/RetryBackoff.h"
#include "model/StoreError.h"
#include "platform/HttpTransport.h"
#include "sync/account/GoogleSignInError.h"

#include <QMetaObject>

#include <algorithm>

void MutationQueueRunner::start(GoogleSignInService &signIn, ModelContext &context)
{
    if (m_isProcessing)
        return;
    setProcessing(true);
    m_waitsForNetwork = false;
    const qint64 generation = m_generation;
    const QPointer<GoogleSignInService> signInGuard(&signIn);
    const QPointer<ModelContext> contextGuard(&context);
    // Started from the event loop, never inside the edit that asked for it, so
    // that the rest of an editor's save still merges into the rows it queued.
    QMetaObject::invokeMethod(
        this,
        [this, generation, signInGuard, contextGuard] {
            m_runPass(generation, signInGuard, contextGuard);
        },
        Qt::QueuedConnection);
}

void MutationQueueRunner::stop()
{
    // Raised before the abort: a pass resumes inside abort() and must see it.
    ++m_generation;
    Q_EMIT generationChanged();
    m_transport.abort();
    setProcessing(false);
    m_waitsForNetwork = false;
    cancelRetryTimer();
    setProcessingMutationID(std::nullopt);
}

void MutationQueueRunner::end()
{
    m_isEnding = true;
    ++m_generation;
    m_transport.abort();
}

void MutationQueueRunner::cancelRetryTimer()
{
    if (!m_retryTimer)
        return;
    m_retryTimer.reset();
    Q_EMIT hasRetryTimerChanged();
}

void MutationQueueRunner::endNetworkWait(GoogleSignInService &signIn, ModelContext &context)
{
    if (!m_waitsForNetwork || m_isProcessing)
        return;
    cancelRetryTimer();
    start(signIn, context);
}

void MutationQueueRunner::retryAfter(std::chrono::milliseconds delay, bool waitsForNetwork,
                                     qint64 generation, GoogleSignInService &signIn,
                                     ModelContext &context)
{
    m_waitsForNetwork = waitsForNetwork;
    if (m_retryTimer || m_generation != generation)
        return;
    armRetryTimer(delay, generation, signIn, context);
}

QCoro::Task<QString> MutationQueueRunner::accessToken(QPointer<GoogleSignInService> signIn)
{
    // Asking while nobody is signed in would sign the user out, also during
    // the restore at launch: such a row simply fails and waits for its retry.
    if (!signIn || signIn->state().kind() != GoogleSignInService::State::Case::signedIn)
        throw GoogleSignInError(GoogleSignInError::Case::notSignedIn);
    const QString token = co_await signIn->validAccessToken();
    co_return token;
}

bool MutationQueueRunner::canSend(qint64 generation, GoogleSignInService &signIn,
                                  ModelContext &context)
{
    // A store opened read-only records no answer: a row sent from it would
    // go again once the store can be written.
    if (context.isReadOnly())
        return false;
    // A row is sent only from a state the store holds: a row settled or a
    // failure counted only in the context would be lost with the process
    // after Google applied the next row. While what an earlier failed save
    // left cannot be stored, nothing is sent.
    if (!trySave(context)) {
        setErrorMessage(storeUnwritableLine());
        retryUnreadQueue(generation, signIn, context);
        return false;
    }
    return true;
}

void MutationQueueRunner::armWakeUp(const std::optional<QDateTime> &wakeAt, qint64 generation,
                                    GoogleSignInService &signIn, ModelContext &context)
{
    if (!wakeAt || m_retryTimer || m_generation != generation)
        return;
    const qint64 milliseconds = std::max<qint64>(0, m_clock.now().msecsTo(*wakeAt));
    armRetryTimer(std::chrono::milliseconds(milliseconds), generation, signIn, context);
}

// A wake-up that fired, or that a retry cancelled, while this pass ran
// counted on the pass to send its row. Without the queue the pass cannot tell
// when rows are due, so it looks again after the first back-off step.
void MutationQueueRunner::retryUnreadQueue(qint64 generation, GoogleSignInService &signIn,
                                           ModelContext &context)
{
    if (m_retryTimer || m_generation != generation)
        return;
    armRetryTimer(retryBackoffDelay(1), generation, signIn, context);
}

void MutationQueueRunner::armRetryTimer(std::chrono::milliseconds delay, qint64 generation,
                                        GoogleSignInService &signIn, ModelContext &context)
{
    m_retryTimer = ++m_lastTimerID;
    Q_EMIT hasRetryTimerChanged();
    restartAfterDelay(this, generation, *m_retryTimer, delay.count(), &signIn, &context);
}

QCoro::Task<> MutationQueueRunner::restartAfterDelay(MutationQueueRunner *runner, qint64 generation,
                                                     quint64 timerID, qint64 delayMilliseconds,
                                                     GoogleSignInService *signInService,
                                                     ModelContext *modelContext)
{
    const QPointer<MutationQueueRunner> self(runner);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    Clock &clock = runner->m_clock;
    try {
        // A clock's sleep cannot be cancelled: a cancelled timer wakes and does nothing.
        co_await clock.sleep(std::chrono::milliseconds(delayMilliseconds));
        if (!self || self->m_generation != generation || self->m_retryTimer != timerID)
            co_return;
        self->cancelRetryTimer();
        if (signIn && context)
            self->start(*signIn, *context);
    } catch (...) {
        // Nothing may escape a detached task.
    }
}

void MutationQueueRunner::endPass(qint64 generation)
{
    if (m_generation != generation)
        return;
    setProcessing(false);
    setProcessingMutationID(std::nullopt);
}

void MutationQueueRunner::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void MutationQueueRunner::setProcessingMutationID(const std::optional<QUuid> &value)
{
    if (m_processingMutationID == value)
        return;
    m_processingMutationID = value;
    Q_EMIT processingMutationIDChanged();
}

void MutationQueueRunner::setProcessing(bool value)
{
    if (m_isProcessing == value)
        return;
    m_isProcessing = value;
    Q_EMIT isProcessingChanged();
}

void MutationQueueRunner::refuse(const QString &message)
{
    m_refusal = message;
    setErrorMessage(message);
}

bool MutationQueueRunner::saveEdit(ModelContext &context, const std::function<void()> &edit,
                                   const QString &failureMessage)
{
    try {
        context.saveOrUndo(edit);
        return true;
    } catch (const StoreError &) {
        refuse(failureMessage);
        return false;
    }
}

QString MutationQueueRunner::storeUnwritableLine() const
{
    if (!m_refusal)
        return m_storeUnwritableMessage;
    const QString joined = joinMessages(*m_refusal, m_storeUnwritableMessage);
    return m_errorMessage == m_refusal || m_errorMessage == joined ? joined
                                                                   : m_storeUnwritableMessage;
}
