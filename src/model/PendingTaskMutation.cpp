#include "model/PendingTaskMutation.h"

#include "model/RecordSchema.h"

PendingTaskMutation::PendingTaskMutation(
    QString kind, std::optional<QString> taskID, QString taskListID, std::optional<QString> title,
    std::optional<QString> notes, std::optional<QString> dueDateKey, bool clearDueDate,
    std::optional<QString> status, std::optional<QDateTime> notBefore, const QDateTime &createdAt)
{
    m_d.id = QUuid::createUuid();
    m_d.kind = std::move(kind);
    m_d.taskID = std::move(taskID);
    m_d.taskListID = std::move(taskListID);
    m_d.title = std::move(title);
    m_d.notes = std::move(notes);
    m_d.dueDateKey = std::move(dueDateKey);
    m_d.clearDueDate = clearDueDate;
    m_d.status = std::move(status);
    m_d.notBefore = std::move(notBefore);
    m_d.attemptCount = 0;
    m_d.createdAt = createdAt.toUTC();
}

PendingTaskMutation::PendingTaskMutation(RecordAccess)
{}

// The stored table. Changing it takes a migration step and a fixture test
// (see Column in RecordSchema.h).
const std::vector<Column<PendingTaskMutation>> &PendingTaskMutation::columns()
{
    using C = ColumnCodec<PendingTaskMutation>;
    static const std::vector<Column<PendingTaskMutation>> columns{
        C::uniqueColumn<&Data::id>("id"),
        C::column<&Data::kind>("kind"),
        C::column<&Data::taskID>("taskID"),
        C::column<&Data::taskListID>("taskListID"),
        C::column<&Data::title>("title"),
        C::column<&Data::notes>("notes"),
        C::column<&Data::dueDateKey>("dueDateKey"),
        C::column<&Data::clearDueDate>("clearDueDate", "0"),
        C::column<&Data::status>("status"),
        C::column<&Data::attemptCount>("attemptCount"),
        C::column<&Data::lastError>("lastError"),
        C::column<&Data::createdAt>("createdAt", kCurrentTimeDefaultSql),
        C::column<&Data::notBefore>("notBefore"),
        C::column<&Data::destinationTaskListID>("destinationTaskListID"),
        C::column<&Data::parentTaskID>("parentTaskID"),
        C::column<&Data::previousSiblingTaskID>("previousSiblingTaskID"),
        C::column<&Data::repeatCreateAttempted>("repeatCreateAttempted", "0"),
        C::column<&Data::firstSentAt>("firstSentAt"),
        C::column<&Data::stopReason>("stopReason"),
        C::column<&Data::lookupCount>("lookupCount", "0"),
        C::column<&Data::lastSentAt>("lastSentAt"),
        C::column<&Data::foundCopyRemoteID>("foundCopyRemoteID"),
    };
    return columns;
}
