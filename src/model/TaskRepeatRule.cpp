/*
 * Works out the days on which a repeating task falls due, and writes the rule as JSON and as a
 * marker at the end of a task's notes. Occurrences are whole steps counted from the anchor day:
 * nextOccurrenceKey() finds the first one after a given day, and occurrenceKeys() calls it
 * repeatedly to fill a window. Days enter and leave as day keys and are turned into QDate only for
 * the arithmetic.
 */
#include "model/TaskRepeatRule.h"

#include "model/DayKey.h"
#include "model/TextTrimming.h"
#include "platform/JsonReader.h"
#include "platform/UuidText.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString seriesIDKey = u"seriesID"_s;
const QString frequencyKey = u"frequency"_s;
const QString anchorKey = u"anchor"_s;

// Bounds the loop in occurrenceKeys(), so a daily rule yields at most 64 days however wide the
// window is.
constexpr int maximumOccurrenceSteps = 64;

enum class Unit { day, month, year };

// One repetition as a number of calendar units. A week is 7 days, but months and years vary in
// length and need units of their own.
struct Step
{
    Unit unit;
    int count;
};

Step stepOf(TaskRepeatRule::Frequency frequency)
{
    switch (frequency) {
    case TaskRepeatRule::Frequency::daily:
        return {Unit::day, 1};
    case TaskRepeatRule::Frequency::weekly:
        return {Unit::day, 7};
    case TaskRepeatRule::Frequency::monthly:
        return {Unit::month, 1};
    case TaskRepeatRule::Frequency::yearly:
        return {Unit::year, 1};
    }
    return {Unit::day, 1};
}

// QDate keeps the day of month and, where the target month is shorter, gives
// its last day: 31 January plus one month is 28 or 29 February.
QDate addUnits(QDate date, Unit unit, qint64 amount)
{
    // addMonths() and addYears() take an int, so a larger amount gives an invalid date instead of
    // a narrowed one. nextOccurrenceKey() treats that as no further occurrence.
    if (amount > std::numeric_limits<int>::max())
        return {};
    switch (unit) {
    case Unit::day:
        return date.addDays(amount);
    case Unit::month:
        return date.addMonths(int(amount));
    case Unit::year:
        return date.addYears(int(amount));
    }
    return {};
}

// Whole units from `from` to `to`: the largest n with from + n units <= to
// (0 or negative when `to` is not later).
qint64 wholeUnitsBetween(QDate from, QDate to, Unit unit)
{
    qint64 units = 0;
    switch (unit) {
    case Unit::day:
        return from.daysTo(to);
    case Unit::month:
        units = qint64(to.year() - from.year()) * 12 + (to.month() - from.month());
        break;
    case Unit::year:
        units = to.year() - from.year();
        break;
    }
    // The difference above ignores the day of month. From 31 January to 1 March it is 2, but two
    // months on is 31 March, past `to`, so the result is 1.
    if (units > 0 && addUnits(from, unit, units) > to)
        --units;
    return units;
}

// The stored text and the task editor's label of each frequency, in list order.
struct FrequencyNames
{
    TaskRepeatRule::Frequency frequency;
    QStringView text;
    QStringView label;
};

// namesOf() indexes this table by the enumerator's value, so each row must stand at that position.
// The text column is what stored rules contain; changing one makes rules already saved with it
// undecodable.
constexpr FrequencyNames frequencyNames[] = {
    {TaskRepeatRule::Frequency::daily, u"daily", u"毎日"},
    {TaskRepeatRule::Frequency::weekly, u"weekly", u"毎週"},
    {TaskRepeatRule::Frequency::monthly, u"monthly", u"毎月"},
    {TaskRepeatRule::Frequency::yearly, u"yearly", u"毎年"},
};

const FrequencyNames &namesOf(TaskRepeatRule::Frequency frequency)
{
    return frequencyNames[int(frequency)];
}

} // namespace

TaskRepeatRule::TaskRepeatRule(Frequency frequency, QString anchor, QUuid seriesID)
    : m_seriesID(seriesID), m_frequency(frequency), m_anchor(std::move(anchor))
{}

QString TaskRepeatRule::frequencyText(Frequency frequency)
{
    return namesOf(frequency).text.toString();
}

// The match is exact, including letter case: "Weekly" gives no value.
std::optional<TaskRepeatRule::Frequency> TaskRepeatRule::frequencyFromText(QStringView text)
{
    for (const FrequencyNames &names : frequencyNames) {
        if (text == names.text)
            return names.frequency;
    }
    return std::nullopt;
}

QString TaskRepeatRule::frequencyLabel(Frequency frequency)
{
    return namesOf(frequency).label.toString();
}

QString TaskRepeatRule::jsonString() const
{
    return toJsonText(QJsonObject{{seriesIDKey, uuidText(m_seriesID)},
                                  {frequencyKey, frequencyText(m_frequency)},
                                  {anchorKey, m_anchor}});
}

std::optional<TaskRepeatRule> TaskRepeatRule::decode(const std::optional<QString> &text)
{
    return decodeStoredObject(text, [](const JsonReader &reader) {
        const auto seriesID = parseUuidText(reader.string(seriesIDKey));
        const auto frequency = frequencyFromText(reader.string(frequencyKey));
        // The anchor is not checked as a day key here. A rule with an unreadable one still
        // decodes, but nextOccurrenceKey() then finds nothing.
        const QString anchor = reader.string(anchorKey);
        if (!seriesID || !frequency)
            throw JsonDecodeError(u"not a repeat rule"_s);
        return TaskRepeatRule(*frequency, anchor, *seriesID);
    });
}

std::optional<QString> TaskRepeatRule::nextOccurrenceKey(const QString &after) const
{
    const auto anchorDate = dayOfKey(m_anchor);
    const auto afterDate = dayOfKey(after);
    if (!anchorDate || !afterDate)
        return std::nullopt;

    const Step step = stepOf(m_frequency);
    // An `after` before the anchor is raised to 0 steps, so the anchor itself is the first
    // occurrence. Monthly from 31 January with `after` 28 February gives base 1: that step lands
    // on 28 February, which is not later, and the next gives 31 March. Counting from the anchor is
    // what brings the 31st back.
    const qint64 base =
        std::max<qint64>(0, wholeUnitsBetween(*anchorDate, *afterDate, step.unit) / step.count);
    // `base` steps reach at most `after`, so one of the next two is later; four
    // are tried, each counted from the anchor and never from an earlier occurrence.
    for (qint64 i = 0; i < 4; ++i) {
        const QDate occurrence = addUnits(*anchorDate, step.unit, (base + i) * step.count);
        if (!occurrence.isValid())
            return std::nullopt;
        if (occurrence > *afterDate)
            return dayKey(occurrence);
    }
    return std::nullopt;
}

QList<QString> TaskRepeatRule::occurrenceKeys(const QString &after, const QString &windowStart,
                                              const QString &windowEnd) const
{
    // Day keys order like their days, so they are compared as text.
    QString cursor = after;
    // Skips ahead so that no steps are spent on occurrences before the window. The search is
    // strictly later than the cursor, so it starts one day early to let windowStart itself be
    // found.
    if (after < windowStart) {
        const auto start = dayOfKey(windowStart);
        cursor = start ? dayKey(start->addDays(-1)) : windowStart;
    }

    QList<QString> keys;
    for (int steps = 0; steps < maximumOccurrenceSteps; ++steps) {
        const auto next = nextOccurrenceKey(cursor);
        // windowEnd is exclusive. The comparison with the cursor ends the loop if a key fails to
        // advance.
        if (!next || *next <= cursor || *next >= windowEnd)
            break;
        if (*next >= windowStart)
            keys.append(*next);
        cursor = *next;
    }
    return keys;
}

QString TaskRepeatRule::appendMarker(const std::optional<QString> &notes,
                                     const QString &occurrenceKey) const
{
    // An old marker is removed first, so marking the same notes again replaces it instead of
    // adding a second one. The blank line is added only when other text remains.
    QString result = stripMarker(notes).value_or(QString());
    if (!result.isEmpty())
        result += u"\n\n"_s;
    return result + markerPrefix + uuidText(m_seriesID) + u':' + occurrenceKey + u']';
}

std::optional<QString> TaskRepeatRule::stripMarker(const std::optional<QString> &notes)
{
    if (!notes)
        return std::nullopt;
    const qsizetype markerStart = notes->lastIndexOf(markerPrefix);
    // A marker counts only at the very end of the notes; with text after its closing bracket, the
    // notes come back unchanged.
    if (markerStart < 0 || !notes->endsWith(u']'))
        return notes;

    const qsizetype innerStart = markerStart + markerPrefix.size();
    const QStringView inner =
        QStringView(*notes).sliced(innerStart, notes->size() - 1 - innerStart);
    const auto parts = inner.split(u':', Qt::SkipEmptyParts);
    // Both parts must parse, a series ID and a day key, so that a user's own text that merely
    // resembles a marker is kept.
    if (parts.size() != 2 || !parseUuidText(parts[0]) || !dayOfKey(parts[1].toString()))
        return notes;

    // Takes off the line breaks that appendMarker() put in between. Notes that held nothing but
    // the marker become no value, not an empty text.
    const QStringView before = trimmedWhere(QStringView(*notes).first(markerStart), isLineBreak);
    if (before.isEmpty())
        return std::nullopt;
    return before.toString();
}
