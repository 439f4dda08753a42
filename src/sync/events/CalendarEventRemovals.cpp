#include "sync/events/CalendarEventRemovals.h"

#include "model/CalendarEventRecord.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/StoreError.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/events/CalendarEditRefusal.h"
#include "sync/events/CalendarQueueSteps.h"
#include "sync/retry/MutationQueueRunner.h"

#include <QTimeZone>

#include <algorithm>

namespace Kind = PendingCalendarKind;

namespace {

bool isDecimal(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The start of the day a "yyyy-MM-dd" key names in the system zone; none
// unless exactly three of its pieces are decimal numbers.
std::optional<QDateTime> dateFromDayKey(const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    QList<int> numbers;
    for (const QString &piece : key->split(u'-', Qt::SkipEmptyParts)) {
        if (isDecimal(piece) && piece.size() < 10)
            numbers.append(piece.toInt());
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate day(numbers[0], numbers[1], numbers[2]);
    if (!day.isValid())
        return std::nullopt;
    return LocalTimeResolver::startOfDay(day, QTimeZone::systemTimeZone());
}

} // namespace

CalendarEventRemovals::CalendarEventRemovals(MutationQueueRunner &runner, Clock &clock)
    : m_runner(runner), m_clock(clock)
{}

bool CalendarEventRemovals::isQueuedDelete(const PendingCalendarMutation &row,
                                           const CalendarEventRecord &record) const
{
    return row.eventRemoteKey() == record.remoteKey() && row.kind() == Kind::remove &&
           row.id() != m_runner.processingMutationID();
}

std::shared_ptr<PendingCalendarMutation>
CalendarEventRemovals::removalRow(const QString &kind, const CalendarEventRecord &record) const
{
    const QDateTime now = m_clock.now();
    QDateTime start =
        record.startAt().value_or(dateFromDayKey(record.startDateKey()).value_or(now));
    QDateTime end =
        record.endAt().value_or(dateFromDayKey(record.endDateKey()).value_or(start.addSecs(3600)));
    std::optional<QDateTime> notBefore;
    if (kind == Kind::remove)
        notBefore = now.addSecs(deleteUndoSeconds);
    auto row = std::make_shared<PendingCalendarMutation>(
        kind, record.calendarID(), record.remoteKey(), record.remoteID(), record.title(), start,
        end, record.isAllDay(), notBefore, now);
    row->setRecurringEventID(record.recurringEventID());
    if (kind == Kind::restoreInstance) {
        row->setNotes(record.notes());
        row->setLocation(record.location());
        row->setRemindersJSON(record.remindersJSON());
        row->setEventColorID(record.eventColorID().value_or(QString()));
    }
    return row;
}

void CalendarEventRemovals::deleteEvent(const std::shared_ptr<CalendarEventRecord> &record,
                                        GoogleSignInService &signIn, ModelContext &context)
{
    if (const auto refusal = CalendarEditRefusal::of(*record, context)) {
        m_runner.setErrorMessage(*refusal);
        return;
    }
    // A delete queued before a restore of the same occurrence does not stand
    // for this one: the restore would undo it on Google.
    std::shared_ptr<PendingCalendarMutation> latest;
    for (const auto &row : CalendarQueueSteps::queueOldestFirst(context).value_or(
             QList<std::shared_ptr<PendingCalendarMutation>>())) {
        if (row->eventRemoteKey() == record->remoteKey())
            latest = row;
    }
    const bool queued = latest && latest->kind() == Kind::remove;
    try {
        context.saveOrUndo([&] {
            record->setDeleted(true);
            record->setLocalDeletedAt(m_clock.now());
            if (!queued)
                context.insert(removalRow(Kind::remove, *record));
        });
    } catch (const StoreError &) {
        // Taken back whole: the event stays as it was, and callers see no deletion.
        m_runner.refuse(deleteSaveFailedPrefix + describeFailure(std::current_exception()));
        return;
    }
    m_runner.start(signIn, context);
}

bool CalendarEventRemovals::restoreInstance(const std::shared_ptr<CalendarEventRecord> &record,
                                            GoogleSignInService &signIn, ModelContext &context)
{
    if (!record->recurringEventID() || !record->isSingleOccurrence() ||
        CalendarRecordOperations::hasPendingMutation(*record, context)) {
        m_runner.setErrorMessage(CalendarEditRefusal::recurrenceRefusal());
        return false;
    }
    const auto rows = fetchOrEmpty<PendingCalendarMutation>(context);
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return row->eventRemoteKey() == record->remoteKey() &&
                   row->kind() == Kind::restoreInstance;
        }))
        return true;
    const auto row = removalRow(Kind::restoreInstance, *record);
    const std::optional<QDateTime> deletedAt = record->localDeletedAt();
    const bool wasDeleted = record->isDeleted();
    const std::optional<QDateTime> changedAt = record->lastLocalChangeAt();
    record->setLocalDeletedAt(std::nullopt);
    record->setDeleted(false);
    record->setLastLocalChangeAt(m_clock.now());
    context.insert(row);
    try {
        context.save();
    } catch (const StoreError &) {
        // Nothing of the restore stays: the occurrence is shown as it was.
        context.remove(row);
        record->setLocalDeletedAt(deletedAt);
        record->setDeleted(wasDeleted);
        record->setLastLocalChangeAt(changedAt);
        m_runner.setErrorMessage(describeFailure(std::current_exception()));
        return false;
    }
    m_runner.start(signIn, context);
    return true;
}

bool CalendarEventRemovals::undoDelete(const std::shared_ptr<CalendarEventRecord> &record,
                                       ModelContext &context)
{
    const auto rows = fetchOrEmpty<PendingCalendarMutation>(context);
    const auto found = std::find_if(rows.crbegin(), rows.crend(),
                                    [&](const auto &row) { return isQueuedDelete(*row, *record); });
    if (found == rows.crend())
        return false;
    try {
        context.saveOrUndo([&] {
            context.remove(*found);
            record->setDeleted(false);
            record->setLocalDeletedAt(std::nullopt);
        });
    } catch (const StoreError &) {
        // The delete stays queued and goes to Google: shown as undone, the
        // event would vanish later, or come back at the next start.
        m_runner.refuse(undoDeleteSaveFailedMessage);
    }
    // The queue's one wake-up stays: it may be another row's back-off, and
    // that row was promised an automatic retry.
    return true;
}

bool CalendarEventRemovals::hasUnsettledDelete(const CalendarEventRecord &record,
                                               ModelContext &context) const
{
    const auto rows = fetchOrEmpty<PendingCalendarMutation>(context);
    // A delete waits its undo time from when it was queued. One that waits
    // longer was sent and cut off in flight (a stop keeps its count at 0), so
    // Google may have it.
    const auto wasCutOff = [](const PendingCalendarMutation &row) {
        return row.notBefore() && *row.notBefore() > row.createdAt().addSecs(deleteUndoSeconds);
    };
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return row->eventRemoteKey() == record.remoteKey() && row->kind() == Kind::remove &&
               (row->id() == m_runner.processingMutationID() || row->attemptCount() > 0 ||
                wasCutOff(*row));
    });
}
