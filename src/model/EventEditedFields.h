#pragma once

#include <QString>

#include <optional>

// The content fields of an event that one queued update writes on Google:
// those the user changed, added up over every edit folded into the row. A
// field outside the set is never written, so what another device changed
// there meanwhile survives.
//
// JSON: an array of the names "title", "times" (start, end and the all-day
// flag, which only go together), "notes", "location", "color", "reminders"
// and "access", in that order.
struct EventEditedFields
{
    bool title = false;
    bool times = false;
    bool notes = false;
    bool location = false;
    bool color = false;
    bool reminders = false;
    bool access = false;

    bool isEmpty() const;
    // Every field: what a row carries that was queued before updates
    // recorded their fields. It then writes its title and times and each
    // other field it holds, as it would have been sent when it was queued.
    static EventEditedFields all();

    QString jsonString() const;
    // The stored text read back; no value when it is absent or does not
    // decode (not an array of known names).
    static std::optional<EventEditedFields> decode(const std::optional<QString> &text);

    EventEditedFields &operator|=(const EventEditedFields &other);
    friend bool operator==(const EventEditedFields &, const EventEditedFields &) = default;
};
