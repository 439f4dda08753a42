#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The identity and status of a series' first event, read back after the
// series was deleted. Read only.
struct CalendarDeletedSeriesStatus
{
    QString id;
    std::optional<QString> status;

    // Raises JsonDecodeError.
    static CalendarDeletedSeriesStatus decode(const QByteArray &body);
};
