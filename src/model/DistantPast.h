#pragma once

#include <QDateTime>

// The instant that marks a deletion whose moment this application did not see:
// 0001-01-01T00:00:00Z, before any real date.
inline QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}
