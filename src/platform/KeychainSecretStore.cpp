#include "platform/KeychainSecretStore.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QScopedPointer>

#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList keyringServices{u"org.freedesktop.secrets"_s, u"org.kde.kwalletd6"_s,
                                  u"org.kde.kwalletd5"_s};

template<typename Job> QCoro::Task<> run(Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(static_cast<QKeychain::Job *>(&job), &QKeychain::Job::finished);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, KeyringProbe keyringRuns)
    : m_service(std::move(service)), m_keyringRuns(std::move(keyringRuns))
{
    if (!m_keyringRuns)
        m_keyringRuns = [] { return keyringOnBus(QDBusConnection::sessionBus()); };
}

bool KeychainSecretStore::keyringOnBus(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    for (const QString &name : keyringServices) {
        if (bus.interface()->isServiceRegistered(name).value())
            return true;
        if (activatable.isValid() && activatable.value().contains(name))
            return true;
    }
    return false;
}

SecretStoreError KeychainSecretStore::errorOf(const QString &message) const
{
    const auto errorCase =
        m_keyringRuns() ? SecretStoreError::Case::failed : SecretStoreError::Case::unavailable;
    return SecretStoreError(errorCase, message);
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    QScopedPointer<QKeychain::ReadPasswordJob, QScopedPointerDeleteLater> job(
        new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw errorOf(job->errorString());
    co_return job->binaryData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray value)
{
    QScopedPointer<QKeychain::WritePasswordJob, QScopedPointerDeleteLater> job(
        new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setBinaryData(value);
    co_await run(*job);
    // "Entry not found" here is a keyring without a collection to write to.
    if (job->error() != QKeychain::NoError)
        throw errorOf(job->errorString());
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    QScopedPointer<QKeychain::DeletePasswordJob, QScopedPointerDeleteLater> job(
        new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorOf(job->errorString());
}
