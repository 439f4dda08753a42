/*
 * Packs a JSON object into a base64 token and unpacks it again. encode stores the kind under
 * "~kind" next to the caller's fields and puts marker in front; decode undoes these steps in
 * reverse and gives no value as soon as one check fails.
 */
#include "fakegoogle/FakeOpaqueToken.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

// Encodes to "++++////" in base64, so every token carries "+" and "/".
const QByteArray marker = QByteArray::fromHex("fbefbeffffff");

} // namespace

QString FakeOpaqueToken::encode(const QString &kind, const QJsonObject &content)
{
    QJsonObject wrapped = content;
    wrapped.insert(u"~kind"_s, kind);
    QByteArray raw = marker + QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    // A length that is not a multiple of three makes base64 end in "=".
    if (raw.size() % 3 == 0)
        raw.append(' ');
    return QString::fromLatin1(raw.toBase64());
}

std::optional<QJsonObject> FakeOpaqueToken::decode(const QString &kind, const QString &token)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(marker))
        return std::nullopt;
    QJsonParseError error;
    // trimmed() removes the space encode may have added. A 39-byte raw text grows to 40 bytes,
    // which leaves 1 over a multiple of three, so the token ends in "==".
    const QJsonDocument document =
        QJsonDocument::fromJson(decoded.decoded.mid(marker.size()).trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject content = document.object();
    if (content.value(u"~kind"_s).toString() != kind)
        return std::nullopt;
    content.remove(u"~kind"_s);
    return content;
}
