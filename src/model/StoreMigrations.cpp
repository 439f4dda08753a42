#include "model/StoreMigrations.h"

#include "model/ModelContext.h"

#include <array>
#include <string>

namespace {

using BuiltInStep = void (*)(SQLite::Database &);

// Version 2: a list or calendar remembers the tick and default write target
// that the sync took away only because Google stopped listing it.
void addUnlistedFlags(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"TaskListRecord\" ADD COLUMN \"shownBeforeUnlisted\" INTEGER "
                  "NOT NULL DEFAULT 0");
    database.exec("ALTER TABLE \"CalendarRecord\" ADD COLUMN \"shownBeforeUnlisted\" INTEGER "
                  "NOT NULL DEFAULT 0");
    database.exec("ALTER TABLE \"CalendarRecord\" ADD COLUMN \"writeTargetBeforeUnlisted\" "
                  "INTEGER NOT NULL DEFAULT 0");
}

// Version 3: a queued event update names the fields the user changed, so
// that it writes no other. Rows queued before carry none and are sent as
// they were queued.
void addEditedFields(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingCalendarMutation\" ADD COLUMN \"editedFieldsJSON\" TEXT");
}

// Version 4: a queued create keeps when it first went to Google. Rows queued
// before do not know it; their creation time, which is earlier, stands in.
void addFirstSendTime(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingTaskMutation\" ADD COLUMN \"firstSentAt\" INTEGER");
}

// Version 5: a row that waits for the user stores why, as a value, in place
// of a flag beside a message whose words told the reasons apart. The words
// below are the ones earlier versions stored; nothing reads them after this.
void addStopReason(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingTaskMutation\" ADD COLUMN \"stopReason\" TEXT");
    database.exec(
        "UPDATE \"PendingTaskMutation\" SET \"stopReason\" = CASE"
        " WHEN \"lastError\" = '作成先のリストはGoogleで削除されています。' THEN 'listDeleted'"
        " WHEN \"lastError\" = '作成されたかどうかをGoogleで確認できませんでした。'"
        "   OR \"kind\" = 'move' THEN 'outcomeUnknown'"
        " WHEN \"kind\" = 'create' AND \"repeatCreateAttempted\" = 1 THEN 'repeatGuard'"
        " WHEN \"kind\" = 'create' AND \"parentTaskID\" IS NOT NULL THEN 'parentRefused'"
        " WHEN \"kind\" IN ('reparent', 'reorder') THEN 'hierarchyUnavailable'"
        " ELSE 'refused' END"
        " WHERE \"requiresAttention\" = 1");
    database.exec("ALTER TABLE \"PendingTaskMutation\" DROP COLUMN \"requiresAttention\"");
}

// Version 6: a create or move sent without an answer counts the reads that
// could not tell what became of it, so that a restart does not start the
// bound again. Rows stored before have counted none.
void addLookupCount(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingTaskMutation\" ADD COLUMN \"lookupCount\" INTEGER NOT "
                  "NULL DEFAULT 0");
}

// Version 7: a list keeps whether Google still lists it apart from the tick
// the pull took away. Until the next pull, the lists whose tick went for that
// reason are the ones known to be gone.
void addUnlistedOnGoogle(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"TaskListRecord\" ADD COLUMN \"unlistedOnGoogle\" INTEGER "
                  "NOT NULL DEFAULT 0");
    database.exec("UPDATE \"TaskListRecord\" SET \"unlistedOnGoogle\" = \"shownBeforeUnlisted\"");
}

// Version 8: a create knows when its request last left, for only a read
// made some time after its latest send can show that Google made nothing.
// Rows stored before know their first send alone.
void addLastSendTime(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingTaskMutation\" ADD COLUMN \"lastSentAt\" INTEGER");
}

// Version 9: a move whose answer was lost keeps the copy a pull told apart
// as the task, for the copy's values, which told it, may change on another
// device before the move's own lookup reads them. Rows stored before have
// found none.
void addFoundCopy(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingTaskMutation\" ADD COLUMN \"foundCopyRemoteID\" TEXT");
}

// Version 10: a queued event write stores when its request leaves, before
// it leaves, so that one the store could not note is never sent. Rows stored
// before have no such time.
void addEventSendTime(SQLite::Database &database)
{
    database.exec("ALTER TABLE \"PendingCalendarMutation\" ADD COLUMN \"lastSentAt\" INTEGER");
}

// Every change to a stored table adds its step here, raises
// ModelContext::schemaVersion, and comes with a test that opens the fixture
// store of the previous version (tests/model/fixtures) and finds every row.
constexpr std::array<BuiltInStep, 9> builtInSteps{
    addUnlistedFlags,    addEditedFields, addFirstSendTime, addStopReason,   addLookupCount,
    addUnlistedOnGoogle, addLastSendTime, addFoundCopy,     addEventSendTime};

static_assert(int(builtInSteps.size()) + 1 == ModelContext::schemaVersion,
              "one migration step per schema version after the first");

} // namespace

StoreMigrations StoreMigrations::builtIn()
{
    StoreMigrations migrations;
    for (const BuiltInStep step : builtInSteps)
        migrations.append(step);
    return migrations;
}

StoreMigrations &StoreMigrations::append(Step step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

int StoreMigrations::latestVersion() const
{
    return int(m_steps.size()) + 1;
}

void StoreMigrations::migrate(SQLite::Database &database, int version) const
{
    for (int from = version; from < latestVersion(); ++from)
        m_steps[size_t(from - 1)](database);
    database.exec("PRAGMA user_version = " + std::to_string(latestVersion()));
}
