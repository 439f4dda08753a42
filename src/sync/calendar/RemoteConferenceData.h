#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The "conferenceData" of a Google Calendar event: the ways to join and the
// conference product.
struct RemoteConferenceData
{
    struct EntryPoint
    {
        std::optional<QString> entryPointType;
        std::optional<QString> uri;

        QJsonObject toJson() const;
        static EntryPoint fromJson(const QJsonObject &object);

        friend bool operator==(const EntryPoint &, const EntryPoint &) = default;
    };

    struct Solution
    {
        std::optional<QString> name;

        QJsonObject toJson() const;
        static Solution fromJson(const QJsonObject &object);

        friend bool operator==(const Solution &, const Solution &) = default;
    };

    std::optional<QList<EntryPoint>> entryPoints;
    std::optional<Solution> conferenceSolution;

    QJsonObject toJson() const;
    static RemoteConferenceData fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteConferenceData &, const RemoteConferenceData &) = default;
};
