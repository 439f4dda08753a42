#pragma once

#include "platform/CaseError.h"

enum class StoreErrorCase {
    // SQLite could not open or read the file; the detail is SQLite's message.
    openFailed,
    // The file's version is above the newest this build knows.
    newerVersion,
    // An SQLite file that some other program wrote.
    notDorvikFile,
    // A store whose tables do not have the columns of its version.
    schemaMismatch,
    // The store's folder could not be made; the detail is its path.
    folderNotCreated,
    // The store's file could not be made; the detail is its path.
    fileNotCreated,
    // A save was rolled back; the detail is SQLite's message.
    saveFailed,
    // A record already held by a context was inserted again.
    alreadyInContext,
    // A computed preview row was offered to the store.
    previewNotStorable,
    // A new row's unique key is held by another row.
    duplicateKey,
    // A failure that a test asked for, carrying the test's own text.
    injectedForTesting,
};

// A failure of the local store: opening, reading, fetching or saving.
// `description()` is the text shown to the user after the caller's own
// sentence: the case's Japanese sentence, then any detail (SQLite's message,
// a path) behind the detail marker (platform/FailureDescription.h).
class StoreError : public CaseError<StoreError, StoreErrorCase>
{
public:
    using CaseError::CaseError;
    // The case's sentence and `detail` behind the detail marker.
    StoreError(Case errorCase, const QString &detail);
    // As above, with what the user can do about SQLite's result `sqliteCode`
    // after the case's sentence.
    StoreError(Case errorCase, int sqliteCode, const QString &detail);

    // What the user can do about SQLite's (extended) result code; empty when
    // nothing specific can be said.
    static QString remedy(int sqliteCode);

    // The failure a test hook raises, described by exactly `description`.
    static StoreError injectedForTesting(const QString &description);

    static QString sentence(Case errorCase);

private:
    struct FullText
    {
    };
    StoreError(FullText, Case errorCase, const QString &description);
};
