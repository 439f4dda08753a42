#pragma once

#include "model/CalendarSeriesDeletePreview.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// The recorded plan of an edit of a whole series' title, notes and location:
// the payload of a "seriesUpdate" row.
struct CalendarSeriesMetadataPlan
{
    // The series as the user saw it when saving.
    CalendarSeriesDeletePreview preview;
    // Lower-case UUID text; written as "dorvikSeriesMetadataOperation".
    QString operationID;
    // Google's field ("summary", "description" or "location") to its new text,
    // only for the fields that change; a text may be empty.
    QMap<QString, QString> changes;
    // The master's private extended properties as read before the write.
    QMap<QString, QString> privateValues;

    // All four members, always.
    QJsonObject toJson() const;
    QString toJsonText() const;
    // All four members are required; others are ignored. Raises JsonDecodeError.
    static CalendarSeriesMetadataPlan fromJson(const JsonReader &reader);
    static CalendarSeriesMetadataPlan decode(const QString &text);

    friend bool operator==(const CalendarSeriesMetadataPlan &,
                           const CalendarSeriesMetadataPlan &) = default;
};
