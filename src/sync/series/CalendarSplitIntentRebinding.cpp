#include "sync/series/CalendarSplitIntentRebinding.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"

void CalendarSplitIntentRebinding::rebindSplitIntents(const QString &account, ModelContext &context,
                                                      bool save)
{
    const QString signedIn = account.toLower();
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->kind() != PendingCalendarKind::seriesSplit &&
            row->kind() != PendingCalendarKind::archivedSeriesSplit)
            continue;
        const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
        row->setKind(intent.account.toLower() == signedIn
                         ? PendingCalendarKind::seriesSplit
                         : PendingCalendarKind::archivedSeriesSplit);
    }
    if (save)
        context.save();
}
