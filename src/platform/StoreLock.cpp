#include "platform/StoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

StoreLock::StoreLock(const QString &storePath) : m_file(lockPathFor(storePath))
{
    const QString folder = QFileInfo(storePath).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A running holder keeps its lock however long it runs.
    m_file.setStaleLockTime(0);
    if (tryLock())
        return;
    if (m_file.error() != QLockFile::LockFailedError)
        return;
    Holder holder;
    if (m_file.getLockInfo(&holder.pid, &holder.hostName, &holder.appName)) {
        m_holder = holder;
    } else if (!isLockedByRunningProcess(m_file.fileName())) {
        takeOverUnnamedLock();
        return;
    }
    // A lock left by a process that has ended stays only where it cannot be
    // removed: in a folder nothing can write, the store's included.
    if (m_holder && hasEnded(*m_holder)) {
        m_holder.reset();
        return;
    }
    m_state = State::heldByAnother;
}

bool StoreLock::tryLock()
{
    if (!m_file.tryLock(0))
        return false;
    m_state = State::held;
    QFile::setPermissions(m_file.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// An empty or damaged lock file names no holder: a crash or a power cut
// between its making and its writing leaves one. No running process holds
// it, so it keeps no one out; where it cannot be removed, the lock is
// unavailable, as with one whose holder has ended.
void StoreLock::takeOverUnnamedLock()
{
    if (m_file.removeStaleLockFile())
        tryLock();
}

// A holder keeps its lock file open and locked by the system for as long
// as it holds it, before it writes its name there: a file that no process
// of this machine has locked has no running holder here. Unreadable, the
// file is taken as held.
bool StoreLock::isLockedByRunningProcess(const QString &lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == -1 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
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
