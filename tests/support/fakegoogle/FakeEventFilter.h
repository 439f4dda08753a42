#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What an event listing asks for.
struct FakeEventFilter
{
    bool singleEvents = false;
    bool showDeleted = false;
    std::optional<quint64> changedAfter; // an incremental listing: changes after this count
    std::optional<QString> iCalUID;
    std::optional<QDateTime> timeMin; // events ending after it
    std::optional<QDateTime> timeMax; // events starting before it
    std::optional<QDateTime> updatedMin;
};
