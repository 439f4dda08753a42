/*
 * Switches recorded splits between the active and the archived kind by comparing the account in
 * each row's intent with the given one. The kind is worked out afresh for both sorts of row, so
 * returning to an earlier account makes its splits active again, and a repeated run changes
 * nothing.
 */
#include "sync/series/CalendarSplitIntentRebinding.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarSeriesSplitWriteError.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"

#include <optional>

void CalendarSplitIntentRebinding::rebindSplitIntents(const QString &account, ModelContext &context,
                                                      bool save)
{
    const QString signedIn = account.toLower();
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (row->kind() != PendingCalendarKind::seriesSplit &&
            row->kind() != PendingCalendarKind::archivedSeriesSplit)
            continue;
        std::optional<CalendarBoundSplitIntent> intent;
        try {
            intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
        } catch (const CalendarSeriesSplitWriteError &) {
            // A row that does not read back stays as stored: it must not stop
            // the sign-in, since only a connected window offers its discard.
            continue;
        } catch (const JsonDecodeError &) {
            // An undecodable payload names no readable account to compare, so the row keeps its
            // kind and the loop goes on.
            continue;
        }
        row->setKind(intent->account.toLower() == signedIn
                         ? PendingCalendarKind::seriesSplit
                         : PendingCalendarKind::archivedSeriesSplit);
    }
    // Without `save`, the new kinds are left in the context's rows for the caller to save.
    if (save)
        context.save();
}
