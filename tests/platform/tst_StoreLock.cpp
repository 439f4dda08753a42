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
    void lockThatNamesNoHolderIsTakenOver_data();
    void lockThatNamesNoHolderIsTakenOver();
    void damagedLockOfARunningHolderIsKept();
    void lockOfAnotherMachineIsNeverTakenOver_data();
    void lockOfAnotherMachineIsNeverTakenOver();
    void readOnlyFolderLeavesTheLockUnavailable_data();
    void readOnlyFolderLeavesTheLockUnavailable();
    void folderIsMadePrivate();

private:
    QString storePath() const { return m_folder->filePath(u"data/Dorvik.sqlite"_s); }
    void writeLockFile(qint64 pid, const QString &hostName);
    void writeLockBytes(const QByteArray &bytes);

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

void tst_StoreLock::writeLockBytes(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(storePath()).path());
    QFile lockFile(StoreLock::lockPathFor(storePath()));
    QVERIFY(lockFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(lockFile.write(bytes), bytes.size());
}

namespace {

// Lock files that name no process: what a crash or a power cut between the
// file's making and its writing leaves, or what another program wrote.
void addLocksNamingNoHolder()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a line break only") << QByteArray("\n");
    QTest::newRow("words") << QByteArray("garbage\n");
    QTest::newRow("binary") << QByteArray("\x00\xff\x10\x00", 4);
    QTest::newRow("process zero") << QByteArray("0\ndorvik\n");
    QTest::newRow("a negative process") << QByteArray("-1\ndorvik\n");
}

} // namespace

void tst_StoreLock::lockThatNamesNoHolderIsTakenOver_data()
{
    addLocksNamingNoHolder();
}

// Such a file would keep every later start out for good, though no Dorvik
// runs: it is taken over as a stale lock is.
void tst_StoreLock::lockThatNamesNoHolderIsTakenOver()
{
    QFETCH(QByteArray, contents);
    writeLockBytes(contents);
    if (QTest::currentTestFailed())
        return;

    std::optional<StoreLock> lock(std::in_place, storePath());
    QCOMPARE(lock->state(), StoreLock::State::held);
    QVERIFY(!lock->holder());
    // The file now names this process, and a second start is kept out by it.
    StoreLock second(storePath());
    QCOMPARE(second.state(), StoreLock::State::heldByAnother);
    QVERIFY(second.holder());
    QCOMPARE(second.holder()->pid, QCoreApplication::applicationPid());
    lock.reset();
    QVERIFY(!QFileInfo::exists(StoreLock::lockPathFor(storePath())));
}

// A running holder keeps its lock whatever its file says: one emptied under
// it by another program still keeps a second start out.
void tst_StoreLock::damagedLockOfARunningHolderIsKept()
{
    StoreLock first(storePath());
    QCOMPARE(first.state(), StoreLock::State::held);
    writeLockBytes(QByteArray());
    if (QTest::currentTestFailed())
        return;

    StoreLock second(storePath());
    QCOMPARE(second.state(), StoreLock::State::heldByAnother);
    QVERIFY(!second.holder());
    QCOMPARE(first.state(), StoreLock::State::held);
    QVERIFY(QFileInfo::exists(StoreLock::lockPathFor(storePath())));
}

void tst_StoreLock::readOnlyFolderLeavesTheLockUnavailable_data()
{
    QTest::addColumn<bool>("leftLock");
    QTest::addColumn<bool>("namesHolder");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("no lock file") << false << false << QByteArray();
    QTest::newRow("the lock of a process that ended") << true << true << QByteArray();
    QTest::newRow("an empty lock file") << true << false << QByteArray();
    QTest::newRow("a damaged lock file") << true << false << QByteArray("garbage\n");
}

// Where nothing can be written, no other process can write the store
// either: no lock can be made there, and one that cannot be removed keeps
// no one out. The store is then only read; it is not in use.
void tst_StoreLock::readOnlyFolderLeavesTheLockUnavailable()
{
    QFETCH(bool, leftLock);
    QFETCH(bool, namesHolder);
    QFETCH(QByteArray, contents);
    const QString folder = QFileInfo(storePath()).path();
    QVERIFY(QDir().mkpath(folder));
    if (namesHolder)
        writeLockFile(endedPid(), QSysInfo::machineHostName());
    else if (leftLock)
        writeLockBytes(contents);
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
