#pragma once

#include "model/CalendarSeriesTrimPlan.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The recorded plan of a split: the trim of the source series, and the future
// series that continues from the selected occurrence, down to the exact JSON
// text of its create request. Nested in a CalendarBoundSplitIntent.
struct CalendarSeriesSplitPlan
{
    CalendarSeriesTrimPlan sourceTrim;
    // Lower-case UUID text; written as "dorvikSeriesSplitOperation".
    QString operationID;
    // "ca" and the same UUID's 32 hexadecimal digits.
    QString futureID;
    // Occurrences of the source series before the selected one, 1 to 50 000.
    qint64 precedingCount = 0;
    // One "RRULE:" line.
    QStringList futureRecurrence;
    // The future series' event resource, sent as these UTF-8 bytes.
    QString futureEventJSON;

    // All six members, always.
    QJsonObject toJson() const;
    QString toJsonText() const;
    // All six members are required. Raises JsonDecodeError.
    static CalendarSeriesSplitPlan fromJson(const JsonReader &reader);

    // The overrides of an event's "reminders" as sorted "method:minutes" texts;
    // empty when there are none; no value when "overrides" is malformed.
    static std::optional<QStringList>
    reminderOverrides(const std::optional<QJsonObject> &reminders);

    friend bool operator==(const CalendarSeriesSplitPlan &,
                           const CalendarSeriesSplitPlan &) = default;
};
