#pragma once

#include "platform/SecretStore.h"

// The desktop keyring (Secret Service, or KWallet where that is what runs),
// through QtKeychain. Values never fall back to a plain file: without a
// keyring every operation throws SecretStoreError with Case::unavailable.
class KeychainSecretStore final : public SecretStore
{
public:
    // `service` names the application's entries in the keyring.
    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
