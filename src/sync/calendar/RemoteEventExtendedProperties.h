#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The "extendedProperties" of a Google Calendar event: only the "private" map,
// where this application keeps its own markers. Google's "shared" map is ignored.
struct RemoteEventExtendedProperties
{
    std::optional<QMap<QString, QString>> privateValues;

    QJsonObject toJson() const;
    static RemoteEventExtendedProperties fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteEventExtendedProperties &,
                           const RemoteEventExtendedProperties &) = default;
};
