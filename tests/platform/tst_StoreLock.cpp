#include "platform/StoreLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class tst_StoreLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_folder.reset(); }

    void secondHolderIsRefusedAndToldWhoHolds();
    void releasedLockIsTakenAgain();
    void lockOfAProcessThatEndedIsTakenOver();
    void lockLeftInAReadOnlyFolderIsUnavailable();
    void folderIsMadePrivate();

private:
    QString storePath() const { return m_folder->filePath(u"data/Dorvik.sqlite"_s); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_StoreLock::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
}

void tst_StoreLock::secondHolderIsRefusedAndToldWhoHolds()
{
    StoreLock first(storePath());
    QCOMPARE(first.state(), StoreLock::State::held);
    QVERIFY(QFileInfo::exists(storePath() + u".lock"_s));
    QCOMPARE(StoreLock::lockPathFor(storePath()), storePath() + u".lock"_s);

    StoreLock second(storePath());
    QCOMPARE(second.state(), StoreLock::State::heldByAnother);
    QVERIFY(second.holder());
    QCOMPARE(second.holder()->pid, QCoreApplication::applicationPid());
    QCOMPARE(second.holder()->hostName, QSysInfo::machineHostName());
    QCOMPARE(first.state(), StoreLock::State::held);
}

void tst_StoreLock::releasedLockIsTakenAgain()
{
    std::optional<StoreLock> first(std::in_place, storePath());
    QCOMPARE(first->state(), StoreLock::State::held);
    first.reset();
    QVERIFY(!QFileInfo::exists(storePath() + u".lock"_s));
    StoreLock second(storePath());
    QCOMPARE(second.state(), StoreLock::State::held);
}

// A Dorvik killed while running leaves its lock file; the next start must
// not be kept out by it.
void tst_StoreLock::lockOfAProcessThatEndedIsTakenOver()
{
    // Above the kernel's largest process ID: no process has it.
    QFile pidMax(u"/proc/sys/kernel/pid_max"_s);
    QVERIFY(pidMax.open(QIODevice::ReadOnly));
    const qint64 endedPid = pidMax.readAll().trimmed().toLongLong() + 1;
    QDir().mkpath(QFileInfo(storePath()).path());
    QFile lockFile(StoreLock::lockPathFor(storePath()));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(endedPid) + "\ndorvik\n" +
                   QSysInfo::machineHostName().toUtf8() + '\n');
    lockFile.close();

    StoreLock lock(storePath());
    QCOMPARE(lock.state(), StoreLock::State::held);
}

// Where nothing can be written, no other process can write the store
// either: the lock it could not remove keeps no one out.
void tst_StoreLock::lockLeftInAReadOnlyFolderIsUnavailable()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not bind the superuser");
    QFile pidMax(u"/proc/sys/kernel/pid_max"_s);
    QVERIFY(pidMax.open(QIODevice::ReadOnly));
    const qint64 endedPid = pidMax.readAll().trimmed().toLongLong() + 1;
    const QString folder = QFileInfo(storePath()).path();
    QDir().mkpath(folder);
    QFile lockFile(StoreLock::lockPathFor(storePath()));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(endedPid) + "\ndorvik\n" +
                   QSysInfo::machineHostName().toUtf8() + '\n');
    lockFile.close();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);

    StoreLock lock(storePath());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(lock.state(), StoreLock::State::unavailable);
}

void tst_StoreLock::folderIsMadePrivate()
{
    StoreLock lock(storePath());
    QCOMPARE(lock.state(), StoreLock::State::held);
    QCOMPARE(QFile::permissions(QFileInfo(storePath()).path()) &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                  QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
}

QTEST_GUILESS_MAIN(tst_StoreLock)
#include "tst_StoreLock.moc"
