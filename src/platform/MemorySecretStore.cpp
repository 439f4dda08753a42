#include "platform/MemorySecretStore.h"

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key)
{
    throwIfFailing();
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecretStore::write(QString key, QByteArray value)
{
    throwIfFailing();
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    throwIfFailing();
    m_values.remove(key);
    co_return;
}

void MemorySecretStore::setFailure(std::optional<SecretStoreError> failure)
{
    m_failure = std::move(failure);
}

void MemorySecretStore::throwIfFailing() const
{
    if (m_failure)
        throw *m_failure;
}
