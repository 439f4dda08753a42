#include "sync/calendar/GoogleAPIErrorEnvelope.h"

#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

std::optional<GoogleAPIErrorEnvelope> GoogleAPIErrorEnvelope::decode(const QByteArray &body)
{
    try {
        const JsonReader envelope = JsonReader::parse(body);
        const JsonReader error(envelope.objectMember(u"error"_s));
        return GoogleAPIErrorEnvelope{error.string(u"message"_s)};
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}
