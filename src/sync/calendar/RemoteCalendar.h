#pragma once

#include <QJsonObject>
#include <QList>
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
    // Whether the list holds an entry with that ID whose role is "owner" or
    // "writer"; an entry listed twice qualifies by either of its roles.
    static bool isWritableIn(const QList<RemoteCalendar> &calendars, const QString &calendarID);

    friend bool operator==(const RemoteCalendar &, const RemoteCalendar &) = default;
};
