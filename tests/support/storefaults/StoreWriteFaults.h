#pragma once

// Makes this process's SQLite writes fail the way a full disk does, for as
// long as the caller wants.
//
// install() puts a file system layer in front of the system's own and makes it
// SQLite's default, so every connection opened afterwards goes through it:
// the store file, its write-ahead log and SQLite's temporary files. While
// writes fail, every write to such a file answers SQLITE_FULL; reads,
// locks, syncs and the shared-memory index pass through untouched. Used
// from one thread at a time.
class StoreWriteFaults
{
public:
    // Safe to call again; connections opened before the first call are not affected.
    static void install();
    static void setFailing(bool failing);
    // What a failing write answers: SQLITE_FULL unless told otherwise, for
    // a disk that fails in another way.
    static void setFailureCode(int sqliteCode);
    static bool isFailing();

    // Writes fail from construction to destruction.
    class Scope
    {
    public:
        Scope() { setFailing(true); }
        ~Scope() { setFailing(false); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };
};
