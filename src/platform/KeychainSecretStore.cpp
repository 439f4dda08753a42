#include "platform/KeychainSecretStore.h"

#include <QCoroSignal>
#include <QScopedPointer>

#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// QtKeychain reports a missing Secret Service through several codes depending on
// the desktop; only a refusal by the user or the keyring counts as a failure,
// so that a machine without a keyring simply keeps nothing.
SecretStoreError toError(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::CouldNotDeleteEntry:
        return SecretStoreError(SecretStoreError::Case::failed, job.errorString());
    default:
        return SecretStoreError(SecretStoreError::Case::unavailable, job.errorString());
    }
}

template<typename Job> QCoro::Task<> run(Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(static_cast<QKeychain::Job *>(&job), &QKeychain::Job::finished);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service))
{}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    QScopedPointer<QKeychain::ReadPasswordJob, QScopedPointerDeleteLater> job(
        new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw toError(*job);
    co_return job->binaryData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray value)
{
    QScopedPointer<QKeychain::WritePasswordJob, QScopedPointerDeleteLater> job(
        new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setBinaryData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw toError(*job);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    QScopedPointer<QKeychain::DeletePasswordJob, QScopedPointerDeleteLater> job(
        new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw toError(*job);
}
