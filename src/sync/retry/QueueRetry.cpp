/*
 * Classifies the failure once, at construction, into three flags that message(), delay() and
 * waitsForNetwork() read, so the exception itself need not be kept.
 */
#include "sync/retry/QueueRetry.h"

#include "model/RetryBackoff.h"
#include "model/StoreFailure.h"
#include "platform/WriteFailureClass.h"
#include "sync/account/NetworkFailure.h"

QueueRetry::QueueRetry(const std::exception_ptr &failure, bool isCreate)
    : m_storeFailed(isStoreFailure(failure)),
      m_createMayBeOnGoogle(isCreate &&
                            classifyWriteFailure(failure) == WriteFailureClass::outcomeUnknown),
      m_networkFailure(isNetworkFailure(failure))
{}

// The result refers into `words`, which must outlive it.
const QString &QueueRetry::message(const Words &words, bool inMemory) const
{
    // Tested first, so a store failure outranks a create with unknown outcome.
    if (m_storeFailed)
        return words.storeUnwritable;
    if (m_createMayBeOnGoogle)
        return inMemory ? words.createOutcomeUnknownInMemory : words.createOutcomeUnknown;
    return inMemory ? words.retryInMemory : words.retry;
}

std::chrono::seconds QueueRetry::delay(qint64 attemptCount) const
{
    return retryBackoffDelay(m_storeFailed ? 1 : attemptCount);
}
