#pragma once

#include "platform/CaseError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

enum class SecretStoreErrorCase {
    // There is no keyring to talk to: nothing can be kept, and nothing was kept.
    unavailable,
    // The keyring exists but refused or failed the operation.
    failed,
};

// Raised by a SecretStore operation that could not be carried out. Its text is
// the keyring's own account of it, for logs; it never contains the stored value.
class SecretStoreError : public CaseError<SecretStoreError, SecretStoreErrorCase>
{
public:
    SecretStoreError(Case errorCase, const QString &message);

    QString message() const;
};

// Keeps small secrets (the refresh token of the Google sign-in) out of every
// plain file: in the desktop keyring in the application, in memory in tests.
// Values are opaque bytes. Operations on one store complete in the order in
// which they were started. The store must outlive every pending operation.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The value under `key`, or no value when nothing is stored there.
    // Throws SecretStoreError.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Stores `value` under `key`, replacing what was there. Throws SecretStoreError.
    virtual QCoro::Task<> write(QString key, QByteArray value) = 0;
    // Forgets `key`; forgetting a key that holds nothing succeeds.
    // Throws SecretStoreError.
    virtual QCoro::Task<> remove(QString key) = 0;
};
