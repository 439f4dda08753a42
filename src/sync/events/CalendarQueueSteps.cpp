#include "sync/events/CalendarQueueSteps.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/EarliestDate.h"
#include "model/EventAccessError.h"
#include "model/EventOptionsError.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/ShownText.h"
#include "model/StoreError.h"
#include "model/StoreFailure.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "platform/JsonReader.h"
#include "platform/WriteFailureClass.h"
#include "sync/account/GoogleSignInError.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/events/CalendarMutationSender.h"
#include "sync/retry/InMemoryQueueMessages.h"
#include "sync/retry/MutationQueueRunner.h"
#include "sync/retry/QueueRetry.h"

#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Kind = PendingCalendarKind;

namespace {

const QStringList heldKinds{Kind::move,         Kind::seriesDelete, Kind::seriesUpdate,
                            Kind::seriesTrim,   Kind::seriesSplit,  Kind::archivedSeriesSplit,
                            Kind::accessReview, Kind::refusedWrite, Kind::timeZoneChange};

// Searched in this order; the text of the last kind present stays.
const QList<std::pair<QString, QString>> heldKindMessages{
    {Kind::timeZoneChange,
     u"保存タイムゾーンの結果確認待ちがあります。予定の編集画面から確認してください。自動再送はしません。"_s},
    {Kind::accessReview,
     u"公開範囲・空き時間の変更を停止しました。予定の編集画面で変更を取り消してから再確認してください。自動再送はしません。"_s},
    {Kind::move, u"移動結果の確認が必要な予定があります。予定の編集画面から確認してください。"_s},
    {Kind::seriesDelete,
     u"シリーズ全体の削除結果を確認してください。対象予定の削除メニューから全体操作の画面を開けます。自動再送はしません。"_s},
    {Kind::seriesUpdate,
     u"シリーズ全体の編集結果を確認してください。画面上部の結果確認から再取得できます。自動再送はしません。"_s},
    {Kind::seriesTrim,
     u"今回以降の削除結果を確認してください。画面上部から結果確認を開けます。自動再送はしません。"_s},
    {Kind::seriesSplit,
     u"今回以降の編集が途中の可能性があります。画面上部から結果を確認してください。自動再送はしません。"_s},
};

// What the queue says while a row waits for its retry.
const QueueRetry::Words &retryWords()
{
    static const QueueRetry::Words words{
        CalendarQueueSteps::storeUnwritableMessage, CalendarQueueSteps::transientFailureMessage,
        CalendarQueueSteps::createOutcomeUnknownMessage, InMemoryQueueMessages::eventRetry,
        InMemoryQueueMessages::eventCreateOutcomeUnknown};
    return words;
}

} // namespace

CalendarQueueSteps::CalendarQueueSteps(MutationQueueRunner &runner, CalendarMutationSender &sender,
                                       const HttpTransport &transport, Clock &clock)
    : m_runner(runner), m_sender(sender), m_transport(transport), m_clock(clock)
{}

bool CalendarQueueSteps::isHeldKind(const QString &kind)
{
    return heldKinds.contains(kind);
}

bool CalendarQueueSteps::isBlockingKind(const QString &kind)
{
    return kind == Kind::accessReview || kind == Kind::refusedWrite || kind == Kind::timeZoneChange;
}

bool CalendarQueueSteps::isSendable(const PendingCalendarMutation &row,
                                    const QSet<QString> &blockedKeys)
{
    return !isHeldKind(row.kind()) && !blockedKeys.contains(row.eventRemoteKey());
}

bool CalendarQueueSteps::isRowSpecificFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CalendarSyncError &error) {
        if (error.errorCase() == CalendarSyncError::Case::invalidURL)
            return true;
        const int status = error.httpStatus();
        return status >= 400 && status <= 499 && status != 401 && status != 403 && status != 408 &&
               status != 429;
    } catch (const CalendarRecurrenceError &) {
        return true;
    } catch (const CalendarSeriesCreationError &) {
        return true;
    } catch (const EventOptionsError &) {
        return true;
    } catch (const JsonDecodeError &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<CalendarQueueSteps::Rows>
CalendarQueueSteps::readQueue(const ModelContext &context) const
{
    return queueOldestFirst(context);
}

std::optional<CalendarQueueSteps::Rows>
CalendarQueueSteps::queueOldestFirst(const ModelContext &context)
{
    FetchDescriptor<PendingCalendarMutation> ordered;
    ordered.sortBy = [](const PendingCalendarMutation &a, const PendingCalendarMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    return fetchIfReadable(context, ordered);
}

CalendarQueueSteps::Choice CalendarQueueSteps::choose(const Rows &queue, const QDateTime &now,
                                                      const Rows &skipped)
{
    QSet<QString> blocked;
    for (const auto &row : skipped)
        blocked.insert(row->eventRemoteKey());
    for (const auto &row : queue) {
        if (isBlockingKind(row->kind()))
            blocked.insert(row->eventRemoteKey());
    }
    Rows sendable;
    for (const auto &row : queue) {
        if (isSendable(*row, blocked))
            sendable.append(row);
    }
    if (sendable.isEmpty()) {
        setHeldKindMessage(queue);
        return {};
    }
    // A row not yet due (a delete's undo wait, a back-off) holds back the
    // later rows of its event, which must not overtake it.
    QSet<QString> waiting;
    const auto due = std::find_if(sendable.cbegin(), sendable.cend(), [&](const auto &row) {
        if (waiting.contains(row->eventRemoteKey()))
            return false;
        if (!row->notBefore() || *row->notBefore() <= now)
            return true;
        waiting.insert(row->eventRemoteKey());
        return false;
    });
    if (due != sendable.cend())
        return {*due, std::nullopt};
    // A row already due waits only behind an earlier row of its event, whose
    // own time wakes the queue; counting it would wake the queue at once.
    QList<QDateTime> wakeTimes;
    for (const auto &row : sendable) {
        if (row->notBefore() && *row->notBefore() > now)
            wakeTimes.append(*row->notBefore());
    }
    return {nullptr, earliestDate(wakeTimes)};
}

QCoro::Task<> CalendarQueueSteps::sendMutation(std::shared_ptr<PendingCalendarMutation> row,
                                               QString accessToken, ModelContext &context)
{
    const QPointer<MutationQueueRunner> runner(&m_runner);
    const qint64 generation = m_runner.generation();
    // Named first: GCC 12 destroys a callable built inside the call twice.
    const std::function<bool()> isCurrent = [runner, generation] {
        return runner && runner->generation() == generation;
    };
    m_unsentCreates.remove(row->id());
    co_await m_sender.send(row, accessToken, &context, isCurrent);
}

QCoro::Task<> CalendarQueueSteps::send(std::shared_ptr<PendingCalendarMutation> row,
                                       QString accessToken, ModelContext &context)
{
    return sendMutation(std::move(row), std::move(accessToken), context);
}

void CalendarQueueSteps::settle(const std::shared_ptr<PendingCalendarMutation> &row,
                                ModelContext &context)
{
    context.remove(row);
    context.save();
}

// The row, and its event's rows, wait for the transport's idle timeout,
// after which Google is taken to have settled it.
void CalendarQueueSteps::waitOutCutOffWrite(PendingCalendarMutation &row)
{
    row.setNotBefore(m_clock.now().addMSecs(m_transport.transferTimeout().count()));
}

MutationPassStep CalendarQueueSteps::fail(const std::exception_ptr &failure,
                                          const std::shared_ptr<PendingCalendarMutation> &row,
                                          qint64 generation, GoogleSignInService &signIn,
                                          ModelContext &context)
{
    const QString description = describeFailure(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const GoogleSignInError &error) {
        if (error.errorCase() == GoogleSignInError::Case::sampleMode) {
            context.remove(row);
            trySave(context);
            m_runner.setErrorMessage(std::nullopt);
            m_runner.setProcessingMutationID(std::nullopt);
            return MutationPassStep::nextRow;
        }
    } catch (const EventAccessError &) {
        if (row->kind() == Kind::update && row->accessSettingsJSON()) {
            row->setKind(Kind::accessReview);
            row->setLastError(description);
            trySave(context);
            m_runner.setErrorMessage(description);
            m_runner.setProcessingMutationID(std::nullopt);
            return MutationPassStep::nextRow;
        }
    } catch (...) {
    }
    if (classifyWriteFailure(failure) == WriteFailureClass::refusedForGood) {
        settleRefusedForGood(row, description, context);
        trySave(context);
        m_runner.setProcessingMutationID(std::nullopt);
        return MutationPassStep::nextRow;
    }
    return retryAfterBackoff(failure, *row, generation, signIn, context);
}

MutationPassStep CalendarQueueSteps::retryAfterBackoff(const std::exception_ptr &failure,
                                                       PendingCalendarMutation &row,
                                                       qint64 generation,
                                                       GoogleSignInService &signIn,
                                                       ModelContext &context)
{
    const QString description = describeFailure(failure);
    QueueRetry::countAttempt(row, description);
    trySave(context);
    const bool creationRefused = [&] {
        try {
            std::rethrow_exception(failure);
        } catch (const CalendarSeriesCreationError &) {
            return true;
        } catch (...) {
            return false;
        }
    }();
    const QueueRetry retry(failure, row.kind() == Kind::create);
    m_runner.setErrorMessage(creationRefused ? description
                                             : retry.message(retryWords(), context.isInMemory()));
    m_runner.retryAfter(retry.delay(row.attemptCount()), retry.waitsForNetwork(), generation,
                        signIn, context);
    m_runner.setProcessingMutationID(std::nullopt);
    return isRowSpecificFailure(failure) ? MutationPassStep::skipRow : MutationPassStep::end;
}

// Sent again, the same request meets the same refusal: retrying it would
// only hold the queue's message for ever. A delete is given up and the event
// comes back as Google has it; any other write stops, named, and holds back
// the later rows of its event until the user discards them in the editor.
void CalendarQueueSteps::settleRefusedForGood(const std::shared_ptr<PendingCalendarMutation> &row,
                                              const QString &description, ModelContext &context)
{
    if (row->kind() != Kind::remove) {
        row->setKind(Kind::refusedWrite);
        row->setLastError(description);
        m_runner.setErrorMessage(refusedWriteMessage(row->title(), description));
        return;
    }
    context.remove(row);
    try {
        if (const auto record = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey())) {
            record->setDeleted(false);
            record->setLocalDeletedAt(std::nullopt);
            record->setLastLocalChangeAt(std::nullopt);
        }
    } catch (const StoreError &) {
        // The event stays hidden here until a sync brings it back.
    }
    m_refusedDeleteMessage =
        withDetail(deleteRefusedMessage.arg(ShownText::quotedTitle(row->title())), description);
    m_runner.setErrorMessage(m_refusedDeleteMessage);
}

QString CalendarQueueSteps::refusedWriteMessage(const QString &title, const QString &description)
{
    // Google's words are for a developer: they go behind the detail.
    return withDetail(refusedWriteStoppedMessage.arg(ShownText::quotedTitle(title)), description);
}

void CalendarQueueSteps::setHeldKindMessage(const Rows &queue)
{
    // A named pair, not a structured binding: clang 14 (the fuzz build)
    // cannot capture a binding in a lambda.
    for (const auto &held : heldKindMessages) {
        if (std::any_of(queue.cbegin(), queue.cend(),
                        [&](const auto &row) { return row->kind() == held.first; }))
            m_runner.setErrorMessage(held.second);
    }
}

// Another event's success cleared the message, yet a refused write still
// waits for the user.
void CalendarQueueSteps::showRefusedWrite(const Rows &queue)
{
    for (const auto &row : queue) {
        if (row->kind() == Kind::refusedWrite) {
            m_runner.setErrorMessage(
                refusedWriteMessage(row->title(), row->lastError().value_or(QString())));
            return;
        }
    }
}

void CalendarQueueSteps::endPass(ModelContext *context)
{
    m_runner.setProcessingMutationID(std::nullopt);
    const auto rows = context ? fetchOrEmpty<PendingCalendarMutation>(*context) : Rows();
    // Unsaved changes keep the store's failure in view until they are stored.
    const bool unsaved = context && context->hasChanges();
    const std::optional<QString> &message = m_runner.errorMessage();
    if ((rows.isEmpty() && !unsaved) || !message || message == m_refusedDeleteMessage)
        m_runner.setErrorMessage(std::exchange(m_refusedDeleteMessage, std::nullopt));
    if (!rows.isEmpty() && !m_runner.errorMessage())
        showRefusedWrite(rows);
    // Another write's failure holds the message: the given-up delete is named
    // beside it, and alone once that failure has passed.
    if (m_refusedDeleteMessage && m_runner.errorMessage() &&
        !mainMessage(*m_runner.errorMessage()).startsWith(mainMessage(*m_refusedDeleteMessage)))
        m_runner.setErrorMessage(joinMessages(*m_refusedDeleteMessage, *m_runner.errorMessage()));
}
