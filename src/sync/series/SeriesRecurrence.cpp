#include "sync/series/SeriesRecurrence.h"

#include "platform/Rfc3339Date.h"
#include "sync/series/SeriesChecks.h"

#include <QDate>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString rulePrefix = u"RRULE:"_s;

// The scalar value starting at `at`, which moves past it; a lone surrogate
// reads as the replacement character.
char32_t scalarAt(QStringView text, qsizetype &at)
{
    const QChar unit = text[at++];
    if (unit.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[at++]);
    return unit.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(unit.unicode());
}

// Whether `a` comes before `b` by Unicode scalar values, compared in place
// rather than converting both texts at every comparison. Where the first
// differing code units are no surrogates, their order is the scalars' order;
// only the rest needs the walk by scalars.
bool isBeforeInScalarOrder(QStringView a, QStringView b)
{
    const auto [differsA, differsB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (differsA != a.end() && differsB != b.end() && !differsA->isSurrogate() &&
        !differsB->isSurrogate())
        return *differsA < *differsB;
    qsizetype atA = 0;
    qsizetype atB = 0;
    while (atA < a.size() && atB < b.size()) {
        const char32_t scalarA = scalarAt(a, atA);
        const char32_t scalarB = scalarAt(b, atB);
        if (scalarA != scalarB)
            return scalarA < scalarB;
    }
    return atA == a.size() && atB < b.size();
}

// A list item with its leading scalar values packed in order into two keys,
// each one more than its value so that the end of the text sorts first. Most
// items of a long list differ there, so most comparisons stay in the sorted
// array instead of reaching into the text at random.
struct ListItem
{
    quint64 head = 0;
    quint64 next = 0;
    QStringView text;
};

constexpr int asciiWidth = 8;
constexpr int scalarWidth = 21;

// Bits per packed scalar: an ASCII list packs eight to a key, any other
// three. One width serves the whole list, so that keys compare alike.
int packingWidth(QStringView list)
{
    const bool ascii =
        std::all_of(list.begin(), list.end(), [](QChar unit) { return unit.unicode() < 0x80; });
    return ascii ? asciiWidth : scalarWidth;
}

// The next scalar values of `text` from `at` that fit a key, packed `width`
// bits apiece; `at` moves past them.
quint64 packedScalars(QStringView text, qsizetype &at, int width)
{
    quint64 packed = 0;
    for (int scalar = 0; scalar < 64 / width; ++scalar)
        packed = packed << width | (at < text.size() ? quint64(scalarAt(text, at)) + 1 : 0);
    return packed;
}

ListItem listItem(QStringView text, int width)
{
    qsizetype at = 0;
    const quint64 head = packedScalars(text, at, width);
    return ListItem{head, packedScalars(text, at, width), text};
}

bool isBeforeInListOrder(const ListItem &a, const ListItem &b)
{
    if (a.head != b.head)
        return a.head < b.head;
    if (a.next != b.next)
        return a.next < b.next;
    return isBeforeInScalarOrder(a.text, b.text);
}

// Writes `item`'s text at `out` and returns the end of what it wrote. A
// short ASCII item is whole in its keys and is written from there: its text,
// visited in sorted order, lies at random in the rule, and a long rule would
// leave the cache on each visit.
QChar *writeItem(QChar *out, const ListItem &item, int width)
{
    constexpr qsizetype packedUnits = 2 * 64 / asciiWidth;
    if (width != asciiWidth || item.text.size() > packedUnits)
        return std::copy(item.text.begin(), item.text.end(), out);
    for (const quint64 key : {item.head, item.next}) {
        for (int shift = 64 - asciiWidth; shift >= 0; shift -= asciiWidth) {
            if (const auto packed = uchar(key >> shift))
                *out++ = QLatin1Char(char(packed - 1));
        }
    }
    return out;
}

// "key=value" for a "BY…" key, with the value's comma-separated items sorted
// and empty items dropped. The items stay views into the value, and the part
// is written once: a rule from Google may carry a hundred thousand of them.
QString sortedListPart(const QString &key, QStringView value)
{
    // One list of the right size: each step of growing it would be a fresh
    // copy of the list, and a long rule makes it megabytes.
    QList<ListItem> items;
    items.reserve(value.count(u',') + 1);
    const int width = packingWidth(value);
    for (qsizetype start = 0; start <= value.size();) {
        qsizetype end = value.indexOf(u',', start);
        if (end < 0)
            end = value.size();
        if (end > start)
            items.append(listItem(value.mid(start, end - start), width));
        start = end + 1;
    }
    std::sort(items.begin(), items.end(), isBeforeInListOrder);
    // Only empty items are dropped, so the part never outgrows the value.
    QString part = key + u'=';
    const qsizetype start = part.size();
    part.resize(start + value.size());
    QChar *const begin = part.data() + start;
    QChar *out = begin;
    for (const ListItem &item : items) {
        if (out != begin)
            *out++ = u',';
        out = writeItem(out, item, width);
    }
    part.truncate(start + (out - begin));
    return part;
}

} // namespace

QStringList SeriesRecurrence::splitKeepingEmpty(const QString &text, QChar separator)
{
    return text.split(separator, Qt::KeepEmptyParts);
}

void SeriesRecurrence::sortByScalarValues(QStringList &texts)
{
    std::sort(texts.begin(), texts.end(),
              [](const QString &a, const QString &b) { return isBeforeInScalarOrder(a, b); });
}

std::optional<QStringList> SeriesRecurrence::normalizedRecurrence(const QStringList &lines)
{
    if (lines.size() != 1 || !lines.first().startsWith(rulePrefix))
        return std::nullopt;
    // Segments, keys and values stay views into the rule, so that a long value
    // is copied once, as its part; empty segments are kept to be refused.
    const QStringView rule = QStringView(lines.first()).mid(rulePrefix.size());
    QStringList parts;
    QSet<QString> keys;
    for (const QStringView segment : rule.split(u';', Qt::KeepEmptyParts)) {
        const QList<QStringView> keyValue = segment.split(u'=', Qt::KeepEmptyParts);
        if (keyValue.size() != 2 || keyValue[1].isEmpty())
            return std::nullopt;
        const QString key = keyValue[0].toString();
        if (keys.contains(key))
            return std::nullopt;
        keys.insert(key);
        if (SeriesChecks::hasPrefixInSubstring(u"BY"_s, key))
            parts.append(sortedListPart(key, keyValue[1]));
        else
            parts.append(key + u'=' + keyValue[1]);
    }
    sortByScalarValues(parts);
    return parts;
}

std::optional<qint64> SeriesRecurrence::parseAllDayDateKey(const QString &text)
{
    if (text.size() != 10)
        return std::nullopt;
    const QString format = u"yyyy-MM-dd"_s;
    const QDate day = QDate::fromString(text, format);
    // Formatting back refuses whatever the reader took leniently.
    if (!day.isValid() || day.toString(format) != text)
        return std::nullopt;
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

std::optional<qint64> SeriesRecurrence::parseSeriesDateTime(const QString &text)
{
    const std::optional<QDateTime> instant = parseRFC3339Date(text);
    if (!instant)
        return std::nullopt;
    return instant->toMSecsSinceEpoch();
}
