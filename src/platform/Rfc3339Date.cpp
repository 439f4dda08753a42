#include "platform/Rfc3339Date.h"

#include "platform/JsonReader.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

std::optional<QDateTime> parseRFC3339Date(const QString &text)
{
    // Qt's ISO reader also takes a time without a zone and a bare date, so
    // the shape is checked first.
    static const QRegularExpression shape(
        uR"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"_s);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

std::optional<qint64> parseRFC3339Microseconds(const QString &text)
{
    static const QRegularExpression parts(
        uR"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"_s);
    const QRegularExpressionMatch match = parts.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime whole =
        QDateTime::fromString(match.captured(1) + match.captured(3), Qt::ISODate);
    if (!whole.isValid())
        return std::nullopt;
    qint64 micros = 0;
    const QString fraction = match.captured(2).left(6).leftJustified(6, u'0');
    for (const QChar digit : fraction)
        micros = micros * 10 + (digit.unicode() - u'0');
    return whole.toMSecsSinceEpoch() * 1000 + micros;
}

std::optional<QString> readRFC3339Text(const JsonReader &reader, const QString &key)
{
    std::optional<QString> text = reader.optionalString(key);
    if (text && !parseRFC3339Date(*text))
        throw JsonDecodeError(key + u" is not an RFC 3339 time"_s);
    return text;
}

bool isLaterRFC3339(const std::optional<QString> &candidate,
                    const std::optional<QString> &reference)
{
    const auto microseconds = [](const std::optional<QString> &text) {
        return text ? parseRFC3339Microseconds(*text) : std::nullopt;
    };
    const std::optional<qint64> later = microseconds(candidate);
    const std::optional<qint64> earlier = microseconds(reference);
    return later && (!earlier || *later > *earlier);
}
