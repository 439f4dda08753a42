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
// save: the store holds either the whole result or nothing of it. Changes
// that waited in the context from an earlier failed save are stored first,
// so that they are never lost to the rollback below. When the apply's save
// fails the context is rolled back, so that the row keeps its earlier state
// and no half-applied change waits for a later save, and the error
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

    // Saves changes left pending by an earlier failed save, so that a
    // rollback can only undo what the caller writes after it; raises when
    // that save fails, having changed nothing.
    static void storeEarlierChanges(ModelContext &context);
    // Stores what the caller wrote together with `row`'s removal in one
    // save; rolls the context back and raises when it fails.
    static void removeAndSave(const std::shared_ptr<PendingCalendarMutation> &row,
                              ModelContext &context);
};
