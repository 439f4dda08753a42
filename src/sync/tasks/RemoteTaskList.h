#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One Google task list as the Tasks API sends it. Read-only: never encoded.
struct RemoteTaskList
{
    QString id;
    QString title;
    // The list's last change on Google, RFC 3339 text exactly as sent.
    std::optional<QString> updated;

    // Raises JsonDecodeError when "id" or "title" is missing or a member has
    // the wrong type; null counts as absent and other keys are ignored.
    static RemoteTaskList fromJson(const QJsonObject &object);
};
