/*
 * Turns one task message into a RemoteTask, member by member, through a reader that raises on bad
 * input, so a caller gets a whole task or none.
 */
#include "sync/tasks/RemoteTask.h"

#include "model/TaskRecord.h"
#include "platform/JsonReader.h"
#include "platform/Rfc3339Date.h"

using namespace Qt::Literals::StringLiterals;

bool RemoteTask::isCompleted() const
{
    // An absent status equals no text, so such a task counts as not completed.
    return status == TaskRecord::statusCompleted;
}

RemoteTask RemoteTask::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    RemoteTask task;
    task.id = reader.string(u"id"_s);
    task.parent = reader.optionalString(u"parent"_s);
    task.position = reader.optionalString(u"position"_s);
    task.webViewLink = reader.optionalString(u"webViewLink"_s);
    task.hidden = reader.optionalBool(u"hidden"_s).value_or(false);
    using Null = JsonReader::Null;
    if (const auto links = reader.optionalArray(u"links"_s, Null::refused)) {
        for (const QJsonValue &element : *links)
            task.links.append(TaskRelatedLink::fromJson(JsonReader::toObject(element, u"links"_s)));
    }
    if (const auto assignment = reader.optionalObject(u"assignmentInfo"_s, Null::refused))
        task.assignmentInfo = TaskAssignmentDetails::fromJson(*assignment);
    // Taken from the member's presence, not its content, so an empty object still marks the task
    // as assigned.
    task.isAssigned = task.assignmentInfo.has_value();
    task.title = reader.optionalString(u"title"_s);
    task.notes = reader.optionalString(u"notes"_s);
    task.status = reader.optionalString(u"status"_s);
    task.due = readRFC3339Text(reader, u"due"_s);
    task.updated = readRFC3339Text(reader, u"updated"_s);
    task.deleted = reader.optionalBool(u"deleted"_s);
    // A missing key reads as undefined, not null, so only an explicit null is recorded: "notes":
    // null leaves notes empty and lists "notes" here, while no "notes" key leaves this list alone.
    for (const QString &field : {u"title"_s, u"notes"_s, u"due"_s}) {
        if (object.value(field).isNull())
            task.unreadableFields.append(field);
    }
    return task;
}
