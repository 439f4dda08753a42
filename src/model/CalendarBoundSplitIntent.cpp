#include "model/CalendarBoundSplitIntent.h"

#include "model/CalendarSeriesSplitWriteError.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

CalendarBoundSplitIntent
CalendarBoundSplitIntent::fromPendingMutation(const PendingCalendarMutation &row)
{
    using Error = CalendarSeriesSplitWriteError;
    if (!row.seriesOperationJSON())
        throw Error(Error::Case::uncertain);

    const JsonReader intent = JsonReader::parse(row.seriesOperationJSON()->toUtf8());
    const JsonReader plan(intent.objectMember(u"plan"_s));
    const JsonReader sourceTrim(plan.objectMember(u"sourceTrim"_s));
    const JsonReader preview(sourceTrim.objectMember(u"preview"_s));
    CalendarBoundSplitIntent decoded{intent.string(u"account"_s),
                                     {plan.string(u"futureID"_s), preview.string(u"calendarID"_s),
                                      preview.string(u"seriesID"_s)}};

    if (decoded.account.isEmpty() || decoded.plan.calendarID != row.calendarID() ||
        decoded.plan.seriesID != row.eventID())
        throw Error(Error::Case::uncertain);
    return decoded;
}
