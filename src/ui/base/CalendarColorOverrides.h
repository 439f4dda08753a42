#pragma once

#include <QHash>
#include <QString>

#include <optional>

class CalendarEventRecord;
class Settings;

// The user's colours per calendar ID, kept as one JSON object of texts. The
// key observanceColorKey colours the observances of the holiday calendar.
class CalendarColorOverrides
{
public:
    using Map = QHash<QString, QString>;

    static inline const QString observanceColorKey =
        QStringLiteral("Dorvik.japaneseObservanceColor");
    static inline const QString defaultObservanceColor = QStringLiteral("#7B8492");

    // Empty for text that is not a JSON object whose values are all texts.
    static Map decode(const QString &text);
    // The overrides the settings hold; empty when they hold none.
    static Map fromSettings(const Settings &settings);
    // Sorted keys; "{}" should encoding fail.
    static QString encode(const Map &overrides);
    // The colour text to draw `event` in, or none when it has no colour of its own.
    static std::optional<QString> displayColorHex(const CalendarEventRecord &event,
                                                  const Map &overrides);
};
