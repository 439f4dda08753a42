#pragma once

#include <QLockFile>
#include <QString>

#include <optional>

// Keeps a store file to one process at a time, whatever session or runtime
// folder each runs in: a lock file beside the store (its path and ".lock"),
// taken at construction without waiting and held until the object goes.
// The store's folder is made, owner-only, when missing.
//
// A lock left by a process that no longer runs on this machine is taken
// over, and so is an empty or damaged lock file that no running process
// holds; one held by a running process, or by any process of another
// machine sharing the folder, is not. Where no lock file can be made (a
// read-only folder), nothing can write the store either, and the lock is
// unavailable rather than held by another; so is a lock left there by a
// process that has ended, which cannot be taken over.
class StoreLock
{
public:
    enum class State { held, heldByAnother, unavailable };

    // What the holder's lock file says about it.
    struct Holder
    {
        qint64 pid = 0;
        QString hostName;
        QString appName;
    };

    explicit StoreLock(const QString &storePath);
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    static QString lockPathFor(const QString &storePath);

    State state() const { return m_state; }
    // The other holder, while heldByAnother and its lock file names one.
    const std::optional<Holder> &holder() const { return m_holder; }

private:
    bool tryLock();
    void takeOverUnnamedLock();
    static bool isLockedByRunningProcess(const QString &lockPath);
    static bool hasEnded(const Holder &holder);

    QLockFile m_file;
    State m_state = State::unavailable;
    std::optional<Holder> m_holder;
};
