#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The app's own repetition of a task; Google knows nothing of it. Every
// occurrence is the anchor day plus a whole number of steps, each computed
// from the anchor, so that a short month never shifts later occurrences.
//
// Stored as JSON in TaskRecord::repeatRuleJSON:
// {"anchor": day key, "frequency": text, "seriesID": upper-case UUID}, all
// three required. Every task of a series also ends the notes it sends to Google
// with a marker, "[Dorvik-repeat:" SERIES-UUID ":" yyyy-MM-dd "]", by which an
// occurrence created here is recognised there.
//
// Days are day keys (see DayKey.h), each standing for 00:00 UTC of its day, so
// the user's time zone never enters.
class TaskRepeatRule
{
public:
    enum class Frequency { daily, weekly, monthly, yearly };
    // In the order the task editor lists them.
    static inline constexpr Frequency allFrequencies[] = {Frequency::daily, Frequency::weekly,
                                                          Frequency::monthly, Frequency::yearly};

    // A rule without a series gets a new random one.
    TaskRepeatRule(Frequency frequency, QString anchor, QUuid seriesID = QUuid::createUuid());

    QUuid seriesID() const { return m_seriesID; }
    Frequency frequency() const { return m_frequency; }
    const QString &anchor() const { return m_anchor; }

    // "daily", "weekly", "monthly", "yearly"; only these exact texts read back.
    static QString frequencyText(Frequency frequency);
    static std::optional<Frequency> frequencyFromText(QStringView text);
    // "毎日", "毎週", "毎月", "毎年".
    static QString frequencyLabel(Frequency frequency);

    QString jsonString() const;
    // No value when the text is absent or is not an object with the three keys
    // of valid values (another frequency text, or a seriesID that is not a UUID).
    static std::optional<TaskRepeatRule> decode(const std::optional<QString> &text);

    // The first occurrence strictly after the day `after`; no value when either
    // key is invalid or the calendar cannot form the date.
    std::optional<QString> nextOccurrenceKey(const QString &after) const;
    // The occurrences strictly after `after` that fall in [windowStart,
    // windowEnd), oldest first. The search takes at most 64 steps, skipped
    // occurrences before the window included.
    QList<QString> occurrenceKeys(const QString &after, const QString &windowStart,
                                  const QString &windowEnd) const;

    // `notes` ending with this rule's marker for the occurrence day: an earlier
    // well-formed marker is replaced, other text is kept before a blank line.
    QString appendMarker(const std::optional<QString> &notes, const QString &occurrenceKey) const;
    // `notes` without a trailing well-formed marker, with line breaks around the
    // remaining text trimmed; no value when nothing else remains. Anything else
    // (a misplaced or malformed marker, text after it) is returned unchanged.
    static std::optional<QString> stripMarker(const std::optional<QString> &notes);

    static inline const QString markerPrefix = QStringLiteral("[Dorvik-repeat:");

    friend bool operator==(const TaskRepeatRule &, const TaskRepeatRule &) = default;

private:
    QUuid m_seriesID;
    Frequency m_frequency;
    QString m_anchor;
};
