#include "ui/tasks/TaskEditorRules.h"

#include "model/DayKey.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/TextOrder.h"
#include "ui/tasks/TaskEditorForm.h"

#include <algorithm>

namespace {

QString trimmedTitle(const QString &title)
{
    return title.trimmed();
}

} // namespace

TaskEditorRules::TaskEditorRules(std::shared_ptr<TaskRecord> task, const ModelContext &context)
    : m_task(std::move(task)), m_context(context)
{}

QList<std::shared_ptr<PendingTaskMutation>> TaskEditorRules::pendingMutations() const
{
    return fetchOrEmpty<PendingTaskMutation>(m_context);
}

QList<std::shared_ptr<TaskRecord>> TaskEditorRules::openTasks() const
{
    FetchDescriptor<TaskRecord> open;
    open.predicate = [](const TaskRecord &task) {
        return !task.isDeleted() && !task.localDeletedAt() &&
               task.status() != TaskRecord::statusCompleted;
    };
    return fetchOrEmpty(m_context, open);
}

bool TaskEditorRules::isCompleted() const
{
    return m_task && m_task->status() == TaskRecord::statusCompleted;
}

bool TaskEditorRules::hasLiveChildren() const
{
    if (!m_task)
        return false;
    FetchDescriptor<TaskRecord> children;
    const QString parentID = m_task->remoteID();
    children.predicate = [parentID](const TaskRecord &task) {
        return task.parentTaskID() == parentID && !task.isDeleted() && !task.localDeletedAt();
    };
    children.limit = 1;
    return !fetchOrEmpty(m_context, children).isEmpty();
}

bool TaskEditorRules::hasPendingMutation(const QStringList &kinds,
                                         const std::optional<QString> &taskID) const
{
    const auto rows = pendingMutations();
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return row->taskID() == taskID && kinds.contains(row->kind());
    });
}

bool TaskEditorRules::hasStoppedChange() const
{
    if (!m_task)
        return false;
    const auto rows = pendingMutations();
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return row->taskID() == m_task->remoteID() && row->requiresAttention();
    });
}

bool TaskEditorRules::canChangeList(const TaskEditorForm &form) const
{
    if (form.selectedParentID)
        return false;
    if (!m_task)
        return true;
    if (!m_task->organizationMetadataSynced() || m_task->isAssigned() || m_task->parentTaskID())
        return false;
    if (hasPendingMutation({PendingTaskKind::move}, m_task->remoteID()))
        return false;
    return !hasLiveChildren();
}

bool TaskEditorRules::canRepeat(const TaskEditorForm &form) const
{
    if (m_task && (m_task->isAssigned() || isCompleted()))
        return false;
    if (form.selectedParentID)
        return false;
    if (!m_task)
        return true;
    return !hasLiveChildren();
}

bool TaskEditorRules::canSave(const TaskEditorForm &form,
                              const QList<std::shared_ptr<TaskListRecord>> &taskLists) const
{
    if (trimmedTitle(form.title).isEmpty())
        return false;
    const bool listExists =
        std::any_of(taskLists.cbegin(), taskLists.cend(),
                    [&](const auto &list) { return list->remoteID() == form.selectedListID; });
    if (!listExists)
        return false;
    if (!form.repeats || keepsStoredRepeat(form))
        return true;
    // A repeat that is on but cannot be offered keeps the save disabled.
    return canRepeat(form) && form.hasDueDate;
}

bool TaskEditorRules::keepsStoredRepeat(const TaskEditorForm &form) const
{
    return m_task && m_task->repeatRule() && !form.selectedParentID && !canRepeat(form);
}

bool TaskEditorRules::canChooseParent(const TaskEditorForm &form) const
{
    if (!m_task)
        return true;
    if (m_task->isAssigned())
        return false;
    // A completed subtask may still leave its parent; a completed root
    // cannot become anyone's child.
    if (isCompleted() && !m_task->parentTaskID())
        return false;
    if (!m_task->organizationMetadataSynced())
        return false;
    if (form.selectedListID != m_task->taskListID())
        return false;
    if (hasPendingMutation(
            {PendingTaskKind::move, PendingTaskKind::reparent, PendingTaskKind::remove},
            m_task->remoteID()))
        return false;
    // Children deleted on Google but not here still count: the parent's
    // hierarchy is only sure once they are gone locally too.
    FetchDescriptor<TaskRecord> children;
    const QString parentID = m_task->remoteID();
    children.predicate = [parentID](const TaskRecord &task) {
        return task.parentTaskID() == parentID && !task.localDeletedAt();
    };
    children.limit = 1;
    return fetchOrEmpty(m_context, children).isEmpty();
}

bool TaskEditorRules::isParentCandidate(const TaskRecord &candidate, const TaskEditorForm &form,
                                        const QString &search) const
{
    if (candidate.taskListID() != form.selectedListID)
        return false;
    if (m_task && candidate.remoteID() == m_task->remoteID())
        return false;
    if (candidate.parentTaskID() || candidate.isAssigned())
        return false;
    if (candidate.remoteID().startsWith(QStringLiteral("local-")))
        return false;
    if (!candidate.organizationMetadataSynced())
        return false;
    if (!search.isEmpty() && !candidate.title().contains(search, Qt::CaseInsensitive))
        return false;
    if (isCompleted())
        return false;
    return !hasPendingMutation(
        {PendingTaskKind::move, PendingTaskKind::remove, PendingTaskKind::reparent},
        candidate.remoteID());
}

QList<std::shared_ptr<TaskRecord>> TaskEditorRules::parentCandidates(const TaskEditorForm &form,
                                                                     const QString &search) const
{
    QList<std::shared_ptr<TaskRecord>> candidates;
    for (const auto &task : openTasks()) {
        if (isParentCandidate(*task, form, search))
            candidates.append(task);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        return localizedStandardCompare(a->title(), b->title()) < 0;
    });
    return candidates;
}

QString TaskEditorRules::selectedParentTitle(const TaskEditorForm &form) const
{
    if (!form.selectedParentID)
        return noParentTitle;
    const QString &parentID = *form.selectedParentID;
    for (const auto &task : openTasks()) {
        if (task->remoteID() == parentID)
            return task->title();
    }
    // A completed or deleted parent is not open, yet still has its title.
    FetchDescriptor<TaskRecord> byID;
    byID.predicate = [&parentID](const TaskRecord &task) { return task.remoteID() == parentID; };
    const auto rows = fetchOrEmpty(m_context, byID);
    return rows.isEmpty() ? unknownParentTitle : rows.first()->title();
}

std::optional<TaskRepeatRule> TaskEditorRules::repeatRuleForSave(const TaskEditorForm &form,
                                                                 const QDate &today) const
{
    if (keepsStoredRepeat(form))
        return m_task->repeatRule();
    if (!form.repeats || !canRepeat(form) || !form.hasDueDate)
        return std::nullopt;
    const QString chosenKey = dayKey(form.dueDate.value_or(today));
    const std::optional<TaskRepeatRule> stored =
        m_task ? m_task->repeatRule() : std::optional<TaskRepeatRule>();
    const bool keepsAnchor = m_task && m_task->dueDateKey() == chosenKey && stored &&
                             stored->frequency() == form.repeatFrequency;
    if (!stored)
        return TaskRepeatRule(form.repeatFrequency, chosenKey);
    return TaskRepeatRule(form.repeatFrequency, keepsAnchor ? stored->anchor() : chosenKey,
                          stored->seriesID());
}

std::optional<TaskEditorRules::Note> TaskEditorRules::listNote(const TaskEditorForm &form) const
{
    if (!m_task)
        return std::nullopt;
    if (m_task->pendingError())
        return Note{*m_task->pendingError(), true};
    if (hasPendingMutation({PendingTaskKind::move}, m_task->remoteID()))
        return Note{pendingMoveNote, false};
    if (!canChangeList(form))
        return Note{fixedListNote, false};
    return std::nullopt;
}

QString TaskEditorRules::parentNote() const
{
    const std::optional<QString> taskID =
        m_task ? std::optional<QString>(m_task->remoteID()) : std::nullopt;
    return hasPendingMutation({PendingTaskKind::reparent}, taskID) ? pendingReparentNote
                                                                   : parentHelpNote;
}
