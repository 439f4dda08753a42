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

// The value of a "BY…" key with its comma-separated items sorted; empty items dropped.
QString sortedListValue(const QString &value)
{
    QStringList items = value.split(u',', Qt::SkipEmptyParts);
    SeriesRecurrence::sortByScalarValues(items);
    return items.join(u',');
}

} // namespace

QStringList SeriesRecurrence::splitKeepingEmpty(const QString &text, QChar separator)
{
    return text.split(separator, Qt::KeepEmptyParts);
}

void SeriesRecurrence::sortByScalarValues(QStringList &texts)
{
    std::sort(texts.begin(), texts.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
}

std::optional<QStringList> SeriesRecurrence::normalizedRecurrence(const QStringList &lines)
{
    if (lines.size() != 1 || !lines.first().startsWith(rulePrefix))
        return std::nullopt;
    QStringList parts;
    QSet<QString> keys;
    for (const QString &segment : splitKeepingEmpty(lines.first().mid(rulePrefix.size()), u';')) {
        const QStringList keyValue = splitKeepingEmpty(segment, u'=');
        if (keyValue.size() != 2 || keyValue[1].isEmpty() || keys.contains(keyValue[0]))
            return std::nullopt;
        keys.insert(keyValue[0]);
        const bool isList = SeriesChecks::hasPrefixInSubstring(u"BY"_s, keyValue[0]);
        parts.append(keyValue[0] + u'=' + (isList ? sortedListValue(keyValue[1]) : keyValue[1]));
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
