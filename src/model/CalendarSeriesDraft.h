#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The recurrence of a new recurring event, as the event editor builds it. It is
// kept as JSON text in the pending create and becomes one RRULE line and the
// recurrence members of the Google Calendar creation body.
//
// JSON: {"count", "frequency", "interval", "timeZoneID"} always, and "ending",
// "untilDateKey", "weekdays" only when present. The four are required when
// read, and a frequency or ending text outside the lists does not decode.
struct CalendarSeriesDraft
{
    enum class Frequency { daily, weekly, monthly, yearly };
    enum class Ending { count, until, never };
    static inline constexpr Frequency allFrequencies[] = {Frequency::daily, Frequency::weekly,
                                                          Frequency::monthly, Frequency::yearly};
    static inline constexpr Ending allEndings[] = {Ending::count, Ending::until, Ending::never};

    Frequency frequency = Frequency::daily;
    // Repeat every `interval` units; valid 1 to 52.
    qint64 interval = 1;
    // Occurrences when the series ends by count; valid 1 to 365, kept but not
    // checked for the other endings.
    qint64 count = 1;
    // The series' zone; every day and weekday of the draft is read in it.
    QString timeZoneID;
    // Absent behaves as count.
    std::optional<Ending> ending;
    // The last day, "yyyy-MM-dd", when the series ends on a day.
    std::optional<QString> untilDateKey;
    // Weekly series only: 1 = Sunday, 2 = Monday ... 7 = Saturday.
    std::optional<QList<qint64>> weekdays;

    // "DAILY", "WEEKLY", "MONTHLY", "YEARLY".
    static QString frequencyText(Frequency frequency);
    static std::optional<Frequency> frequencyFromText(QStringView text);
    // "count", "until", "never".
    static QString endingText(Ending ending);
    static std::optional<Ending> endingFromText(QStringView text);

    QString jsonString() const;
    // No value when the text is absent or does not decode.
    static std::optional<CalendarSeriesDraft> decode(const std::optional<QString> &text);

    // The zone named by timeZoneID, or UTC when no known zone has that name.
    QTimeZone timeZone() const;
    // The first instant of the until day in the draft's zone; no value unless
    // untilDateKey is exactly four, two and two ASCII digits around "-" naming a
    // real day of the years 1900 to 9998.
    std::optional<QDateTime> untilDate() const;

    // Whether the draft may be sent: interval 1 to 52, a known zone, a valid end
    // (an until day, or a count of 1 to 365 when ending by count), and weekdays
    // only on a weekly series, each 1 to 7 and none twice.
    bool validate() const;

    // The one RRULE line, e.g. "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,FR;WKST=MO".
    // UNTIL is the until day itself for an all-day series, and 23:59:59 local
    // time of that day, in UTC, for a timed one. Never fails: an end that cannot
    // be computed is left out.
    QStringList rrule(bool isAllDay) const;

    // `body` with the series members set: "id", "recurrence", the private
    // "dorvikSeriesCreateID" marker (replacing any "extendedProperties"), and the
    // draft's zone in "start" and "end". For an all-day event "start" and "end"
    // become the day keys of `start` and of the exclusive `end`; for a timed one
    // the caller's "dateTime" members stay. `creationID` is the planned event
    // identifier, "ca" and 32 lower-case hexadecimal digits.
    // Raises CalendarSeriesCreationError (invalid) for an invalid draft, an end
    // not after the start, a malformed identifier, an until day before the start
    // day, or a start on a weekday the series does not include.
    QJsonObject creationBody(QJsonObject body, const QString &creationID, const QDateTime &start,
                             const QDateTime &end, bool isAllDay) const;

    static inline const QString creationIDPropertyKey = QStringLiteral("dorvikSeriesCreateID");

    friend bool operator==(const CalendarSeriesDraft &, const CalendarSeriesDraft &) = default;
};
