#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// Where a task assigned to the user came from (a Google document or a Chat
// space), kept as JSON text in TaskRecord::assignmentDetailsJSON.
//
// JSON mirrors Google's assignment information: {"linkToTask", "surfaceType",
// "driveResourceInfo": {"driveFileId", "resourceKey"}, "spaceInfo": {"space"}}.
// Every key is optional when read and left out when absent; other keys are
// ignored.
struct TaskAssignmentDetails
{
    struct DriveResource
    {
        std::optional<QString> driveFileId;
        std::optional<QString> resourceKey;

        friend bool operator==(const DriveResource &, const DriveResource &) = default;
    };

    struct ChatSpace
    {
        std::optional<QString> space;

        friend bool operator==(const ChatSpace &, const ChatSpace &) = default;
    };

    std::optional<QString> linkToTask;
    // "DOCUMENT" and "SPACE" are recognised; other values are kept.
    std::optional<QString> surfaceType;
    std::optional<DriveResource> driveResourceInfo;
    std::optional<ChatSpace> spaceInfo;

    QJsonObject toJson() const;
    // Raises JsonDecodeError when a present member has the wrong type.
    static TaskAssignmentDetails fromJson(const QJsonObject &object);

    // Compact JSON with the keys of every object sorted, so that equal values
    // give equal texts; no value when it cannot be encoded.
    std::optional<QString> jsonString() const;
    // The stored text read back; no value when it is absent or not one object
    // of the shape above.
    static std::optional<TaskAssignmentDetails> decode(const std::optional<QString> &text);

    // Names the source for the task editor.
    QString sourceLabel() const;

    // The address of the source document or space when it may be opened: it
    // passes taskLinkHTTPSURL, its host is exactly one of Google's document,
    // Drive and Chat hosts (no subdomain) and its port is absent or 443.
    static std::optional<QUrl> trustedSourceURL(const std::optional<QString> &link);

    friend bool operator==(const TaskAssignmentDetails &, const TaskAssignmentDetails &) = default;
};
