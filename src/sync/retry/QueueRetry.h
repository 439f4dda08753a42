#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <exception>

// What the task queue and the event queue do with a row whose send failed in
// a way a later attempt may mend: the row counts one attempt more and keeps
// the failure's words, the queue says why it waits and looks again after the
// back-off. Each queue names what it sends in its own words; the choice
// among them and the back-off are one rule for both.
class QueueRetry
{
public:
    // A queue's words for why it waits.
    struct Words
    {
        // Google may hold the change, yet the store cannot record its answer.
        QString storeUnwritable;
        // Anything else, while a store file keeps the change.
        QString retry;
        // A create that Google may hold, while a store file keeps it.
        QString createOutcomeUnknown;
        // The same two while the change lives only in a store in memory.
        QString retryInMemory;
        QString createOutcomeUnknownInMemory;
    };

    // `isCreate`: the failed row creates what it sends.
    QueueRetry(const std::exception_ptr &failure, bool isCreate);

    // Counts the failed attempt on the row, which keeps the failure's
    // `description` (describeFailure's).
    template<typename Row> static void countAttempt(Row &row, const QString &description)
    {
        row.setAttemptCount(row.attemptCount() + 1);
        row.setLastError(description);
    }

    // The words for the failure; `inMemory`: the store lives in memory only.
    const QString &message(const Words &words, bool inMemory) const;
    // The wait before the queue looks again, after `attemptCount` attempts.
    // Nothing tells when the store takes writes again, so a store failure
    // is looked at again soon, whatever the count.
    std::chrono::seconds delay(qint64 attemptCount) const;
    // Whether the queue waits for the network: any request that reaches
    // Google may end the wait early.
    bool waitsForNetwork() const { return m_networkFailure; }

private:
    bool m_storeFailed;
    // A create that Google may hold is looked for before it is sent again.
    bool m_createMayBeOnGoogle;
    bool m_networkFailure;
};
