#include "fakegoogle/FakeTime.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace FakeTime {

std::optional<QDateTime> parseRfc3339(const QString &text)
{
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(
        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
        match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (match.captured(8).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.captured(9) == "-"_L1 ? -1 : 1);
    }
    const QDateTime local(date, time, Qt::UTC);
    return local.addSecs(-offsetSeconds);
}

QString formatUtcMillis(const QDateTime &instant)
{
    return instant.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

QByteArray formatHttpDate(const QDateTime &instant)
{
    return QLocale::c().toString(instant.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s).toLatin1();
}

QString formatInZone(const QDateTime &instant, const QTimeZone &zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    const int offset = local.offsetFromUtc();
    const QString clock = local.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    if (offset == 0)
        return clock + u'Z';
    const int absolute = qAbs(offset) / 60;
    return clock + (offset < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(absolute / 60, 2, 10, QLatin1Char('0'))
               .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDate(const QString &text)
{
    static const QRegularExpression pattern(uR"(^(\d{4})-(\d{2})-(\d{2})$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDateTime localToUtc(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    // The offsets a day before and a day after bracket any one transition;
    // each gives a candidate instant that is real only if the zone agrees.
    const QDateTime wall(date, time, Qt::UTC);
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    const int after = zone.offsetFromUtc(wall.addDays(1));
    std::optional<QDateTime> earliest;
    for (const int offset : {before, after}) {
        const QDateTime candidate = wall.addSecs(-offset);
        const bool real = zone.offsetFromUtc(candidate) == offset;
        if (real && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    return earliest.value_or(wall.addSecs(-before));
}

} // namespace FakeTime
