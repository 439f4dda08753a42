#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One file attached to a Google Calendar event.
struct RemoteEventAttachment
{
    std::optional<QString> title;
    std::optional<QString> fileUrl;
    std::optional<QString> mimeType;

    QJsonObject toJson() const;
    static RemoteEventAttachment fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteEventAttachment &, const RemoteEventAttachment &) = default;
};
