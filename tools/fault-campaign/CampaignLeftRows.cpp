/*
 * Turns every queued task and event row the store still holds into a line and a count in the
 * verdict. check() walks the task rows, then the event rows, and both hand each row to leave(),
 * which does the counting. The store is only read, and a row needs no error to be reported: being
 * there is enough.
 */
#include "fault-campaign/CampaignLeftRows.h"

#include "fault-campaign/CampaignItemDifference.h"
#include "fault-campaign/CampaignVerdict.h"

#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/events/CalendarQueueSteps.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void leave(CampaignVerdict &verdict, const QString &kind, bool waitsForUser, const QString &line)
{
    // Each row is counted twice, here and in one of the two maps below. Two rows of one kind, one
    // of them waiting for the user, give 2 here, 1 in leftAttention and 1 in leftUncertain.
    ++verdict.leftAfterAnswers[kind];
    ++(waitsForUser ? verdict.leftAttention : verdict.leftUncertain)[kind];
    verdict.leftRows.append(line);
    verdict.note(u"left: "_s + line);
}

} // namespace

void CampaignLeftRows::check(const ModelContext &context, CampaignVerdict &verdict)
{
    checkTaskRows(context, verdict);
    checkEventRows(context, verdict);
}

void CampaignLeftRows::checkTaskRows(const ModelContext &context, CampaignVerdict &verdict)
{
    FetchDescriptor<PendingTaskMutation> oldestFirst;
    oldestFirst.sortBy = [](const PendingTaskMutation &a, const PendingTaskMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    for (const auto &row : context.fetch(oldestFirst)) {
        const QString kind = u"task/"_s + row->kind();
        // A row without a task ID, or whose task is no longer cached, is still reported, with "?"
        // as its title.
        const auto task = row->taskID() ? context.fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        leave(verdict, kind, row->requiresAttention(),
              u"%1 row of \"%2\" waits after the answers: %3 / %4"_s.arg(
                  kind, task ? task->title() : u"?"_s,
                  CampaignItemDifference::text(row->lastError()),
                  CampaignItemDifference::text(task ? task->pendingError() : std::nullopt)));
    }
}

void CampaignLeftRows::checkEventRows(const ModelContext &context, CampaignVerdict &verdict)
{
    FetchDescriptor<PendingCalendarMutation> oldestFirst;
    oldestFirst.sortBy = [](const PendingCalendarMutation &a, const PendingCalendarMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    for (const auto &row : context.fetch(oldestFirst)) {
        // Held operations are told apart by how far they got.
        QString kind = u"event/"_s + row->kind();
        // The series state wins over the move state when a row has both. A row of kind K in state
        // S counts as "event/K/S", one without a state as "event/K".
        if (const auto state =
                row->seriesOperationState() ? row->seriesOperationState() : row->moveState())
            kind += u'/' + *state;
        leave(verdict, kind, CalendarQueueSteps::isHeldKind(row->kind()),
              u"%1 row of \"%2\" waits after the answers: %3"_s.arg(
                  kind, row->title(), CampaignItemDifference::text(row->lastError())));
    }
}
