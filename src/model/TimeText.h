#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Reads a typed time of day such as "9:05" and sets it on the calendar day of
// `day` in `zone`, second 0.
//
// Spaces and tabs around the text are ignored (the ideographic space U+3000
// too); line breaks are not. The text is exactly two non-empty runs of the
// ASCII digits 0 to 9 around one ":", hour 0 to 23 and minute 0 to 59; leading
// zeros are free ("9:5" and "0009:0005" both mean 09:05). No value for anything
// else, and for a time that the zone skips on that day; a repeated time gives
// its first occurrence.
std::optional<QDateTime> parseTimeOfDay(const QString &text, const QDateTime &day,
                                        const QTimeZone &zone);
