#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// A UUID in its standard 36-character form, 8-4-4-4-12 hexadecimal digits, in
// upper case (QUuid writes lower case and braces).
QString uuidText(const QUuid &uuid);

// Reads exactly the standard 36-character form, digits in either letter case.
// No braces, no spaces, no other length (QUuid::fromString accepts braces).
std::optional<QUuid> parseUuidText(QStringView text);
