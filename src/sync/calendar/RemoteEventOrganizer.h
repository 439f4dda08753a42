#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The organizer of a Google Calendar event. "self" is true when the organizer
// is the signed-in account.
struct RemoteEventOrganizer
{
    std::optional<QString> email;
    std::optional<bool> isSelf;
    std::optional<QString> displayName;

    QJsonObject toJson() const;
    static RemoteEventOrganizer fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteEventOrganizer &, const RemoteEventOrganizer &) = default;
};
