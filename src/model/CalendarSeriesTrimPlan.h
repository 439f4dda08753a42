#pragma once

#include "model/CalendarSeriesDeletePreview.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The recorded plan that ends a series just before a selected occurrence:
// the payload of a "seriesTrim" row and the source half of a split plan.
struct CalendarSeriesTrimPlan
{
    CalendarSeriesDeletePreview preview;
    // Lower-case UUID text; written as "dorvikSeriesTrimOperation".
    QString operationID;
    // The selected occurrence's entity tag when planned; never empty.
    QString selectedETag;
    // The selected occurrence's original start, milliseconds since the epoch
    // (00:00 UTC of its day for an all-day series).
    qint64 cutoff = 0;
    // "yyyy-MM-dd" of the original day for an all-day series; none when timed.
    std::optional<QString> allDayKey;
    // The master's one "RRULE:" line as read, and the rewritten one.
    QStringList originalRecurrence;
    QStringList recurrence;
    // The master's private extended properties as read.
    QMap<QString, QString> privateValues;

    // "cutoff" is written as seconds since 2001-01-01 00:00 UTC and reads back
    // to the same millisecond; "allDayKey" only when present.
    QJsonObject toJson() const;
    QString toJsonText() const;
    // Every member but "allDayKey" is required. Raises JsonDecodeError.
    static CalendarSeriesTrimPlan fromJson(const JsonReader &reader);
    static CalendarSeriesTrimPlan decode(const QString &text);

    friend bool operator==(const CalendarSeriesTrimPlan &,
                           const CalendarSeriesTrimPlan &) = default;
};
