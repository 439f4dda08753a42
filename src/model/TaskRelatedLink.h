#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A related link of a Google task (a document, an e-mail, ...), kept as a JSON
// array of such objects in TaskRecord::relatedLinksJSON.
//
// JSON: {"type": text, "description": text, "link": text}; "link" is required,
// the other two are left out when absent and may be missing when read.
struct TaskRelatedLink
{
    std::optional<QString> type;
    std::optional<QString> description;
    QString link;

    QJsonObject toJson() const;
    // Raises JsonDecodeError when "link" is missing or a member is not a text.
    static TaskRelatedLink fromJson(const QJsonObject &object);

    // The stored text of `links`, or no value when it cannot be encoded.
    static std::optional<QString> jsonString(const QList<TaskRelatedLink> &links);
    // The stored text read back; no value when it is absent or not an array of
    // link objects.
    static std::optional<QList<TaskRelatedLink>> decode(const std::optional<QString> &text);

    friend bool operator==(const TaskRelatedLink &, const TaskRelatedLink &) = default;
};

// The address in `link` when it may be opened: it parses strictly as it is (no
// trimming), its scheme is https in any letter case, it has a host and it has
// no user information at all. No value for anything else.
std::optional<QUrl> taskLinkHTTPSURL(const std::optional<QString> &link);
