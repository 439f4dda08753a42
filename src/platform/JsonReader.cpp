#include "platform/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

QString JsonDecodeError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::invalidJSON:
        return u"受け取ったデータを読み取れませんでした。"_s;
    case Case::notAnObject:
        return u"受け取ったデータの形式が想定と異なります。"_s;
    case Case::missingMember:
        return u"受け取ったデータに必要な項目がありません。"_s;
    case Case::wrongType:
        return u"受け取ったデータの項目の種類が想定と異なります。"_s;
    case Case::invalidValue:
        return u"受け取ったデータに想定外の値があります。"_s;
    }
    return {};
}

JsonReader::JsonReader(QJsonObject object) : m_object(std::move(object))
{}

JsonReader JsonReader::parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(JsonDecodeError::Case::invalidJSON,
                              u"invalid JSON: "_s + error.errorString());
    if (!document.isObject())
        throw JsonDecodeError(JsonDecodeError::Case::notAnObject, u"JSON text is not an object"_s);
    return JsonReader(document.object());
}

bool JsonReader::has(const QString &key) const
{
    return present(key).has_value();
}

std::optional<QJsonValue> JsonReader::present(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

std::optional<QJsonValue> JsonReader::present(const QString &key, Null null,
                                              const QString &type) const
{
    if (null == Null::refused && m_object.value(key).isNull())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, key + u" is null, not "_s + type);
    return present(key);
}

std::optional<QString> JsonReader::optionalString(const QString &key) const
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    return toString(*value, key);
}

std::optional<bool> JsonReader::optionalBool(const QString &key) const
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, key + u" is not a Boolean"_s);
    return value->toBool();
}

std::optional<qint64> JsonReader::optionalInteger(const QString &key) const
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    return toInteger(*value, key);
}

std::optional<double> JsonReader::optionalNumber(const QString &key) const
{
    const auto value = present(key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, key + u" is not a number"_s);
    return value->toDouble();
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString &key, Null null) const
{
    const auto value = present(key, null, u"an object"_s);
    if (!value)
        return std::nullopt;
    return toObject(*value, key);
}

std::optional<QJsonArray> JsonReader::optionalArray(const QString &key, Null null) const
{
    const auto value = present(key, null, u"an array"_s);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, key + u" is not an array"_s);
    return value->toArray();
}

template<typename T> static T required(const std::optional<T> &value, const QString &key)
{
    if (!value)
        throw JsonDecodeError(JsonDecodeError::Case::missingMember, key + u" is missing"_s);
    return *value;
}

QString JsonReader::string(const QString &key) const
{
    return required(optionalString(key), key);
}

bool JsonReader::boolean(const QString &key) const
{
    return required(optionalBool(key), key);
}

qint64 JsonReader::integer(const QString &key) const
{
    return required(optionalInteger(key), key);
}

QJsonObject JsonReader::objectMember(const QString &key) const
{
    return required(optionalObject(key), key);
}

QJsonArray JsonReader::array(const QString &key) const
{
    return required(optionalArray(key), key);
}

QString JsonReader::toString(const QJsonValue &value, const QString &what)
{
    if (!value.isString())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, what + u" is not a text"_s);
    return value.toString();
}

qint64 JsonReader::toInteger(const QJsonValue &value, const QString &what)
{
    if (!value.isDouble())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, what + u" is not a number"_s);
    // Qt keeps integral JSON numbers as 64-bit integers; anything else arrives as a double.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit ||
        number >= limit)
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, what + u" is not an integer"_s);
    return qint64(number);
}

QJsonObject JsonReader::toObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        throw JsonDecodeError(JsonDecodeError::Case::wrongType, what + u" is not an object"_s);
    return value.toObject();
}

QString toJsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString toJsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
