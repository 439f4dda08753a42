#pragma once

#include <QString>

// Identifiers of items created here that Google has not confirmed yet.
namespace LocalIdentifier {
inline const QString prefix = QStringLiteral("local-");

// "local-" followed by a new UUID in its 36-character upper-case text form.
QString make();
bool isLocal(const QString &identifier);
} // namespace LocalIdentifier
