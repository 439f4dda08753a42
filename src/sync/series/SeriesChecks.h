#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

struct RemoteCalendarEvent;

// Pure checks of series masters and of the future series of a split.
class SeriesChecks
{
public:
    // Raises CalendarSeriesDeleteError (unsafe) unless `master` is a confirmed,
    // default, unlocked series master with the ID `seriesID`, organised by the
    // account, without guests, with recurrence lines and an etag.
    static void validateSeriesMaster(const RemoteCalendarEvent &master, const QString &seriesID);
    // Whether every key of `required` is in `actual` with an equal value.
    static bool dictionaryContainsAll(const QMap<QString, QString> &required,
                                      const QMap<QString, QString> &actual);
    // Whether `text` begins with `prefix`, character by character (grapheme
    // clusters compared by canonical equivalence).
    static bool hasPrefixInSubstring(const QString &prefix, const QString &text);
    // Whether an event's "start" (or "end") as Google holds it denotes the planned time.
    static bool eventTimesMatch(const std::optional<QJsonObject> &actual,
                                const std::optional<QJsonObject> &planned);
    // Whether an event's "reminders" as Google holds them match the planned ones.
    static bool remindersMatch(const std::optional<QJsonObject> &actual,
                               const std::optional<QJsonObject> &planned);
};
