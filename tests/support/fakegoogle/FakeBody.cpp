/*
 * Turns a request body into a JSON object and reads single members from it, throwing
 * FakeGoogleError for whatever it refuses. parse() checks the names first; text(), boolean() and
 * object() then check the type of each member as it is asked for.
 */
#include "fakegoogle/FakeBody.h"

#include "fakegoogle/FakeGoogleError.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

FakeGoogleError wrongType(const QString &key, const QString &type)
{
    // A number under "title" read as text gives "Invalid value at 'title' (TYPE_STRING)".
    return FakeGoogleError::badRequest(u"Invalid value at '%1' (%2)"_s.arg(key, type));
}

} // namespace

namespace FakeBody {

QJsonObject parse(const FakeHttpRequest &request, const QStringList &known)
{
    // A body of nothing but whitespace counts as empty too.
    if (request.body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FakeGoogleError(400, u"parseError"_s, u"Invalid JSON payload received."_s);
    const QJsonObject object = document.object();
    // Only top-level names are checked; members of nested objects pass through unexamined.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key())) {
            throw FakeGoogleError(
                400, u"invalid"_s,
                u"Invalid JSON payload received. Unknown name \"%1\": Cannot find field."_s.arg(
                    it.key()));
        }
    }
    return object;
}

std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Absent and null look the same to the caller, while an empty string comes back as a value.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw wrongType(key, u"TYPE_STRING"_s);
    return value.toString();
}

std::optional<bool> boolean(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw wrongType(key, u"TYPE_BOOL"_s);
    return value.toBool();
}

std::optional<QJsonObject> object(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        throw wrongType(key, u"TYPE_MESSAGE"_s);
    return value.toObject();
}

} // namespace FakeBody
