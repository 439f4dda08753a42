#include "model/TaskRecord.h"

#include "model/RecordSchema.h"

TaskRecord::TaskRecord(QString remoteID,
    QString taskListID,
    QString title,
    std::optional<QString> notes,
    QString status,
    std::optional<QString> dueDateKey,
    std::optional<QString> updatedAtRaw,
    bool isDeleted,
    std::optional<QDateTime> localDeletedAt,
    std::optional<QString> pendingError)
{
    m_d.remoteID = std::move(remoteID);
    m_d.taskListID = std::move(taskListID);
    m_d.title = std::move(title);
    m_d.notes = std::move(notes);
    m_d.status = std::move(status);
    m_d.dueDateKey = std::move(dueDateKey);
    m_d.updatedAtRaw = std::move(updatedAtRaw);
    m_d.isDeleted = isDeleted;
    m_d.localDeletedAt = std::move(localDeletedAt);
    m_d.pendingError = std::move(pendingError);
}

TaskRecord::TaskRecord(RecordAccess) {}

const std::vector<Column<TaskRecord>> &TaskRecord::columns()
{
    using C = ColumnCodec<TaskRecord>;
    static const std::vector<Column<TaskRecord>> columns{
        C::uniqueColumn<&Data::remoteID>("remoteID"),
        C::column<&Data::taskListID>("taskListID"),
        C::column<&Data::title>("title"),
        C::column<&Data::notes>("notes"),
        C::column<&Data::status>("status"),
        C::column<&Data::dueDateKey>("dueDateKey"),
        C::column<&Data::updatedAtRaw>("updatedAtRaw"),
        C::column<&Data::isDeleted>("isDeleted"),
        C::column<&Data::localDeletedAt>("localDeletedAt"),
        C::column<&Data::pendingError>("pendingError"),
        C::column<&Data::parentTaskID>("parentTaskID"),
        C::column<&Data::remotePosition>("remotePosition"),
        C::column<&Data::webViewLink>("webViewLink"),
        C::column<&Data::isHidden>("isHidden", "0"),
        C::column<&Data::relatedLinksJSON>("relatedLinksJSON"),
        C::column<&Data::assignmentLink>("assignmentLink"),
        C::column<&Data::assignmentSurface>("assignmentSurface"),
        C::column<&Data::assignmentDetailsJSON>("assignmentDetailsJSON"),
        C::column<&Data::isAssigned>("isAssigned", "0"),
        C::column<&Data::organizationMetadataSynced>("organizationMetadataSynced", "0"),
        C::column<&Data::lastLocalMoveAt>("lastLocalMoveAt"),
        C::column<&Data::repeatRuleJSON>("repeatRuleJSON"),
        C::column<&Data::repeatAdvancedTo>("repeatAdvancedTo"),
        C::column<&Data::repeatPreviewSourceID>("repeatPreviewSourceID"),
    };
    return columns;
}

bool TaskRecord::canBeStored(const Data &data)
{
    return !data.remoteID.startsWith(repeatPreviewPrefix) && !data.repeatPreviewSourceID;
}
