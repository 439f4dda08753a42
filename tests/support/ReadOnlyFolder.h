#pragma once

// A folder that nothing can write, as a read-only file system or a folder
// without write permission leaves it, for tests run by any user.
//
// Permissions do not bind the superuser, and CI runs as root: there the
// folder is shown read-only through a bind mount at another path, made in a
// mount namespace of the calling thread alone, so that no other process (and
// no other thread of this one) ever sees it, and it goes at the latest with
// the thread. Any other user gets the folder itself with its write
// permission taken away. Either way path() is where the read-only folder is
// seen; the files named as writable stay writable there, as files whose own
// permissions allow writing do in a folder that does not. Where the superuser
// may make no mount namespace (a container without the right to), no folder
// can be read-only for it: a test then skips, saying so, through
// SKIP_UNLESS_READ_ONLY(folder), and fails on any other failure.
//
// Meant for the GUI thread, where the store is opened: a thread that enters
// the namespace stays in it, which later tests of the same process do not
// notice.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

class ReadOnlyFolder
{
public:
    // `folder` must exist; `writableFiles` are names of files in it.
    ReadOnlyFolder(const QString &folder, const QStringList &writableFiles = {})
        : m_folder(QDir(folder).absolutePath())
    {
        if (::geteuid() == 0)
            mountReadOnlyView(writableFiles);
        else
            takeWritePermission();
    }

    ~ReadOnlyFolder()
    {
        for (auto mount = m_mounts.crbegin(); mount != m_mounts.crend(); ++mount)
            ::umount2(QFile::encodeName(*mount).constData(), MNT_DETACH);
        if (!m_mounts.isEmpty())
            QDir().rmdir(m_view);
        else if (!m_path.isEmpty())
            QFile::setPermissions(m_folder, m_permissions);
    }

    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Empty when the folder could not be made read-only; failure() says why.
    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }
    const QString &failure() const { return m_failure; }
    // Whether this process may make no mount namespace of its own, and so no
    // read-only view at all; failure() then says what refused it.
    bool isUnavailableHere() const { return m_namespaceRefused; }

private:
    // Once per thread: its own mount namespace, whose mounts reach no other.
    bool enterPrivateNamespace()
    {
        static thread_local bool entered = false;
        if (entered)
            return true;
        m_namespaceRefused = true;
        if (::unshare(CLONE_NEWNS) != 0)
            return fail("unshare");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail("mount --make-rprivate /");
        m_namespaceRefused = false;
        entered = true;
        return true;
    }

    bool bind(const QString &source, const QString &target, unsigned long flags)
    {
        const QByteArray to = QFile::encodeName(target);
        if (::mount(QFile::encodeName(source).constData(), to.constData(), nullptr, MS_BIND,
                    nullptr) != 0)
            return fail("mount --bind");
        m_mounts.append(target);
        if (flags != 0 &&
            ::mount(nullptr, to.constData(), nullptr, MS_REMOUNT | MS_BIND | flags, nullptr) != 0)
            return fail("mount -o remount,bind,ro");
        return true;
    }

    void mountReadOnlyView(const QStringList &writableFiles)
    {
        m_view = m_folder + QStringLiteral(".read-only");
        if (!enterPrivateNamespace() || !QDir().mkpath(m_view))
            return;
        m_path = m_view;
        if (!bind(m_folder, m_view, MS_RDONLY))
            return;
        for (const QString &name : writableFiles) {
            if (!bind(m_folder + u'/' + name, m_view + u'/' + name, 0))
                return;
        }
    }

    void takeWritePermission()
    {
        m_permissions = QFile::permissions(m_folder);
        const QFile::Permissions writable =
            QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        if (!QFile::setPermissions(m_folder, m_permissions & ~writable)) {
            m_failure = QStringLiteral("chmod failed");
            return;
        }
        m_path = m_folder;
    }

    bool fail(const char *step)
    {
        m_failure = QString::fromLatin1(step) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(errno));
        m_path.clear();
        return false;
    }

    QString m_folder;
    QString m_view;
    QString m_path;
    QString m_failure;
    QStringList m_mounts;
    QFile::Permissions m_permissions;
    bool m_namespaceRefused = false;
};

// In a test function: skips the test where `folder` (a ReadOnlyFolder) cannot
// be had on this machine, and fails it where it could but was not made.
#define SKIP_UNLESS_READ_ONLY(folder)                                                              \
    do {                                                                                           \
        if ((folder).isUnavailableHere())                                                          \
            QSKIP(qPrintable(QStringLiteral("no mount namespace for a read-only view as root: ") + \
                             (folder).failure()));                                                 \
        QVERIFY2(!(folder).path().isEmpty(), qPrintable((folder).failure()));                      \
    } while (false)
