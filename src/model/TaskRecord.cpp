#include "model/TaskRecord.h"

#include "model/LocalIdentifier.h"
#include "model/RecordSchema.h"
#include "platform/TextOrder.h"

#include <algorithm>

TaskRecord::TaskRecord(QString remoteID, QString taskListID, QString title,
                       std::optional<QString> notes, QString status,
                       std::optional<QString> dueDateKey, std::optional<QString> updatedAtRaw,
                       bool isDeleted, std::optional<QDateTime> localDeletedAt,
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
    m_d.local.set(&Local::pendingError, std::move(pendingError));
}

TaskRecord::TaskRecord(RecordAccess)
{}

// The stored table. Changing it takes a migration step and a fixture test
// (see Column in RecordSchema.h).
const std::vector<Column<TaskRecord>> &TaskRecord::columns()
{
    using C = ColumnCodec<TaskRecord>;
    static const std::vector<Column<TaskRecord>> columns{
        C::uniqueColumn<&Data::remoteID>("remoteID"),
        C::repeatedColumn<&Data::taskListID>("taskListID"),
        C::column<&Data::title>("title"),
        C::column<&Data::notes>("notes"),
        C::repeatedColumn<&Data::status>("status"),
        C::repeatedColumn<&Data::dueDateKey>("dueDateKey"),
        C::column<&Data::updatedAtRaw>("updatedAtRaw"),
        C::column<&Data::isDeleted>("isDeleted"),
        C::column<&Data::localDeletedAt>("localDeletedAt"),
        C::outOfLineColumn<&Data::local, &Local::pendingError>("pendingError"),
        C::repeatedColumn<&Data::parentTaskID>("parentTaskID"),
        C::column<&Data::remotePosition>("remotePosition"),
        C::column<&Data::webViewLink>("webViewLink"),
        C::column<&Data::isHidden>("isHidden", "0"),
        C::column<&Data::relatedLinksJSON>("relatedLinksJSON"),
        C::column<&Data::assignmentLink>("assignmentLink"),
        C::repeatedColumn<&Data::assignmentSurface>("assignmentSurface"),
        C::column<&Data::assignmentDetailsJSON>("assignmentDetailsJSON"),
        C::column<&Data::isAssigned>("isAssigned", "0"),
        C::column<&Data::organizationMetadataSynced>("organizationMetadataSynced", "0"),
        C::outOfLineColumn<&Data::local, &Local::lastLocalMoveAt>("lastLocalMoveAt"),
        C::outOfLineColumn<&Data::local, &Local::repeatRuleJSON>("repeatRuleJSON"),
        C::outOfLineColumn<&Data::local, &Local::repeatAdvancedTo>("repeatAdvancedTo"),
        C::outOfLineColumn<&Data::local, &Local::repeatPreviewSourceID>("repeatPreviewSourceID"),
    };
    return columns;
}

bool TaskRecord::canBeStored(const Data &data)
{
    return !data.remoteID.startsWith(repeatPreviewPrefix) &&
           !data.local.get().repeatPreviewSourceID;
}

namespace {

// Google writes positions as zero-padded digits; "~" sorts after every digit and
// letter, so a task without a position goes after those that have one.
const QString positionOfUnplacedTask = QStringLiteral("~");

} // namespace

bool TaskRecord::orderedBefore(const TaskRecord &a, const TaskRecord &b)
{
    // Each step decides only when it tells the two apart; a tie at the last step
    // means the same remoteID. An absent position ties with "~", and titles
    // that the collation calls equal ("a", "A") go on to the remoteID, so that
    // the order stays strict and total for std::sort.
    const QString &positionA = a.remotePosition().value_or(positionOfUnplacedTask);
    const QString &positionB = b.remotePosition().value_or(positionOfUnplacedTask);
    if (!canonicallyEqual(positionA, positionB))
        return scalarOrderLess(positionA, positionB);

    if (!canonicallyEqual(a.title(), b.title())) {
        if (const int order = localizedStandardCompare(a.title(), b.title()))
            return order < 0;
    }
    return scalarOrderLess(a.remoteID(), b.remoteID());
}

bool TaskRecord::isSibling(const TaskRecord &candidate, const TaskRecord &reference)
{
    return candidate.taskListID() == reference.taskListID() &&
           candidate.parentTaskID() == reference.parentTaskID() && !candidate.localDeletedAt() &&
           !candidate.isDeleted();
}

std::optional<QString>
TaskRecord::previousSiblingID(const QList<std::shared_ptr<TaskRecord>> &tasks) const
{
    QList<const TaskRecord *> siblings;
    for (const std::shared_ptr<TaskRecord> &task : tasks) {
        if (isSibling(*task, *this))
            siblings.append(task.get());
    }
    std::stable_sort(
        siblings.begin(), siblings.end(),
        [](const TaskRecord *a, const TaskRecord *b) { return orderedBefore(*a, *b); });

    const auto self =
        std::find_if(siblings.cbegin(), siblings.cend(),
                     [this](const TaskRecord *task) { return task->remoteID() == remoteID(); });
    if (self == siblings.cend() || self == siblings.cbegin())
        return std::nullopt;
    const QString &previous = (*std::prev(self))->remoteID();
    // Google cannot place a task after one it does not know yet; an earlier
    // sibling would put it in the wrong place, so name none.
    if (LocalIdentifier::isLocal(previous))
        return std::nullopt;
    return previous;
}

QString TaskRecord::hierarchyKey() const
{
    return taskListID() + u'|' + remoteID();
}

std::optional<QString> TaskRecord::parentHierarchyKey() const
{
    if (!parentTaskID())
        return std::nullopt;
    return taskListID() + u'|' + *parentTaskID();
}
