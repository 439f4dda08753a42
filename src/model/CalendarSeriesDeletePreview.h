#pragma once

#include "platform/JsonReader.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// The snapshot of a series master on which every series operation rests: the
// master's entity tag and that of every modified or cancelled occurrence, taken
// when the user opened the operation. Stored as JSON text in a "seriesDelete"
// row and nested in the trim and split plans.
struct CalendarSeriesDeletePreview
{
    QString calendarID;
    QString seriesID;
    // The event the operation was opened on: an occurrence, or the master itself.
    QString selectedID;
    // The master's summary, or "（無題）".
    QString title;
    QString etag;
    // Event ID to entity tag of every event Google lists under the series;
    // empty when no occurrence was modified or cancelled.
    QMap<QString, QString> exceptionTags;

    // All six members, always.
    QJsonObject toJson() const;
    QString toJsonText() const;
    // All six members are required; others are ignored. Raises JsonDecodeError.
    static CalendarSeriesDeletePreview fromJson(const JsonReader &reader);
    static CalendarSeriesDeletePreview decode(const QString &text);

    friend bool operator==(const CalendarSeriesDeletePreview &,
                           const CalendarSeriesDeletePreview &) = default;
};

// Text-to-text maps as JSON objects, read strictly (every value a text).
namespace TextMapJson {
QJsonObject toJson(const QMap<QString, QString> &map);
QMap<QString, QString> fromJson(const QJsonObject &object, const QString &what);
QJsonArray listToJson(const QStringList &lines);
QStringList listFromJson(const QJsonArray &array, const QString &what);
} // namespace TextMapJson
