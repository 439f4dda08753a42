#include "FuzzCheck.h"

#include "model/DayKey.h"
#include "model/TaskRepeatRule.h"
#include "model/TimeText.h"
#include "platform/Rfc3339Date.h"
#include "sync/series/SeriesChecks.h"
#include "sync/series/SeriesRecurrence.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimeZone>
#include <QUuid>

// The texts of rules, days, instants and times of day that come from Google
// or from the user, and the repeat marker kept in a task's notes. Each reader
// is fed the whole input as UTF-8; what it accepts must come back out of its
// writer as the same value.

namespace {

using namespace Qt::Literals::StringLiterals;

// The text as Unicode scalar values, a lone surrogate read as U+FFFD: the
// order the normalised lists promise, spelt out the slow way.
std::u32string scalars(QStringView text)
{
    std::u32string values;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            values += char32_t(QChar::surrogateToUcs4(unit, text[++at]));
        else
            values += unit.isSurrogate() ? char32_t(0xFFFD) : char32_t(unit.unicode());
    }
    return values;
}

QStringList sortedItems(QStringView value)
{
    QStringList items;
    for (const QStringView item : value.split(u',', Qt::SkipEmptyParts))
        items.append(item.toString());
    std::sort(items.begin(), items.end());
    return items;
}

// Each normalised part carries the rule's own items, none lost, changed or
// added, and a "BY" list has them in scalar-value order.
void checkListItems(const QString &text, const QStringList &parts)
{
    QHash<QString, QString> given; // the rule was accepted: keys are unique
    for (const QString &segment : text.mid(6).split(u';')) {
        const qsizetype equals = segment.indexOf(u'=');
        given.insert(segment.left(equals), segment.mid(equals + 1));
    }
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        const QString key = part.left(equals);
        QString written = part.mid(equals + 1);
        if (fuzz::planted("list-items-kept") && written.size() > 1)
            written.chop(1);
        QList<std::u32string> order;
        for (const QStringView item : QStringView(written).split(u',', Qt::SkipEmptyParts))
            order.append(scalars(item));
        const bool ordered = !SeriesChecks::hasPrefixInSubstring(u"BY"_s, key) ||
                             std::is_sorted(order.cbegin(), order.cend());
        FUZZ_CHECK(ordered && sortedItems(written) == sortedItems(given.value(key)),
                   "list-items-kept");
    }
}

// Normalising is a fixed point: the canonical parts, written as a rule again,
// normalise to themselves. The one exception is a "BY" value of only commas,
// which normalises to an empty value that no rule may carry.
void checkRule(const QString &text)
{
    const std::optional<QStringList> parts = SeriesRecurrence::normalizedRecurrence({text});
    if (!parts)
        return;
    QString rewritten = u"RRULE:"_s + parts->join(u';');
    if (fuzz::planted("rule-fixed-point"))
        rewritten += u";X=1"_s;
    const std::optional<QStringList> again = SeriesRecurrence::normalizedRecurrence({rewritten});
    const bool hasEmptyValue = std::any_of(parts->cbegin(), parts->cend(),
                                           [](const QString &p) { return p.endsWith(u'='); });
    FUZZ_CHECK(hasEmptyValue ? !again : again == parts, "rule-fixed-point");
    checkListItems(text, *parts);
}

QString millisecondText(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc())
        .toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

// An accepted day key is already canonical; an accepted instant, written in
// UTC to the millisecond, reads back as the same instant.
void checkDaysAndInstants(const QString &text)
{
    if (const std::optional<QDate> day = dayOfKey(text)) {
        QString written = dayKey(*day);
        if (fuzz::planted("formats-back"))
            written += u'0';
        FUZZ_CHECK(written == text, "formats-back");
    }
    if (const std::optional<qint64> start = SeriesRecurrence::parseAllDayDateKey(text))
        FUZZ_CHECK(
            dayOfKey(text) &&
                *start ==
                    QDateTime(*dayOfKey(text), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch(),
            "formats-back");
    if (const std::optional<qint64> instant = SeriesRecurrence::parseSeriesDateTime(text)) {
        const std::optional<QDateTime> read = parseRFC3339Date(millisecondText(*instant));
        FUZZ_CHECK(read && read->toMSecsSinceEpoch() == *instant, "formats-back");
    }
    parseRFC3339Microseconds(text);
}

// An accepted time of day, written back as "H:mm", reads as the same time.
void checkTimeOfDay(const QString &text)
{
    static const QTimeZone zones[] = {QTimeZone("Asia/Tokyo"), QTimeZone("America/New_York")};
    // A day with a clock change in New York, so skipped and repeated hours meet the reader.
    const QDateTime day(QDate(2025, 3, 9), QTime(0, 0), zones[1]);
    for (const QTimeZone &zone : zones) {
        const std::optional<QDateTime> time = parseTimeOfDay(text, day, zone);
        if (!time)
            continue;
        const QString written = time->toTimeZone(zone).toString(u"H:mm"_s);
        const std::optional<QDateTime> again = parseTimeOfDay(written, day, zone);
        FUZZ_CHECK(again && *again == *time, "formats-back");
    }
}

// A marker appended to notes is found again, and taking it off gives back
// notes that had no marker and no line breaks at either end.
void checkRepeatMarker(const QString &notes)
{
    const TaskRepeatRule rule(TaskRepeatRule::Frequency::weekly, u"2025-03-03"_s,
                              QUuid(u"8f0c1a52-3c6e-4c9a-9d3e-1b2a3c4d5e6f"_s));
    const QString occurrence = dayOfKey(notes) ? notes : u"2025-03-10"_s;
    QString marked = rule.appendMarker(notes, occurrence);
    if (fuzz::planted("marker-round-trip"))
        marked += u' ';
    const std::optional<QString> stripped = TaskRepeatRule::stripMarker(marked);
    FUZZ_CHECK(stripped != marked, "marker-round-trip");
    const bool plain = TaskRepeatRule::stripMarker(notes) == notes && !notes.isEmpty() &&
                       !notes.front().isSpace() && !notes.back().isSpace();
    if (plain)
        FUZZ_CHECK(stripped == notes, "marker-round-trip");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::pinLocaleAndZone();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::utf8Text(fuzz::bytes(data, size));
    checkRule(text);
    checkDaysAndInstants(text);
    checkTimeOfDay(text);
    checkRepeatMarker(text);
    return 0;
}
