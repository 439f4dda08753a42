#pragma once

#include <QString>
#include <QTimeZone>

#include <optional>

class Settings;

// Time-zone names as Google Calendar accepts them: the names of the system's
// time-zone database (Asia/Tokyo, America/New_York, UTC, GMT). Empty texts,
// POSIX rule strings ("JST-9") and Qt's own offset names ("UTC+09:00") are
// not names of a zone.
bool isKnownTimeZoneID(const QString &identifier);

// The zone named `identifier`, or `fallback` when the identifier is absent,
// empty or names no known zone.
QTimeZone resolvedTimeZone(const std::optional<QString> &identifier, const QTimeZone &fallback);

// The zone in which new events are created: the zone named by the setting
// "Nimbrel.defaultEventTimeZoneID", else the system's current zone. The system
// zone is read afresh on every call, so that a later change of the system
// setting is followed; callers ask again instead of keeping the result.
QTimeZone defaultEventTimeZone(const Settings &settings);
