#include "platform/StoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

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
    Holder holder;
    if (m_file.getLockInfo(&holder.pid, &holder.hostName, &holder.appName))
        m_holder = holder;
    // A lock left by a process that has ended stays only where it cannot be
    // removed: in a folder nothing can write, the store's included.
    if (m_holder && hasEnded(*m_holder)) {
        m_holder.reset();
        return;
    }
    m_state = State::heldByAnother;
}

bool StoreLock::hasEnded(const Holder &holder)
{
    const bool here = holder.hostName.isEmpty() || holder.hostName == QSysInfo::machineHostName();
    return here && ::kill(pid_t(holder.pid), 0) == -1 && errno == ESRCH;
}

StoreLock::~StoreLock() = default;

QString StoreLock::lockPathFor(const QString &storePath)
{
    return storePath + u".lock"_s;
}
