#pragma once

#include "model/LocalTimeResolver.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <ctime>

// Days and clock readings for the calendar tests, in the zone a case sets.

inline void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// "yyyy-MM-dd".
inline QDate day(const QString &key)
{
    return QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
}

// "HH:mm" on the day of `key`, in the system zone; the reading must exist.
inline QDateTime at(const QString &key, const QString &clock)
{
    return *LocalTimeResolver::resolve(day(key), QTime::fromString(clock, QStringLiteral("HH:mm")),
                                       QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}
