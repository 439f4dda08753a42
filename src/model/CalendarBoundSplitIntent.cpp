#include "model/CalendarBoundSplitIntent.h"

#include "model/CalendarSeriesSplitWriteError.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject CalendarBoundSplitIntent::toJson() const
{
    return {{u"account"_s, account}, {u"plan"_s, plan.toJson()}};
}

QString CalendarBoundSplitIntent::toJsonText() const
{
    return ::toJsonText(toJson());
}

CalendarBoundSplitIntent
CalendarBoundSplitIntent::fromPendingMutation(const PendingCalendarMutation &row)
{
    using Error = CalendarSeriesSplitWriteError;
    if (!row.seriesOperationJSON())
        throw Error(Error::Case::uncertain);

    const JsonReader intent = JsonReader::parse(row.seriesOperationJSON()->toUtf8());
    CalendarBoundSplitIntent decoded{
        intent.string(u"account"_s),
        CalendarSeriesSplitPlan::fromJson(JsonReader(intent.objectMember(u"plan"_s)))};

    const CalendarSeriesDeletePreview &preview = decoded.plan.sourceTrim.preview;
    if (decoded.account.isEmpty() || preview.calendarID != row.calendarID() ||
        preview.seriesID != row.eventID())
        throw Error(Error::Case::uncertain);
    return decoded;
}
