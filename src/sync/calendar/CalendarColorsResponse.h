#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// Google's colour palettes; only the event colours are read, each as its
// "background" text. The answer is never paged: `nextPageToken` is always
// absent, whatever the body says, so that the pager reads exactly one answer.
struct CalendarColorsResponse
{
    // Event colour ID to its "background"; a definition without one is absent.
    std::optional<QMap<QString, std::optional<QString>>> event;
    std::optional<QString> nextPageToken;

    // Raises JsonDecodeError.
    static CalendarColorsResponse decode(const QByteArray &body);
};
