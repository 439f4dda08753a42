#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Page and sync tokens. Google's tokens are opaque base64 texts; ours are too,
// and they always contain "+", "/" and "=", so a client that does not
// percent-encode a token in the query (where "+" means a space) breaks here as
// it would against Google.
namespace FakeOpaqueToken {

// `kind` keeps a page token of one listing from being accepted by another.
QString encode(const QString &kind, const QJsonObject &content);
// No value for a text that is not a token of that kind.
std::optional<QJsonObject> decode(const QString &kind, const QString &token);

} // namespace FakeOpaqueToken
