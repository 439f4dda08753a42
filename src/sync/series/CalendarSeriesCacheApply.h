#pragma once

#include <QDateTime>

#include <memory>

class ModelContext;
class PendingCalendarMutation;
struct CalendarSeriesMetadataPlan;
struct CalendarSeriesTrimPlan;

// Brings the cache in line with a series operation that Google has shown to be
// done, and removes its recorded row.
//
// Each apply reads and encodes everything first, then writes the cache
// changes, the row's final state and the row's removal, and stores them in one
// save: the store holds either the whole result or nothing of it. When that
// save fails, exactly the apply's changes are taken back, so that the row
// keeps its earlier state and no half-applied change waits for a later save,
// while changes that waited from an earlier failed save are kept; the error
// (StoreError, or the decoding error of a payload) is raised.
//
// The calendar's `lastFullSyncAt` (and `syncToken`, except after a delete) is
// cleared so that the next pass reloads it in full. No apply suspends.
class CalendarSeriesCacheApply
{
public:
    // Rewrites the master's recurrence and marks every occurrence scheduled at
    // or after the cut-off deleted.
    static void applyConfirmedTrim(const std::shared_ptr<PendingCalendarMutation> &row,
                                   const CalendarSeriesTrimPlan &plan, ModelContext &context,
                                   const QDateTime &now);
    // Marks the master and every occurrence and exception deleted.
    static void applyConfirmedSeriesDelete(const std::shared_ptr<PendingCalendarMutation> &row,
                                           ModelContext &context, const QDateTime &now);
    // Gives the master (in sample mode also every occurrence) the new texts.
    static void applyConfirmedEdit(const std::shared_ptr<PendingCalendarMutation> &row,
                                   const CalendarSeriesMetadataPlan &plan, ModelContext &context,
                                   bool sampleMode);
    // Trims the source series as its plan says; in sample mode also adds the
    // future series, once.
    static void applyCompletedSplit(const std::shared_ptr<PendingCalendarMutation> &row,
                                    ModelContext &context, const QDateTime &now, bool sampleMode);
};
