/*
 * Builds task list records and maps their data to the columns of the stored table. The public
 * constructor fills the five fields its caller supplies, while the RecordAccess one starts from
 * the defaults in Data. The column table ties each Data member to a name, with remoteID as the
 * unique one, just as uniqueKey() uses it.
 */
#include "model/TaskListRecord.h"

#include "model/RecordSchema.h"

TaskListRecord::TaskListRecord(QString remoteID, QString title, bool isVisible,
                               std::optional<QString> updatedAtRaw,
                               std::optional<QDateTime> lastTasksSyncAt)
{
    // Written straight into m_d and not through the setters, so construction makes no assign()
    // call.
    m_d.remoteID = std::move(remoteID);
    m_d.title = std::move(title);
    m_d.isVisible = isVisible;
    m_d.updatedAtRaw = std::move(updatedAtRaw);
    m_d.lastTasksSyncAt = std::move(lastTasksSyncAt);
}

TaskListRecord::TaskListRecord(RecordAccess)
{}

// The stored table. Changing it takes a migration step and a fixture test
// (see Column in RecordSchema.h).
const std::vector<Column<TaskListRecord>> &TaskListRecord::columns()
{
    using C = ColumnCodec<TaskListRecord>;
    static const std::vector<Column<TaskListRecord>> columns{
        C::uniqueColumn<&Data::remoteID>("remoteID"),
        C::column<&Data::title>("title"),
        C::column<&Data::isVisible>("isVisible", "1"),
        C::column<&Data::updatedAtRaw>("updatedAtRaw"),
        C::column<&Data::lastTasksSyncAt>("lastTasksSyncAt"),
        C::column<&Data::localDeletedAt>("localDeletedAt"),
        C::column<&Data::lastLocalChangeAt>("lastLocalChangeAt"),
        C::column<&Data::shownBeforeUnlisted>("shownBeforeUnlisted", "0"),
        C::column<&Data::unlistedOnGoogle>("unlistedOnGoogle", "0"),
    };
    return columns;
}
