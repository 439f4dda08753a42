#pragma once

#include <SQLiteCpp/Database.h>

#include <functional>
#include <vector>

// The ladder that brings a store file up to the version this build writes,
// kept in `PRAGMA user_version`. Version 1 is the first stored version; step
// N turns a store of version N into version N + 1.
//
// A step runs inside the one transaction that opens the store, so a failing
// step (SQLite::Exception or StoreError) leaves the file as it was.
class StoreMigrations
{
public:
    using Step = std::function<void(SQLite::Database &)>;

    // The steps of this build: its latest version is ModelContext::schemaVersion.
    static StoreMigrations builtIn();

    // Adds the step from latestVersion() to latestVersion() + 1.
    StoreMigrations &append(Step step);

    int latestVersion() const;
    // Runs the steps from `version` up to latestVersion() and records the new
    // version; the caller holds the transaction.
    void migrate(SQLite::Database &database, int version) const;

private:
    StoreMigrations() = default;

    std::vector<Step> m_steps;
};
