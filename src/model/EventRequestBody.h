#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Sets "description" and "location" of a Google Calendar event request body to
// the values that are present; an empty text is present and clears the field
// on Google. Absent values leave the body as it is.
QJsonObject addDescriptionAndLocation(const std::optional<QString> &description,
                                      const std::optional<QString> &location, QJsonObject body);
