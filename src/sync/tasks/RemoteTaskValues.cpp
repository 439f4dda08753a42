/*
 * Translates a decoded task into the values of its cached row, filling gaps where the row needs a
 * definite value: an absent title becomes empty text and an absent status means still to do.
 */
#include "sync/tasks/RemoteTaskValues.h"

#include "model/TaskRepeatRule.h"

TaskRecord::Data remoteTaskValues(const RemoteTask &remote)
{
    TaskRecord::Data values;
    values.taskListID = remote.taskListID;
    values.title = remote.title.value_or(QString());
    values.notes = TaskRepeatRule::stripMarker(remote.notes);
    values.status = remote.status.value_or(TaskRecord::statusNeedsAction);
    // Google writes a due date as a day at midnight UTC; the day is all we keep.
    if (remote.due)
        values.dueDateKey = remote.due->left(10);
    values.updatedAtRaw = remote.updated;
    values.isDeleted = remote.isDeleted();
    values.parentTaskID = remote.parent;
    values.remotePosition = remote.position;
    values.webViewLink = remote.webViewLink;
    values.isAssigned = remote.isAssigned;
    values.isHidden = remote.hidden;
    values.relatedLinksJSON = TaskRelatedLink::jsonString(remote.links);
    if (remote.assignmentInfo) {
        values.assignmentLink = remote.assignmentInfo->linkToTask;
        values.assignmentSurface = remote.assignmentInfo->surfaceType;
        values.assignmentDetailsJSON = remote.assignmentInfo->jsonString();
    }
    values.organizationMetadataSynced = true;
    return values;
}
