#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Pure text rules shared by every series operation. Keys and values of a rule
// are compared exactly as written: nothing is upper-cased or trimmed.
class SeriesRecurrence
{
public:
    // The canonical parts of a one-line "RRULE:" recurrence, sorted, with the
    // comma-separated values of "BY…" keys sorted too; none for anything but
    // one well-formed rule (an empty segment or value, a repeated key, two
    // lines, another prefix). Two rules say the same when both normalise equal.
    static std::optional<QStringList> normalizedRecurrence(const QStringList &lines);
    // 00:00 UTC of a "yyyy-MM-dd" day key, in milliseconds; none unless the
    // text is exactly such a key of a real day.
    static std::optional<qint64> parseAllDayDateKey(const QString &text);
    // The instant of an internet date-time, with or without fractional
    // seconds, in milliseconds; none otherwise.
    static std::optional<qint64> parseSeriesDateTime(const QString &text);

    // Splits at every `separator`, keeping empty segments ("" gives one).
    static QStringList splitKeepingEmpty(const QString &text, QChar separator);
    // Sorts by Unicode scalar values.
    static void sortByScalarValues(QStringList &texts);
};
