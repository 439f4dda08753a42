#pragma once

#include "model/TaskAssignmentDetails.h"
#include "model/TaskRelatedLink.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One Google task as the Tasks API sends it. Read-only: never encoded.
// Times and due dates stay the text Google sent.
struct RemoteTask
{
    bool hidden = false;
    QList<TaskRelatedLink> links;
    std::optional<TaskAssignmentDetails> assignmentInfo;
    std::optional<QString> parent;
    std::optional<QString> position;
    std::optional<QString> webViewLink;
    // True when the message has an "assignmentInfo", even an empty one.
    bool isAssigned = false;
    QString id;
    // Not part of the message: the client sets it to the list it asked about.
    QString taskListID;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<QString> status;
    // Both RFC 3339 times, checked on decoding: any other text fails the
    // message. Google writes a due day as that day's midnight UTC.
    std::optional<QString> due;
    std::optional<QString> updated;
    // Absent is kept apart from false.
    std::optional<bool> deleted;
    // Of "title", "notes" and "due", those Google sent as null, which reads
    // as absent: what the task holds there cannot be told.
    QStringList unreadableFields;

    bool isDeleted() const { return deleted.value_or(false); }
    bool isCompleted() const;

    // Raises JsonDecodeError when "id" is missing or a member has the wrong
    // type (also inside "links" and "assignmentInfo"). A null text or Boolean
    // counts as absent; a null "links" or "assignmentInfo" is refused, as
    // Google never sends one. Other keys are ignored. `taskListID` is left empty.
    static RemoteTask fromJson(const QJsonObject &object);
};
