#include "sync/calendar/CalendarDeletedSeriesStatus.h"

#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

CalendarDeletedSeriesStatus CalendarDeletedSeriesStatus::decode(const QByteArray &body)
{
    const JsonReader reader = JsonReader::parse(body);
    return {reader.string(u"id"_s), reader.optionalString(u"status"_s)};
}
