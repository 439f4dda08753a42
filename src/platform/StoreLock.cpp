#include "platform/StoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

StoreLock::StoreLock(const QString &storePath) : m_file(lockPathFor(storePath))
{
    const QString folder = QFileInfo(storePath).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A running holder keeps its lock however long it runs.
    m_file.setStaleLockTime(0);
    if (m_file.tryLock(0)) {
        m_state = State::held;
        QFile::setPermissions(m_file.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    if (m_file.error() != QLockFile::LockFailedError)
        return;
    m_state = State::heldByAnother;
    Holder holder;
    if (m_file.getLockInfo(&holder.pid, &holder.hostName, &holder.appName))
        m_holder = holder;
}

StoreLock::~StoreLock() = default;

QString StoreLock::lockPathFor(const QString &storePath)
{
    return storePath + u".lock"_s;
}
