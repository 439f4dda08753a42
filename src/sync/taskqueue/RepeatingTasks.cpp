/*
 * Prepares the next occurrence of completed repeating tasks and replaces the rule of a series. An
 * advancing pass loads the candidates, then the cached tasks and the task identifiers in the
 * pending queue. For each task that may advance it derives a day and, from series and day, a fixed
 * identifier; unless that occurrence exists, it inserts a local task and a queued create. The
 * completed task is marked either way, and the changes are saved together after the loop.
 */
#include "sync/taskqueue/RepeatingTasks.h"

#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskQueueLookups.h"

#include <QSet>

namespace {

bool isSettledCompletion(const TaskRecord &task)
{
    return task.status() == TaskRecord::statusCompleted && !task.isDeleted() &&
           !task.localDeletedAt();
}

struct Occurrence
{
    TaskRepeatRule rule;
    QString dayKey;
};

// The next occurrence of a task that may advance now; no value for every other task.
std::optional<Occurrence> nextOccurrence(const TaskRecord &task, const QSet<QString> &pendingIDs)
{
    const std::optional<TaskRepeatRule> rule = task.repeatRule();
    // A queued row for the task means its completion may not have reached Google yet, so it waits
    // for a later pass. A set advance mark means its next occurrence was already dealt with.
    if (!rule || !isSettledCompletion(task) || task.isAssigned() || task.parentTaskID() ||
        task.repeatAdvancedTo() || pendingIDs.contains(task.remoteID()) ||
        LocalIdentifier::isLocal(task.remoteID()) || !task.dueDateKey())
        return std::nullopt;
    const std::optional<QString> next = rule->nextOccurrenceKey(*task.dueDateKey());
    if (!next)
        return std::nullopt;
    return Occurrence{*rule, *next};
}

bool occurrenceExists(const TaskRecord &task, const Occurrence &occurrence, const QString &id,
                      const QList<std::shared_ptr<TaskRecord>> &records,
                      const QSet<QString> &pendingIDs)
{
    // A later task of the series counts whatever its day: with this task due 2025-03-03, a record
    // due 2025-03-17 prevents a new one for 2025-03-10. Year-first keys sort by date as plain
    // text, and a record without a due date never counts as later.
    const QString dueKey = task.dueDateKey().value_or(QString());
    for (const auto &record : records) {
        if (record.get() == &task)
            continue;
        const std::optional<TaskRepeatRule> rule = record->repeatRule();
        if (rule && rule->seriesID() == occurrence.rule.seriesID() &&
            dueKey < record->dueDateKey().value_or(QString()))
            return true;
    }
    const bool recordExists = std::any_of(records.cbegin(), records.cend(),
                                          [&](const auto &r) { return r->remoteID() == id; });
    return recordExists || pendingIDs.contains(id);
}

void prepareOccurrence(const TaskRecord &task, const Occurrence &occurrence, const QString &id,
                       ModelContext &context, const QDateTime &now)
{
    auto record = std::make_shared<TaskRecord>(id, task.taskListID(), task.title(), task.notes(),
                                               TaskRecord::statusNeedsAction, occurrence.dayKey,
                                               std::nullopt, false, std::nullopt, std::nullopt);
    record->setRepeatRuleJSON(occurrence.rule.jsonString());
    record->setOrganizationMetadataSynced(true);
    context.insert(record);
    // Only the queued create carries the marker in its notes; the cached record gets the completed
    // task's notes unchanged.
    auto create = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::create, id, task.taskListID(), task.title(),
        occurrence.rule.appendMarker(task.notes(), occurrence.dayKey), occurrence.dayKey, false,
        std::nullopt, std::nullopt, now);
    context.insert(create);
}

} // namespace

bool RepeatingTasks::advance(ModelContext &context, const QDateTime &now)
{
    QList<std::shared_ptr<TaskRecord>> candidates =
        context.fetch(TaskQueueLookups::repeatCandidatePredicate());
    candidates.removeIf([](const auto &task) { return !isSettledCompletion(*task); });
    if (candidates.isEmpty())
        return false;
    const QList<std::shared_ptr<TaskRecord>> records = context.fetch<TaskRecord>();
    QSet<QString> pendingIDs;
    for (const auto &row : context.fetch<PendingTaskMutation>()) {
        if (row->taskID())
            pendingIDs.insert(*row->taskID());
    }
    bool prepared = false;
    for (const auto &task : candidates) {
        const std::optional<Occurrence> occurrence = nextOccurrence(*task, pendingIDs);
        if (!occurrence)
            continue;
        const QString id =
            TaskQueueLookups::repeatOccurrenceID(occurrence->rule.seriesID(), occurrence->dayKey);
        if (!occurrenceExists(*task, *occurrence, id, records, pendingIDs)) {
            prepareOccurrence(*task, *occurrence, id, context, now);
            prepared = true;
        }
        // Set even when the occurrence existed already, or the task would be examined again on
        // every pass.
        task->setRepeatAdvancedTo(occurrence->dayKey);
    }
    if (context.hasChanges())
        context.save();
    return prepared;
}

void RepeatingTasks::setRule(const std::optional<TaskRepeatRule> &rule, TaskRecord &task,
                             ModelContext &context)
{
    if (task.isRepeatPreview() || task.status() == TaskRecord::statusCompleted ||
        task.localDeletedAt())
        return;
    if (const std::optional<TaskRepeatRule> current = task.repeatRule()) {
        for (const auto &record : fetchOrEmpty<TaskRecord>(context)) {
            const std::optional<TaskRepeatRule> other = record->repeatRule();
            if (other && other->seriesID() == current->seriesID())
                record->setRepeatRuleJSON(std::nullopt);
        }
    }
    // Must follow the loop, which clears the rule on every cached task of the old series,
    // completed ones included; set earlier, a new rule with the same series identifier could be
    // wiped again.
    task.setRepeatRuleJSON(rule ? std::optional<QString>(rule->jsonString()) : std::nullopt);
    // A mark left from the old rule would make nextOccurrence pass over the task under the new
    // one.
    task.setRepeatAdvancedTo(std::nullopt);
    context.save();
}
