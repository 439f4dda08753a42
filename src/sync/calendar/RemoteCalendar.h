#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One entry of the user's calendar list. Read only.
struct RemoteCalendar
{
    QString id;
    std::optional<QString> summary;
    std::optional<QString> backgroundColor;
    std::optional<bool> primary;
    std::optional<QString> accessRole;

    // Raises JsonDecodeError when "id" is missing or a member has the wrong type.
    static RemoteCalendar fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteCalendar &, const RemoteCalendar &) = default;
};
