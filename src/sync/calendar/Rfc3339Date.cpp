#include "sync/calendar/Rfc3339Date.h"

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
