#pragma once

#include "model/StoreError.h"
#include "model/StoreFailure.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/retry/MutationQueueSteps.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class HttpTransport;
class ModelContext;

// Runs a queue of changes to Google, the same way for tasks and events:
// passes that send one row at a time from a stored state, the retry timer and
// the wake-up of the first row that waits for a time, the wait after a write
// cut off in flight, and the queue's message. The queue's own rules come
// from its MutationQueueSteps.
//
// Passes and timers run as tasks on the GUI thread that end once the runner
// is gone or stop() raised the generation. The steps, the clock and the
// transport must outlive the runner; the sign-in service and the context
// must outlive the passes they are handed to.
class MutationQueueRunner : public QObject
{
    Q_OBJECT

public:
    // `storeUnwritableMessage`: what the queue says while the store takes no writes.
    template<typename Row>
    MutationQueueRunner(MutationQueueSteps<Row> &steps, Clock &clock, HttpTransport &transport,
                        QString storeUnwritableMessage)
        : m_clock(clock), m_transport(transport),
          m_storeUnwritableMessage(std::move(storeUnwritableMessage)),
          m_runPass([this, &steps](qint64 generation, GoogleSignInService *signIn,
                                   ModelContext *context) {
              runPass(this, &steps, generation, signIn, context);
          })
    {}

    bool isProcessing() const { return m_isProcessing; }
    bool hasRetryTimer() const { return m_retryTimer.has_value(); }
    const std::optional<QUuid> &processingMutationID() const { return m_processingMutationID; }
    qint64 generation() const { return m_generation; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Starts a pass from the event loop unless one is running or already
    // due, so that edits made in the same turn still merge into queued rows.
    void start(GoogleSignInService &signIn, ModelContext &context);
    // Ends every pass and timer; the rows and the message stay.
    void stop();
    // For the owner's destructor: a pass waiting for Google resumes inside
    // the abort, sees a stale generation and ends without touching anything.
    void end();
    // Forgets the armed retry, so that a start sends at once; its wait then
    // ends without effect.
    void cancelRetryTimer();
    // See the owners' endNetworkWait.
    void endNetworkWait(GoogleSignInService &signIn, ModelContext &context);
    // After a failure a later attempt may mend: the queue looks again after
    // `delay`, unless a retry is armed already or the pass is stale.
    // `waitsForNetwork`: any request that reaches Google may end the wait.
    void retryAfter(std::chrono::milliseconds delay, bool waitsForNetwork, qint64 generation,
                    GoogleSignInService &signIn, ModelContext &context);

    void setErrorMessage(const std::optional<QString> &value);
    void setProcessingMutationID(const std::optional<QUuid> &value);
    // Tells of a change of the user's that the store refused to keep.
    void refuse(const QString &message);
    // Makes `edit` and stores it in a save of its own. An edit the store
    // cannot save is taken back whole and the user is told: left in the
    // context, it would show as made, go with some later save, or be sent
    // unrecorded.
    bool saveEdit(ModelContext &context, const std::function<void()> &edit,
                  const QString &failureMessage);

Q_SIGNALS:
    void isProcessingChanged();
    void hasRetryTimerChanged();
    void processingMutationIDChanged();
    void generationChanged();
    void errorMessageChanged();

private:
    // Detached tasks take plain pointers and make their own guards: GCC 12
    // mishandles coroutine parameters of non-trivial types built from
    // temporaries.
    template<typename Row>
    static QCoro::Task<> runPass(MutationQueueRunner *runner, MutationQueueSteps<Row> *steps,
                                 qint64 generation, GoogleSignInService *signIn,
                                 ModelContext *context);
    template<typename Row>
    static QCoro::Task<MutationPassStep>
    sendRow(MutationQueueRunner *runner, MutationQueueSteps<Row> *steps, qint64 generation,
            std::shared_ptr<Row> row, GoogleSignInService *signIn, ModelContext *context);
    static QCoro::Task<> restartAfterDelay(MutationQueueRunner *runner, qint64 generation,
                                           quint64 timerID, qint64 delayMilliseconds,
                                           GoogleSignInService *signIn, ModelContext *context);
    static QCoro::Task<QString> accessToken(QPointer<GoogleSignInService> signIn);
    // Whether the pass may go on: the store saves what the context holds.
    bool canSend(qint64 generation, GoogleSignInService &signIn, ModelContext &context);
    void armWakeUp(const std::optional<QDateTime> &wakeAt, qint64 generation,
                   GoogleSignInService &signIn, ModelContext &context);
    void retryUnreadQueue(qint64 generation, GoogleSignInService &signIn, ModelContext &context);
    void armRetryTimer(std::chrono::milliseconds delay, qint64 generation,
                       GoogleSignInService &signIn, ModelContext &context);
    // Ends the pass of `generation`, once the steps said what they say.
    void endPass(qint64 generation);
    // What the queue says while the store takes no writes: the standing line,
    // behind a refusal the user was just told of, which it must not put out
    // of sight at the next retry.
    QString storeUnwritableLine() const;
    void setProcessing(bool value);

    Clock &m_clock;
    HttpTransport &m_transport;
    const QString m_storeUnwritableMessage;
    const std::function<void(qint64, GoogleSignInService *, ModelContext *)> m_runPass;
    bool m_isProcessing = false;
    // The armed timer's number; a timer that wakes under another number was cancelled.
    std::optional<quint64> m_retryTimer;
    quint64 m_lastTimerID = 0;
    std::optional<QUuid> m_processingMutationID;
    // The last pass ended because Google could not be reached.
    bool m_waitsForNetwork = false;
    bool m_isEnding = false;
    qint64 m_generation = 0;
    // The last message of a change of the user's that the store refused.
    std::optional<QString> m_refusal;
    std::optional<QString> m_errorMessage;
};

template<typename Row>
QCoro::Task<> MutationQueueRunner::runPass(MutationQueueRunner *runner,
                                           MutationQueueSteps<Row> *steps, qint64 generation,
                                           GoogleSignInService *signInService,
                                           ModelContext *modelContext)
{
    const QPointer<MutationQueueRunner> self(runner);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    // Rows that failed for a reason of their own: the rows behind them wait,
    // so that each item's rows keep their order, while others go on.
    typename MutationQueueSteps<Row>::Rows skipped;
    std::optional<QString> skippedMessage;
    try {
        while (self && self->m_generation == generation && signIn && context) {
            if (!self->canSend(generation, *signIn, *context))
                break;
            const auto queue = steps->readQueue(*context);
            if (!queue) {
                self->retryUnreadQueue(generation, *signIn, *context);
                break;
            }
            const auto choice = steps->choose(*queue, self->m_clock.now(), skipped);
            if (!choice.row) {
                self->armWakeUp(choice.wakeAt, generation, *signIn, *context);
                break;
            }
            self->setProcessingMutationID(choice.row->id());
            const MutationPassStep step =
                co_await sendRow(self, steps, generation, choice.row, signIn, context);
            if (step == MutationPassStep::end)
                break;
            if (step == MutationPassStep::skipRow) {
                skipped.append(choice.row);
                skippedMessage = self->m_errorMessage;
            } else if (skippedMessage) {
                // Another row's success does not hide that this one waits for its retry.
                self->setErrorMessage(skippedMessage);
            }
        }
    } catch (...) {
        // Nothing may escape a detached task; the pass ends as any other.
    }
    if (!self)
        co_return;
    steps->endPass(context.data());
    self->endPass(generation);
}

template<typename Row>
QCoro::Task<MutationPassStep>
MutationQueueRunner::sendRow(MutationQueueRunner *runner, MutationQueueSteps<Row> *steps,
                             qint64 generation, std::shared_ptr<Row> row,
                             GoogleSignInService *signInService, ModelContext *modelContext)
{
    const QPointer<MutationQueueRunner> self(runner);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    std::exception_ptr failure;
    QString token;
    try {
        token = co_await accessToken(signIn);
        // A stop while the token was fetched ends the pass before any request.
        if (!self || !context || self->m_generation != generation)
            co_return MutationPassStep::end;
        co_await steps->send(row, token, *context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context || !signIn)
        co_return MutationPassStep::end;
    // A stop cancels the pass and the row keeps its count and error. But a
    // write cut off in flight may still be applied by Google: sent again at
    // once, a create would be looked for in vain and made twice, and a newer
    // edit would be overwritten by the older one landing late.
    if (self->m_generation != generation ||
        (failure && failureKind(failure) == FailureKind::cancelled)) {
        if (!self->m_isEnding)
            steps->waitOutCutOffWrite(*row);
        co_return MutationPassStep::end;
    }
    if (!failure) {
        try {
            steps->settle(row, *context);
            self->setErrorMessage(std::nullopt);
            self->setProcessingMutationID(std::nullopt);
            co_return MutationPassStep::nextRow;
        } catch (const StoreError &) {
            // Google has the change; the row's deletion stays pending for the
            // next save, so it is never sent again. The failure still shows.
            failure = std::current_exception();
        }
    }
    // The retry must not meet the same refused token until it expires.
    if (failureKind(failure) == FailureKind::unauthorized)
        signIn->discardRejectedAccessToken(token);
    co_return steps->fail(failure, row, generation, *signIn, *context);
}
