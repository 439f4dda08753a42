#pragma once

#include "platform/SecretStore.h"

#include <QHash>

// A SecretStore held in memory, for tests. Every operation completes at once.
// A test can make the store behave like a missing or a failing keyring.
class MemorySecretStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

    // While set, every operation throws this error and changes nothing.
    void setFailure(std::optional<SecretStoreError> failure);

    bool contains(const QString &key) const { return m_values.contains(key); }
    QByteArray value(const QString &key) const { return m_values.value(key); }
    // Places a value directly, as an earlier run would have left it.
    void setValue(const QString &key, const QByteArray &value) { m_values.insert(key, value); }

private:
    void throwIfFailing() const;

    QHash<QString, QByteArray> m_values;
    std::optional<SecretStoreError> m_failure;
};
