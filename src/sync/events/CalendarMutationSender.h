#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class CalendarEventRecord;
class CalendarSyncEngine;
class Clock;
class ModelContext;
class PendingCalendarMutation;
struct RemoteCalendarEvent;

// Carries one queued single-event write to Google and settles the answer in
// the cache: creates, updates, restores and deletes. It never removes the
// row, counts attempts or shows a message; that is the queue's part.
//
// Every create goes under the ID derived from its local ID, so a create whose
// answer was lost finds its event on the next attempt instead of making a
// second one.
class CalendarMutationSender
{
public:
    CalendarMutationSender(CalendarSyncEngine &engine, const Clock &clock);

    // A normal return means Google holds the change, already had it, or there
    // was nothing to send. `isCurrent` turns false once the queue was
    // stopped: a confirmed create is then not adopted, and the cancellation
    // is raised instead. Everything else raised passes through unchanged. A
    // write leaves only once the row's send time is stored; a store that
    // refuses it raises its StoreError and nothing is sent. The context must
    // outlive the call; the changes of the answer are left for the caller's
    // save.
    QCoro::Task<> send(std::shared_ptr<PendingCalendarMutation> row, QString accessToken,
                       ModelContext *context, std::function<bool()> isCurrent);

private:
    // False when the row turned out to need no request.
    QCoro::Task<bool> checkRecurrence(std::shared_ptr<PendingCalendarMutation> row,
                                      QString accessToken, ModelContext *context);
    QCoro::Task<> create(std::shared_ptr<PendingCalendarMutation> row, QString accessToken,
                         ModelContext *context, std::function<bool()> isCurrent);
    QCoro::Task<> patch(std::shared_ptr<PendingCalendarMutation> row, QString accessToken,
                        ModelContext *context);
    void settleSeriesCreate(const PendingCalendarMutation &row, const RemoteCalendarEvent &event,
                            ModelContext &context) const;
    void settleSingleCreate(const PendingCalendarMutation &row, const RemoteCalendarEvent &event,
                            ModelContext &context) const;
    static bool isAnotherRowQueued(const PendingCalendarMutation &row, const QString &eventKey,
                                   ModelContext &context);
    static void takeGooglesValues(CalendarEventRecord &record, const RemoteCalendarEvent &event,
                                  const QString &fallbackTitle);
    std::shared_ptr<CalendarEventRecord> adopt(const PendingCalendarMutation &row,
                                               const RemoteCalendarEvent &event,
                                               ModelContext &context, bool lookupMayFail) const;

    CalendarSyncEngine &m_engine;
    const Clock &m_clock;
};
