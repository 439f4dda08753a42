#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One Google task list as the Tasks API sends it. Read-only: never encoded.
struct RemoteTaskList
{
    QString id;
    QString title;
    // The list's last change on Google, RFC 3339 text exactly as sent; any
    // other text fails decoding.
    std::optional<QString> updated;

    // Raises JsonDecodeError when "id" or "title" is missing, a member has the
    // wrong type or "updated" is not a time; null counts as absent and other
    // keys are ignored.
    static RemoteTaskList fromJson(const QJsonObject &object);
};
