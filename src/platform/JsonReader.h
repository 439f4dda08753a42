#pragma once

#include "platform/CaseError.h"
#include "platform/FailureDescription.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>

enum class JsonDecodeErrorCase {
    // The text is not JSON at all.
    invalidJSON,
    // The text is JSON, but not one object.
    notAnObject,
    // A required member is absent or null.
    missingMember,
    // A member or an element has another type than the one expected.
    wrongType,
    // The shape is right, but a value is not one the reader knows.
    invalidValue,
};

// Raised when a JSON text does not have the shape its reader expects. Its
// detail names what was wrong (a member's name, the parser's complaint),
// never a value. The description shown to the user is the case's Japanese
// sentence with that detail on a line of its own.
class JsonDecodeError : public CaseError<JsonDecodeError, JsonDecodeErrorCase>
{
public:
    JsonDecodeError(Case errorCase, const QString &detail)
        : CaseError(errorCase, withDetail(sentence(errorCase), detail)), m_detail(detail)
    {}
    // A value the reader does not know, described by `detail`.
    explicit JsonDecodeError(const QString &detail) : JsonDecodeError(Case::invalidValue, detail) {}

    // The technical detail alone, for logs and tests.
    const QString &message() const { return m_detail; }

    static QString sentence(Case errorCase);

private:
    QString m_detail;
};

// Strict typed reading of a JSON object.
// - A member that is absent or null reads as "no value".
// - A present member of the wrong type is an error, never a silent default.
// - Integers must be integral numbers that fit in 64 bits.
class JsonReader
{
public:
    // What a null array or object member means. Google leaves out a member it
    // has nothing for and never sends null where an array or an object
    // belongs, so its readers refuse such a null (wrongType): read as "no
    // items", it would make one broken answer look like an empty listing.
    enum class Null { absent, refused };

    explicit JsonReader(QJsonObject object);

    // Parses `text`, which must hold one JSON object.
    static JsonReader parse(const QByteArray &text);

    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const;

    std::optional<QString> optionalString(const QString &key) const;
    std::optional<bool> optionalBool(const QString &key) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;
    std::optional<QJsonObject> optionalObject(const QString &key, Null null = Null::absent) const;
    std::optional<QJsonArray> optionalArray(const QString &key, Null null = Null::absent) const;

    // The required forms raise JsonDecodeError when the member has no value.
    QString string(const QString &key) const;
    bool boolean(const QString &key) const;
    qint64 integer(const QString &key) const;
    QJsonObject objectMember(const QString &key) const;
    QJsonArray array(const QString &key) const;

    // Element readers for arrays; `what` names the element in the error.
    static QString toString(const QJsonValue &value, const QString &what);
    static qint64 toInteger(const QJsonValue &value, const QString &what);
    static QJsonObject toObject(const QJsonValue &value, const QString &what);

private:
    std::optional<QJsonValue> present(const QString &key) const;
    std::optional<QJsonValue> present(const QString &key, Null null, const QString &type) const;

    QJsonObject m_object;
};

// Reads JSON text kept in the store as one object: `read` takes the object's
// reader and may raise JsonDecodeError. Stored text never raises; absent text,
// text that is not one object and text that `read` refuses give no value.
template<typename Read>
auto decodeStoredObject(const std::optional<QString> &text, Read read)
    -> std::optional<decltype(read(std::declval<const JsonReader &>()))>
{
    if (!text)
        return std::nullopt;
    try {
        return read(JsonReader::parse(text->toUtf8()));
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

// Compact JSON text with sorted keys, so that stored texts are deterministic.
QString toJsonText(const QJsonObject &object);
QString toJsonText(const QJsonArray &array);
