#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One guest of a Google Calendar event.
struct RemoteEventAttendee
{
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> responseStatus;
    std::optional<bool> isSelf;
    std::optional<bool> organizer;
    std::optional<bool> optional;
    std::optional<bool> resource;

    // "参加", "不参加", "未定", "未回答" for Google's exact answers, else "回答不明".
    QString responseLabel() const;

    QJsonObject toJson() const;
    static RemoteEventAttendee fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteEventAttendee &, const RemoteEventAttendee &) = default;
};
