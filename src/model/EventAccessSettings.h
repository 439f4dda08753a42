#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The visibility and free/busy setting of an event.
//
// JSON: {"transparency": text, "visibility": text}, each key only when present.
// The values sent to Google are visibility "default", "private", "public" or
// "confidential" and transparency "opaque" or "transparent"; other stored
// values are kept and shown, but never sent.
struct EventAccessSettings
{
    std::optional<QString> visibility;
    std::optional<QString> transparency;

    QJsonObject toJson() const;

    // The stored text (compact JSON, sorted keys); {} when both are absent.
    static std::optional<QString> jsonString(const std::optional<QString> &visibility,
                                             const std::optional<QString> &transparency);
    // The stored text read back; no value when it is absent or does not decode
    // (not one JSON object, or a present member that is not a text).
    static std::optional<EventAccessSettings> decode(const std::optional<QString> &text);

    // What an edit changes, field by field: the edited value where it is
    // present and differs from the stored one, else absent.
    static EventAccessSettings changes(const EventAccessSettings &edited,
                                       const EventAccessSettings &stored);

    // The editor's labels for a stored value.
    static QString visibilityLabel(const std::optional<QString> &visibility);
    static QString transparencyLabel(const std::optional<QString> &transparency);

    static bool isAcceptedVisibility(const QString &visibility);
    static bool isAcceptedTransparency(const QString &transparency);

    // Adds the edit's "visibility" and "transparency" to a request body. Absent
    // text leaves the body as it is. Text that is not JSON raises
    // JsonDecodeError; any other shape than an object with only these two keys,
    // each a text of an accepted value, raises EventAccessError (invalid).
    static QJsonObject patchFields(const std::optional<QString> &accessJSON, QJsonObject body);

    // Whether the cached event already carries every field that the pending
    // edit sets. True when nothing is pending; false when the pending text is
    // unreadable or holds a value that is not accepted, or the cached text is
    // absent or unreadable.
    static bool matchesPendingEdit(const std::optional<QString> &cachedJSON,
                                   const std::optional<QString> &pendingJSON);

    friend bool operator==(const EventAccessSettings &, const EventAccessSettings &) = default;
};
