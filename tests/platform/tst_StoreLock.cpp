#include "platform/StoreLock.h"

#include "ReadOnlyFolder.h"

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
    void lockOfAnotherMachineIsNeverTakenOver_data();
    void lockOfAnotherMachineIsNeverTakenOver();
    void readOnlyFolderLeavesTheLockUnavailable_data();
    void readOnlyFolderLeavesTheLockUnavailable();
    void folderIsMadePrivate();

private:
    QString storePath() const { return m_folder->filePath(u"data/Dorvik.sqlite"_s); }
    void writeLockFile(qint64 pid, const QString &hostName);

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

void tst_StoreLock::writeLockFile(qint64 pid, const QString &hostName)
{
    QDir().mkpath(QFileInfo(storePath()).path());
    QFile lockFile(StoreLock::lockPathFor(storePath()));
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(pid) + "\ndorvik\n" + hostName.toUtf8() + '\n');
}

namespace {

// Above the kernel's largest process ID: no process has it.
qint64 endedPid()
{
    QFile pidMax(u"/proc/sys/kernel/pid_max"_s);
    if (!pidMax.open(QIODevice::ReadOnly))
        return 0;
    return pidMax.readAll().trimmed().toLongLong() + 1;
}

} // namespace

// A Dorvik killed while running leaves its lock file; the next start must
// not be kept out by it.
void tst_StoreLock::lockOfAProcessThatEndedIsTakenOver()
{
    writeLockFile(endedPid(), QSysInfo::machineHostName());
    if (QTest::currentTestFailed())
        return;

    StoreLock lock(storePath());
    QCOMPARE(lock.state(), StoreLock::State::held);
}

void tst_StoreLock::lockOfAnotherMachineIsNeverTakenOver_data()
{
    QTest::addColumn<bool>("runsHere");
    QTest::addColumn<qint64>("ageSeconds");
    for (const bool runsHere : {true, false}) {
        const char *pid = runsHere ? "a process ID running here" : "a process ID free here";
        QTest::addRow("just made, %s", pid) << runsHere << qint64(0);
        QTest::addRow("a day old, %s", pid) << runsHere << qint64(24 * 3600);
        QTest::addRow("ten years old, %s", pid) << runsHere << qint64(10 * 365 * 24 * 3600);
    }
}

// A folder shared between machines: what runs there cannot be seen from
// here, so neither the lock's age nor this machine's processes tell that
// its holder has ended.
void tst_StoreLock::lockOfAnotherMachineIsNeverTakenOver()
{
    QFETCH(bool, runsHere);
    QFETCH(qint64, ageSeconds);
    const qint64 pid = runsHere ? QCoreApplication::applicationPid() : endedPid();
    const QString otherHost = QSysInfo::machineHostName() + u"-other"_s;
    writeLockFile(pid, otherHost);
    if (QTest::currentTestFailed())
        return;
    QFile lockFile(StoreLock::lockPathFor(storePath()));
    QVERIFY(lockFile.open(QIODevice::ReadWrite));
    QVERIFY(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    const QByteArray contents = lockFile.readAll();
    lockFile.close();

    StoreLock lock(storePath());
    QCOMPARE(lock.state(), StoreLock::State::heldByAnother);
    QVERIFY(lock.holder());
    QCOMPARE(lock.holder()->pid, pid);
    QCOMPARE(lock.holder()->hostName, otherHost);
    QVERIFY(lockFile.open(QIODevice::ReadOnly));
    QCOMPARE(lockFile.readAll(), contents);
}

void tst_StoreLock::readOnlyFolderLeavesTheLockUnavailable_data()
{
    QTest::addColumn<bool>("leftLock");
    QTest::newRow("no lock file") << false;
    QTest::newRow("the lock of a process that ended") << true;
}

// Where nothing can be written, no other process can write the store
// either: no lock can be made there, and one that cannot be removed keeps
// no one out. The store is then only read; it is not in use.
void tst_StoreLock::readOnlyFolderLeavesTheLockUnavailable()
{
    QFETCH(bool, leftLock);
    const QString folder = QFileInfo(storePath()).path();
    QVERIFY(QDir().mkpath(folder));
    if (leftLock)
        writeLockFile(endedPid(), QSysInfo::machineHostName());
    ReadOnlyFolder readOnly(folder);
    SKIP_UNLESS_READ_ONLY(readOnly);

    StoreLock lock(readOnly.filePath(QFileInfo(storePath()).fileName()));
    QCOMPARE(lock.state(), StoreLock::State::unavailable);
    QVERIFY(!lock.holder());
    QCOMPARE(QFileInfo::exists(StoreLock::lockPathFor(storePath())), leftLock);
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
