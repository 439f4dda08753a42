#pragma once

#include "platform/SecretStore.h"

#include <functional>

class QDBusConnection;

// The desktop keyring (Secret Service, or KWallet where that is what runs),
// through QtKeychain. Values never fall back to a plain file.
//
// A failed operation throws SecretStoreError: Case::unavailable when no
// keyring service runs on the session bus at all, Case::failed when one runs
// but did not do it (its login collection missing or locked, a refusal).
// QtKeychain's codes cannot tell these apart: a Secret Service without a
// default collection answers a write with "entry not found", and a missing
// service and a dismissed unlock prompt both come as "other error".
class KeychainSecretStore final : public SecretStore
{
public:
    // Whether a keyring service runs; asked only after an operation failed.
    using KeyringProbe = std::function<bool()>;

    // `service` names the application's entries in the keyring. Without a
    // probe, the session bus is asked.
    explicit KeychainSecretStore(QString service, KeyringProbe keyringRuns = {});

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

    // Whether a Secret Service or KWallet is registered on `bus`, or can be
    // started there.
    static bool keyringOnBus(const QDBusConnection &bus);

private:
    SecretStoreError errorOf(const QString &message) const;

    QString m_service;
    KeyringProbe m_keyringRuns;
};
