#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class GoogleSignInService;
class ModelContext;

// What a pass does after one row was handled.
enum class MutationPassStep {
    nextRow,
    // The row failed for a reason of its own: the pass goes on with the
    // rows that do not wait behind it.
    skipRow,
    end,
};

// What one queue tells MutationQueueRunner: which of its rows may go now,
// how one is sent, what an answer or a failure does to it, and what the queue
// says once a pass ends. The runner does the rest, the same for every queue.
template<typename Row> class MutationQueueSteps
{
public:
    using Rows = QList<std::shared_ptr<Row>>;

    // The row to send now; without one, when the first waiting row comes
    // due (none: nothing waits for a time).
    struct Choice
    {
        std::shared_ptr<Row> row;
        std::optional<QDateTime> wakeAt;
    };

    virtual ~MutationQueueSteps() = default;

    // The queue oldest first; no value when the cache cannot be read.
    virtual std::optional<Rows> readQueue(const ModelContext &context) const = 0;
    // `skipped`: the rows this pass gave up on for a reason of their own.
    virtual Choice choose(const Rows &queue, const QDateTime &now, const Rows &skipped) = 0;
    // Sends the row; a normal return means Google holds the change.
    virtual QCoro::Task<> send(std::shared_ptr<Row> row, QString accessToken,
                               ModelContext &context) = 0;
    // Takes the sent row out of the queue; throws StoreError when the store
    // cannot keep that.
    virtual void settle(const std::shared_ptr<Row> &row, ModelContext &context) = 0;
    virtual MutationPassStep fail(const std::exception_ptr &failure,
                                  const std::shared_ptr<Row> &row, qint64 generation,
                                  GoogleSignInService &signIn, ModelContext &context) = 0;
    // A write cut off in flight may still be applied by Google: the row waits
    // until Google is taken to have settled it.
    virtual void waitOutCutOffWrite(Row &row) = 0;
    // Tells what the queue says once a pass ended; no context when it is gone.
    virtual void endPass(ModelContext *context) = 0;
};
