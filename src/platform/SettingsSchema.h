#pragma once

#include <QString>

#include <optional>

// What each key of the settings file holds, as the app writes it. A key not
// listed is none of the app's, and a value that does not read as its key's
// kind was not written by it: both count as damage to the file.
namespace SettingsSchema {

enum class Kind {
    text,
    boolean,
    integer,
    jsonObject, // a text holding a JSON object
    jsonArray,  // a text holding a JSON array
    textList,
    map,
};

// None for a key that is not one of the app's.
std::optional<Kind> kindOf(const QString &key);

} // namespace SettingsSchema
