#pragma once

#include <QString>

#include <optional>

// The time-zone names chosen for the start and the end of a new event, kept as
// JSON text in the pending create until it reaches Google.
//
// JSON: {"start": name, "end": name}; an absent field is left out, never null.
class EventCreationTimeZones
{
public:
    std::optional<QString> start;
    std::optional<QString> end;

    // Compact JSON with sorted keys; {} when both are absent.
    QString jsonString() const;

    // Reads the stored text. A missing key or null gives an absent field and
    // other keys are ignored; anything else that is not a text, or text that is
    // not one JSON object, gives no value.
    static std::optional<EventCreationTimeZones> decode(const std::optional<QString> &text);

    // True when every present field names a known zone; an empty name is not one.
    bool isValid() const;

    friend bool operator==(const EventCreationTimeZones &,
                           const EventCreationTimeZones &) = default;
};
