#include "sync/events/CalendarMutationSender.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/CalendarSeriesDraft.h"
#include "model/EventCreationTimeZones.h"
#include "model/EventEditedFields.h"
#include "model/EventReminders.h"
#include "model/FetchOrEmpty.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/StoreError.h"
#include "platform/Clock.h"
#include "platform/HttpTransportError.h"
#include "platform/Rfc3339Date.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/retry/QueueSendRecord.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Kind = PendingCalendarKind;

namespace {

CalendarSeriesCreationError invalidCreation()
{
    return CalendarSeriesCreationError(CalendarSeriesCreationError::Case::invalid);
}

std::optional<QDateTime> instantOf(const RemoteEventTime &time)
{
    if (!time.dateTime)
        return std::nullopt;
    return parseRFC3339Date(*time.dateTime);
}

// The context, or the cancellation when it went away during a request.
ModelContext &alive(const QPointer<ModelContext> &context)
{
    if (!context)
        throw HttpTransportError(HttpTransportError::Case::cancelled);
    return *context;
}

// An update writes the fields the user changed. A restore brings the whole
// occurrence back, and an update queued before updates named their fields
// goes as it was queued: everything it carries.
EventEditedFields fieldsToWrite(const PendingCalendarMutation &row)
{
    if (row.kind() != Kind::update)
        return EventEditedFields::all();
    return EventEditedFields::decode(row.editedFieldsJSON()).value_or(EventEditedFields::all());
}

} // namespace

CalendarMutationSender::CalendarMutationSender(CalendarSyncEngine &engine, const Clock &clock)
    : m_engine(engine), m_clock(clock)
{}

QCoro::Task<> CalendarMutationSender::send(std::shared_ptr<PendingCalendarMutation> row,
                                           QString accessToken, ModelContext *context,
                                           std::function<bool()> isCurrent)
{
    const QString kind = row->kind();
    if ((kind == Kind::update || kind == Kind::remove) && !row->recurringEventID()) {
        const bool needsRequest = co_await checkRecurrence(row, accessToken, context);
        if (!needsRequest)
            co_return;
    }
    if (kind == Kind::create) {
        co_await create(row, accessToken, context, isCurrent);
    } else if (kind == Kind::update || kind == Kind::restoreInstance) {
        QueueSendRecord::noteLeaving(*row, m_clock.now(), *context);
        co_await patch(row, accessToken, context);
    } else if (kind == Kind::remove) {
        QueueSendRecord::noteLeaving(*row, m_clock.now(), *context);
        co_await m_engine.deleteEvent(row->calendarID(), row->eventID(), accessToken,
                                      row->recurringEventID());
    }
}

QCoro::Task<bool>
CalendarMutationSender::checkRecurrence(std::shared_ptr<PendingCalendarMutation> row,
                                        QString accessToken, ModelContext *modelContext)
{
    const QPointer<ModelContext> context(modelContext);
    const std::shared_ptr<CalendarEventRecord> record =
        context->fetchByKey<CalendarEventRecord>(row->eventRemoteKey());
    if (!record || record->recurrenceSynced())
        co_return true;
    try {
        const RemoteCalendarEvent event =
            co_await m_engine.fetchEvent(row->calendarID(), row->eventID(), accessToken);
        // A series master is never written as if it were one event.
        if (event.hasRecurrenceLines())
            throw CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope);
        row->setRecurringEventID(event.recurringEventId);
        CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
        alive(context).save();
    } catch (const CalendarSyncError &error) {
        const bool gone = error.isApi(404) || error.isApi(410);
        if (gone && row->kind() == Kind::remove)
            co_return false;
        throw;
    }
    co_return true;
}

QCoro::Task<> CalendarMutationSender::create(std::shared_ptr<PendingCalendarMutation> row,
                                             QString accessToken, ModelContext *modelContext,
                                             std::function<bool()> isCurrent)
{
    const QPointer<ModelContext> context(modelContext);
    std::optional<CalendarSeriesDraft> draft;
    std::optional<EventCreationTimeZones> zones;
    std::optional<QString> zoneID;
    if (row->seriesCreationJSON()) {
        draft = CalendarSeriesDraft::decode(row->seriesCreationJSON());
        if (!draft || !draft->validate())
            throw invalidCreation();
    } else {
        zoneID = row->creationTimeZoneID();
        if (row->creationTimeZonesJSON()) {
            zones = EventCreationTimeZones::decode(row->creationTimeZonesJSON());
            if (!zones || !zones->isValid())
                throw invalidCreation();
        }
    }
    QueueSendRecord::noteLeaving(*row, m_clock.now(), *context);

    const RemoteCalendarEvent event = co_await m_engine.createLocalEvent(
        row->calendarID(), row->eventID(), draft, row->title(), row->start(), row->end(),
        row->isAllDay(), accessToken, row->notes(), row->location(), row->eventColorID(),
        row->remindersJSON(), row->accessSettingsJSON(), zoneID, zones);
    // A stopped queue leaves the cache as it was; the next attempt finds the event.
    if (!isCurrent())
        throw HttpTransportError(HttpTransportError::Case::cancelled);
    if (draft)
        settleSeriesCreate(*row, event, alive(context));
    else
        settleSingleCreate(*row, event, alive(context));
}

std::shared_ptr<CalendarEventRecord>
CalendarMutationSender::adopt(const PendingCalendarMutation &row, const RemoteCalendarEvent &event,
                              ModelContext &context, bool lookupMayFail) const
{
    const QString key = CalendarEventRecord::remoteKeyFor(row.calendarID(), event.id);
    std::shared_ptr<CalendarEventRecord> known;
    try {
        known = context.fetchByKey<CalendarEventRecord>(key);
    } catch (const StoreError &) {
        if (!lookupMayFail)
            throw;
    }
    CalendarRecordOperations::adoptRemoteIdentity(row, event.id, event.updated, known, context,
                                                  m_clock.now());
    return context.fetchByKey<CalendarEventRecord>(key);
}

void CalendarMutationSender::settleSeriesCreate(const PendingCalendarMutation &row,
                                                const RemoteCalendarEvent &event,
                                                ModelContext &context) const
{
    if (const auto record = adopt(row, event, context, false)) {
        if (event.isCancelled()) {
            record->setDeleted(true);
            record->setLocalDeletedAt(m_clock.now());
        } else {
            takeGooglesValues(*record, event, row.title());
            CalendarRecordOperations::applyAccessSettings(*record, event);
            CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
            CalendarRecordOperations::applyCollaboration(*record, event);
        }
    }
    // The calendar is read in full next time, occurrences included.
    if (const auto calendar = context.fetchByKey<CalendarRecord>(row.calendarID()))
        calendar->setLastFullSyncAt(std::nullopt);
}

void CalendarMutationSender::settleSingleCreate(const PendingCalendarMutation &row,
                                                const RemoteCalendarEvent &event,
                                                ModelContext &context) const
{
    const auto record = adopt(row, event, context, true);
    if (!record)
        return;
    CalendarRecordOperations::applyAccessSettings(*record, event);
    CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
    // Found cancelled under its ID: the user's event is gone on Google.
    if (event.isCancelled()) {
        record->setDeleted(true);
        record->setLocalDeletedAt(m_clock.now());
        return;
    }
    // A create whose answer was lost finds the event as Google has it now,
    // perhaps edited on another device meanwhile; a pull begun before this
    // moment keeps the record as it is here. An edit queued behind the
    // create keeps the user's values until it is sent.
    if (!isAnotherRowQueued(row, record->remoteKey(), context))
        takeGooglesValues(*record, event, row.title());
}

bool CalendarMutationSender::isAnotherRowQueued(const PendingCalendarMutation &row,
                                                const QString &eventKey, ModelContext &context)
{
    const auto rows = fetchOrEmpty<PendingCalendarMutation>(context);
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &other) {
        return other->id() != row.id() && other->eventRemoteKey() == eventKey;
    });
}

void CalendarMutationSender::takeGooglesValues(CalendarEventRecord &record,
                                               const RemoteCalendarEvent &event,
                                               const QString &fallbackTitle)
{
    record.setTitle(event.summary.value_or(fallbackTitle));
    record.setNotes(event.description);
    record.setLocation(event.location);
    record.setStartAt(instantOf(event.start));
    record.setEndAt(instantOf(event.end));
    record.setStartDateKey(event.start.date);
    record.setEndDateKey(event.end.date);
    record.setAllDay(event.start.date.has_value());
    record.setEventColorID(event.colorId);
    record.setRemindersJSON(
        event.reminders
            ? EventReminders::jsonString(event.reminders->useDefault, event.reminders->overrides)
            : std::nullopt);
    record.setOptionsSynced(true);
    record.setDetailsSynced(true);
}

QCoro::Task<> CalendarMutationSender::patch(std::shared_ptr<PendingCalendarMutation> row,
                                            QString accessToken, ModelContext *modelContext)
{
    const QPointer<ModelContext> context(modelContext);
    const QString key = row->eventRemoteKey();
    const std::optional<RemoteCalendarEvent> answer = co_await m_engine.patchEvent(
        row->calendarID(), row->eventID(), row->title(), row->start(), row->end(), row->isAllDay(),
        row->notes(), row->location(), row->eventColorID(), row->remindersJSON(),
        row->recurringEventID(), row->kind() == Kind::restoreInstance, row->accessSettingsJSON(),
        fieldsToWrite(*row), accessToken);
    if (!context)
        co_return;
    // Left out when the cache cannot be read; Google has the change.
    if (const auto record = recordWithKey<CalendarEventRecord>(*context, key)) {
        record->setLastLocalChangeAt(m_clock.now());
        // Another device deleted the event before the edit reached it: the
        // answer says so, where the window would show it until the next sync.
        if (answer && answer->isCancelled()) {
            CalendarRecordOperations::markCancelledOnGoogle(*record);
        } else if (answer && !isAnotherRowQueued(*row, key, *context)) {
            // The answer is the whole event as Google holds it, another
            // device's edit since the last pull included; a pull begun before
            // this moment keeps the record as it is here. An edit queued
            // behind this one keeps the user's values until it is sent.
            takeGooglesValues(*record, *answer, record->title());
            CalendarRecordOperations::applyAccessSettings(*record, *answer);
            CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, *answer);
        }
    }
}
