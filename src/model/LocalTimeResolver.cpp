#include "model/LocalTimeResolver.h"

#include <limits>
#include <set>

namespace {

constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;

QDateTime utcInstant(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

qint64 offsetMsecsAt(const QTimeZone &zone, qint64 msecs)
{
    return qint64(zone.offsetFromUtc(utcInstant(msecs))) * 1000;
}

// The zone's offset over the span between two of its transitions, kept for
// the next question: a calendar layout asks for the day of thousands of
// instants, nearly all in one span, and converting each to the zone searches
// its transitions again.
struct OffsetSpan
{
    QTimeZone zone;
    qint64 from = 0;  // the span's first instant
    qint64 until = 0; // the first instant after it
    qint64 offset = 0;
};

qint64 cachedOffsetMsecsAt(const QTimeZone &zone, qint64 msecs)
{
    thread_local std::optional<OffsetSpan> span;
    if (span && span->from <= msecs && msecs < span->until && span->zone == zone)
        return span->offset;
    const qint64 offset = offsetMsecsAt(zone, msecs);
    // Without its transitions, a zone's offset holds only for the instant asked.
    if (!zone.hasTransitions())
        return offset;
    OffsetSpan found{zone, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                     offset};
    if (const QDateTime last = zone.previousTransition(utcInstant(msecs + 1)).atUtc; last.isValid())
        found.from = last.toMSecsSinceEpoch();
    if (const QDateTime next = zone.nextTransition(utcInstant(msecs)).atUtc; next.isValid())
        found.until = next.toMSecsSinceEpoch();
    span = std::move(found);
    return offset;
}

qint64 floorDivide(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

} // namespace

std::optional<QDateTime> LocalTimeResolver::resolve(QDate date, QTime time, const QTimeZone &zone,
                                                    Policy policy)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return std::nullopt;

    // The wall-clock reading as if it were UTC; an instant t shows this reading
    // in the zone exactly when t + offset(t) == wall.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();

    // Every offset the zone uses near that reading. Real zones never move by
    // more than a day, so two days either side cover every candidate.
    const qint64 windowStart = wall - 2 * msPerDay;
    const qint64 windowEnd = wall + 2 * msPerDay;
    std::set<qint64> offsets{offsetMsecsAt(zone, windowStart)};
    const QTimeZone::OffsetDataList transitions =
        zone.hasTransitions() ? zone.transitions(utcInstant(windowStart), utcInstant(windowEnd))
                              : QTimeZone::OffsetDataList();
    for (const QTimeZone::OffsetData &transition : transitions)
        offsets.insert(qint64(transition.offsetFromUtc) * 1000);

    std::optional<qint64> earliest;
    for (const qint64 offset : offsets) {
        const qint64 candidate = wall - offset;
        if (offsetMsecsAt(zone, candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return QDateTime::fromMSecsSinceEpoch(*earliest, zone);

    if (policy == Policy::reject)
        return std::nullopt;

    // Skipped: the gap opened by a transition at T covers the readings from
    // T + old offset up to, not including, T + new offset. Its end is T itself.
    for (const QTimeZone::OffsetData &transition : transitions) {
        const qint64 at = transition.atUtc.toMSecsSinceEpoch();
        const qint64 before = offsetMsecsAt(zone, at - 1);
        const qint64 after = qint64(transition.offsetFromUtc) * 1000;
        if (at + before <= wall && wall < at + after)
            return QDateTime::fromMSecsSinceEpoch(at, zone);
    }
    return std::nullopt;
}

QDateTime LocalTimeResolver::startOfDay(QDate date, const QTimeZone &zone)
{
    return resolve(date, QTime(0, 0), zone, Policy::nextExisting).value_or(QDateTime());
}

QDate LocalTimeResolver::dateIn(const QDateTime &instant, const QTimeZone &zone)
{
    if (!instant.isValid() || !zone.isValid())
        return {};
    const qint64 msecs = instant.toMSecsSinceEpoch();
    constexpr qint64 unixEpochJulianDay = 2440588;
    return QDate::fromJulianDay(unixEpochJulianDay +
                                floorDivide(msecs + cachedOffsetMsecsAt(zone, msecs), msPerDay));
}
