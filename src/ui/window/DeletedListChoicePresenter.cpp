/*
 * Finds the first queued create that stopped on a deleted list and asks, in a window-modal dialog,
 * where its task should go. The dialog's two callbacks carry the answer to the mutation controller
 * or the task actions, and return whether it was accepted.
 */
#include "DeletedListChoicePresenter.h"

#include "TaskActions.h"
#include "WindowQueries.h"

#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "model/WritableTaskLists.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "sync/taskqueue/TaskQueueLookups.h"
#include "ui/tasks/DeletedListTaskDialog.h"

DeletedListChoicePresenter::DeletedListChoicePresenter(Services services, QObject *parent)
    : QObject(parent), m_s(std::move(services))
{}

std::shared_ptr<TaskRecord> DeletedListChoicePresenter::waitingTask() const
{
    QList<std::shared_ptr<PendingTaskMutation>> rows =
        fetchOrEmpty<PendingTaskMutation>(m_s.context);
    TaskQueueLookups::sortQueued(rows);
    for (const auto &row : std::as_const(rows)) {
        if (!TaskQueueFailureRules::isCreateIntoDeletedList(*row))
            continue;
        // A row whose task is no longer stored is passed over, and the next row is tried.
        if (const auto task = recordWithKey<TaskRecord>(m_s.context, row->taskID()))
            return task;
    }
    return nullptr;
}

void DeletedListChoicePresenter::present(WhenKept whenKept, std::function<void()> whenDiscarded)
{
    const std::shared_ptr<TaskRecord> task = waitingTask();
    // One dialog at a time: the QPointer becomes null again when the dialog is destroyed.
    if (!task || m_dialog)
        return;
    DeletedListTaskDialog::Inputs inputs;
    inputs.message = task->pendingError().value_or(QString());
    for (const auto &list : WritableTaskLists::of(m_s.queries.taskLists())) {
        // The cache may still hold the deleted list, so the task's present list is not offered.
        if (list->remoteID() != task->taskListID())
            inputs.lists.append({list->remoteID(), list->title()});
    }
    // The callback runs after this method has returned, so it holds the task by shared pointer. On
    // a refusal it returns false and whenKept does not run.
    inputs.keepIn = [this, task, whenKept = std::move(whenKept)](const QString &listID) {
        if (!m_s.taskMutations.keepStoppedCreateInList(task, listID, m_s.signIn, m_s.context))
            return false;
        if (whenKept)
            whenKept(*task);
        return true;
    };
    inputs.discard = [this, task, whenDiscarded = std::move(whenDiscarded)] {
        if (!m_s.taskActions.discardStoppedChanges(task))
            return false;
        if (whenDiscarded)
            whenDiscarded();
        return true;
    };
    auto *dialog = new DeletedListTaskDialog(std::move(inputs), &m_s.window);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    // Returns at once, without waiting for the choice.
    dialog->open();
}
