#pragma once

#include "sync/retry/MutationQueueSteps.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

class CalendarMutationSender;
class Clock;
class HttpTransport;
class MutationQueueRunner;
class PendingCalendarMutation;

// The event queue's own part of a pass: which rows may go (each event's rows
// in order; held kinds wait for the user), how a row is sent, and what a
// failure does to it: back off, skip the event's later rows for a failure of
// its own, or stop a write Google refused for good. Everything it is handed
// must outlive it.
class CalendarQueueSteps : public MutationQueueSteps<PendingCalendarMutation>
{
public:
    CalendarQueueSteps(MutationQueueRunner &runner, CalendarMutationSender &sender,
                       const HttpTransport &transport, Clock &clock);

    // Held kinds are never sent by the queue; the blocking ones also hold
    // back every other row of their event.
    static bool isHeldKind(const QString &kind);
    static bool isBlockingKind(const QString &kind);
    static bool isSendable(const PendingCalendarMutation &row, const QSet<QString> &blockedKeys);
    // Failures that concern this row alone: the pass goes on with other events.
    static bool isRowSpecificFailure(const std::exception_ptr &failure);

    // The queue oldest first; no value when the cache cannot be read.
    static std::optional<Rows> queueOldestFirst(const ModelContext &context);

    // Creates queued by this run and not yet handed to the sender: only these
    // may take a later edit. Any other may already be on Google, stopped or
    // cut off by an ended run before its answer, and counted no attempt.
    void noteUnsentCreate(const QUuid &rowID) { m_unsentCreates.insert(rowID); }
    bool isUnsentCreate(const QUuid &rowID) const { return m_unsentCreates.contains(rowID); }
    void forgetUnsentCreate(const QUuid &rowID) { m_unsentCreates.remove(rowID); }
    // Forgets the message of a delete given up, as a stop forgets every message.
    void forgetRefusedDelete() { m_refusedDeleteMessage.reset(); }

    // Sends one row; a normal return means Google holds the change.
    QCoro::Task<> sendMutation(std::shared_ptr<PendingCalendarMutation> row, QString accessToken,
                               ModelContext &context);

    std::optional<Rows> readQueue(const ModelContext &context) const override;
    Choice choose(const Rows &queue, const QDateTime &now, const Rows &skipped) override;
    QCoro::Task<> send(std::shared_ptr<PendingCalendarMutation> row, QString accessToken,
                       ModelContext &context) override;
    void settle(const std::shared_ptr<PendingCalendarMutation> &row,
                ModelContext &context) override;
    MutationPassStep fail(const std::exception_ptr &failure,
                          const std::shared_ptr<PendingCalendarMutation> &row, qint64 generation,
                          GoogleSignInService &signIn, ModelContext &context) override;
    void waitOutCutOffWrite(PendingCalendarMutation &row) override;
    void endPass(ModelContext *context) override;

    static inline const QString transientFailureMessage =
        QStringLiteral("予定の送信に失敗しました。ローカル保存済みで、自動再試行します。");
    static inline const QString storeUnwritableMessage =
        QStringLiteral("端末に保存できないため、予定の送信を止めています。"
                       "保存できるようになると自動で再開します。");
    static inline const QString createOutcomeUnknownMessage = QStringLiteral(
        "予定の作成結果を確認できませんでした。ローカル保存済みです。二重に作成しないよう、"
        "Google側を確認してから送り直します。");
    // %1: the event's title. Google's own words follow behind the detail marker.
    static inline const QString refusedWriteStoppedMessage =
        QStringLiteral("予定「%1」の送信内容をGoogleが受け付けませんでした。自動再送はしません。"
                       "予定を開き、停止中の編集を取り消してください。");
    static inline const QString deleteRefusedMessage =
        QStringLiteral("予定「%1」の削除をGoogleが受け付けませんでした。予定を元に戻しました。");

private:
    void settleRefusedForGood(const std::shared_ptr<PendingCalendarMutation> &row,
                              const QString &description, ModelContext &context);
    MutationPassStep retryAfterBackoff(const std::exception_ptr &failure,
                                       PendingCalendarMutation &row, qint64 generation,
                                       GoogleSignInService &signIn, ModelContext &context);
    static QString refusedWriteMessage(const QString &title, const QString &description);
    void showRefusedWrite(const Rows &queue);
    void setHeldKindMessage(const Rows &queue);

    MutationQueueRunner &m_runner;
    CalendarMutationSender &m_sender;
    const HttpTransport &m_transport;
    Clock &m_clock;
    // The message of a refused delete given up: no row is left to show it.
    // Kept until a pass ends that can show it, alone or beside another
    // write's failure, which must not hide it.
    std::optional<QString> m_refusedDeleteMessage;
    QSet<QUuid> m_unsentCreates;
};
