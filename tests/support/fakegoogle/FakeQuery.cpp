/*
 * Reads query parameters as typed values on top of the request's queryValue. Absent parameters
 * give the caller's default or no value, while a present but malformed one throws a
 * FakeGoogleError. The request is held by reference, so it must outlive the FakeQuery.
 */
#include "fakegoogle/FakeQuery.h"

#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeTime.h"
#include "platform/StrictNumber.h"

using namespace Qt::Literals::StringLiterals;

FakeQuery::FakeQuery(const FakeHttpRequest &request) : m_request(request)
{}

bool FakeQuery::has(const QString &name) const
{
    return m_request.queryValue(name).has_value();
}

std::optional<QString> FakeQuery::string(const QString &name) const
{
    return m_request.queryValue(name);
}

bool FakeQuery::boolean(const QString &name, bool defaultValue) const
{
    const auto value = m_request.queryValue(name);
    if (!value)
        return defaultValue;
    if (*value == "true"_L1)
        return true;
    if (*value == "false"_L1)
        return false;
    throw FakeGoogleError::invalidParameter(name, u"Invalid boolean value: '%1'."_s.arg(*value));
}

int FakeQuery::integer(const QString &name, int defaultValue, int minimum, int maximum) const
{
    const auto value = m_request.queryValue(name);
    if (!value)
        return defaultValue;
    const auto parsed = parseAsciiDigits(*value);
    // Too small is an error but too large is not: with a range of 1 to 100, "0" throws and "250"
    // gives 100. The cap is applied in 64 bits, before the narrowing to int.
    if (!parsed || *parsed < minimum)
        throw FakeGoogleError::invalidParameter(
            name, u"Invalid value '%1'. Values must be within the range: [%2, %3]"_s.arg(*value)
                      .arg(minimum)
                      .arg(maximum));
    return int(qMin<qint64>(*parsed, maximum));
}

std::optional<QDateTime> FakeQuery::time(const QString &name) const
{
    const auto value = m_request.queryValue(name);
    if (!value)
        return std::nullopt;
    const auto parsed = FakeTime::parseRfc3339(*value);
    if (!parsed)
        throw FakeGoogleError::badRequest(u"Bad Request"_s).at(u"parameter"_s, name);
    return parsed;
}
