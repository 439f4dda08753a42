/*
 * Merges one fetched calendar snapshot into the cached event records. A run first reads the
 * pending rows, cached events and calendars, then collects the keys that pending rows protect,
 * which may end the run before any write. Otherwise unwanted records go first, the survivors are
 * indexed by remote key, and each fetched event is marked, inserted or updated through that index.
 * The calendar's sync token comes last, because it depends on whether an event was kept back. The
 * steps share the member fields, which each run resets.
 */
#include "sync/calendar/CalendarSnapshotApplier.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/DistantPast.h"
#include "model/EventReminders.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/Clock.h"
#include "platform/Rfc3339Date.h"
#include "sync/calendar/CalendarRecordOperations.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A time that carries only `date` gives no instant; updateEvent keeps that form in the date keys.
std::optional<QDateTime> instantOf(const RemoteEventTime &time)
{
    return time.dateTime ? parseRFC3339Date(*time.dateTime) : std::nullopt;
}

// Missing reminders give an empty value, not an encoded default, so updateEvent clears a text
// stored earlier.
std::optional<QString> remindersText(const RemoteCalendarEvent &event)
{
    if (!event.reminders)
        return std::nullopt;
    return EventReminders::jsonString(event.reminders->useDefault, event.reminders->overrides);
}

// A record never changed here counts as changed in the distant past. With a fetch begun at
// 10:00:00, a change at 10:00:00 holds the record back and one at 09:59:59 does not.
bool isChangedSince(const CalendarEventRecord &record, const QDateTime &fetchedAt)
{
    // A change at the very moment the fetch began counts as newer than the fetch.
    return record.lastLocalChangeAt().value_or(distantPast()) >= fetchedAt;
}

} // namespace

CalendarSnapshotApplier::CalendarSnapshotApplier(ModelContext &context, const Clock &clock)
    : m_context(context), m_clock(clock)
{}

CalendarSnapshotApplier::~CalendarSnapshotApplier() = default;

bool CalendarSnapshotApplier::moveTouchesCalendar(const PendingCalendarMutation &row,
                                                  const CalendarEventSnapshot &snapshot)
{
    // A move from A to B matches the snapshots of both A and B, but not that of C.
    return row.kind() == PendingCalendarKind::move &&
           (row.calendarID() == snapshot.calendarID ||
            row.moveDestinationID() == snapshot.calendarID);
}

bool CalendarSnapshotApplier::isStaleOnReset(const CalendarEventRecord &record,
                                             const CalendarEventSnapshot &snapshot,
                                             const QSet<QString> &snapshotKeys,
                                             const QSet<QString> &protectedKeys)
{
    // A record deleted here stays in the cache on purpose: applyEvent needs to find it to avoid
    // inserting the same event again if Google lists it later.
    return record.calendarID() == snapshot.calendarID &&
           !snapshotKeys.contains(record.remoteKey()) &&
           !protectedKeys.contains(record.remoteKey()) && !record.localDeletedAt() &&
           !isChangedSince(record, snapshot.fetchedAt);
}

std::optional<QString> CalendarSnapshotApplier::paletteHex(const std::optional<QString> &colorID,
                                                           const EventColors &eventColors)
{
    if (!colorID)
        return std::nullopt;
    // An ID the palette lacks gives the same empty result as no ID, so updateEvent falls back to
    // the calendar's colour in both cases.
    const auto found = eventColors.constFind(*colorID);
    if (found == eventColors.cend())
        return std::nullopt;
    return *found;
}

CalendarSnapshotApplier::Outcome
CalendarSnapshotApplier::apply(const CalendarEventSnapshot &snapshot,
                               const EventColors &eventColors)
{
    // Borrowed from the caller for the length of this call; the helpers below read the snapshot
    // through it. Keys and flags left from an earlier run would protect or report the wrong
    // events.
    m_snapshot = &snapshot;
    m_eventColors = eventColors;
    m_changed = false;
    m_keptAnEvent = false;
    m_protectedKeys.clear();
    m_index.clear();

    // Every read first: a failure raises before anything is written.
    const auto pending = m_context.fetch<PendingCalendarMutation>();
    // Only events are narrowed to this calendar. Pending rows are read in full, since a move into
    // this calendar is stored under the calendar it leaves.
    FetchDescriptor<CalendarEventRecord> ofCalendar;
    ofCalendar.predicate = CalendarEventRecord::calendarIDPredicate(snapshot.calendarID);
    const QList<EventRow> cached = m_context.fetch(ofCalendar);
    const auto calendars = m_context.fetch<CalendarRecord>();

    // Must run before any removal, because it also fills the protected keys that the removals
    // check.
    if (isBlocked(pending))
        return {false, true};

    // Without a matching calendar row the events are still applied, but with no fallback colour
    // and no token or reload time to store.
    std::shared_ptr<CalendarRecord> calendar;
    for (const auto &row : calendars) {
        if (row->matchesRemoteID(snapshot.calendarID)) {
            calendar = row;
            break;
        }
    }
    m_calendarColor = calendar ? calendar->colorHex() : std::nullopt;

    // The index is built only from what both removals leave, so applyEvent can't write to a record
    // that was just removed.
    QList<EventRow> remaining = snapshot.resetCache ? removeStaleOnReset(cached) : cached;
    remaining = removePlaceholders(remaining);
    m_index.reserve(remaining.size() + snapshot.events.size());
    for (const EventRow &record : remaining)
        m_index.insert(record->remoteKey(), record);

    for (const RemoteCalendarEvent &event : snapshot.events)
        applyEvent(event);
    // After a full reload, removeStaleOnReset has already dealt with masters that the listing
    // lacks. `remaining` holds only records cached before this run, so newly inserted ones are not
    // considered.
    if (!snapshot.resetCache)
        removeReplacedMasters(remaining);
    if (calendar)
        updateCalendar(*calendar);
    return {m_changed, false};
}

bool CalendarSnapshotApplier::isBlocked(const QList<std::shared_ptr<PendingCalendarMutation>> &rows)
{
    const QString &calendarID = m_snapshot->calendarID;
    bool blocked = false;
    // The loop goes on after a blocking row, so the key set is complete whenever the result is
    // false.
    for (const auto &row : rows) {
        if (row->kind() == PendingCalendarKind::archivedSeriesSplit)
            continue;
        // Checked before the calendar comparison below, which would skip a move whose destination
        // is this calendar.
        if (moveTouchesCalendar(*row, *m_snapshot))
            blocked = true;
        if (row->calendarID() != calendarID)
            continue;
        m_protectedKeys.insert(row->eventRemoteKey());
        // Google's copy of a queued create would arrive before the queue has
        // adopted its ID, and a split rewrites the series it cuts.
        if (row->kind() == PendingCalendarKind::create ||
            row->kind() == PendingCalendarKind::seriesSplit)
            blocked = true;
    }
    return blocked;
}

QList<CalendarSnapshotApplier::EventRow>
CalendarSnapshotApplier::removeStaleOnReset(const QList<EventRow> &cached)
{
    // Cancelled events count as listed too, so their records stay for applyEvent to mark as
    // deleted.
    QSet<QString> snapshotKeys;
    snapshotKeys.reserve(m_snapshot->events.size());
    for (const RemoteCalendarEvent &event : m_snapshot->events)
        snapshotKeys.insert(CalendarEventRecord::remoteKeyFor(m_snapshot->calendarID, event.id));
    QList<EventRow> stale;
    QList<EventRow> kept;
    for (const EventRow &record : cached) {
        if (isStaleOnReset(*record, *m_snapshot, snapshotKeys, m_protectedKeys))
            stale.append(record);
        else
            kept.append(record);
    }
    CalendarRecordOperations::deleteEventRecords(stale, m_context, m_changed);
    return kept;
}

QList<CalendarSnapshotApplier::EventRow>
CalendarSnapshotApplier::removePlaceholders(const QList<EventRow> &cached)
{
    QList<EventRow> kept;
    kept.reserve(cached.size());
    for (const EventRow &record : cached) {
        // The time of the last local change plays no part here: only a pending row's key keeps a
        // placeholder, after a full or a partial pull alike.
        if (LocalIdentifier::isLocal(record->remoteID()) &&
            !m_protectedKeys.contains(record->remoteKey())) {
            m_context.remove(record);
            m_changed = true;
            continue;
        }
        kept.append(record);
    }
    return kept;
}

void CalendarSnapshotApplier::applyEvent(const RemoteCalendarEvent &event)
{
    const QString key = CalendarEventRecord::remoteKeyFor(m_snapshot->calendarID, event.id);
    // Null when the key is not indexed.
    const EventRow record = m_index.value(key);
    // This comes before the cancellation check, so even Google's cancellation waits while a local
    // change holds the event.
    if (m_protectedKeys.contains(key) ||
        (record && isChangedSince(*record, m_snapshot->fetchedAt))) {
        m_keptAnEvent = true;
        return;
    }
    if (event.isCancelled()) {
        // A cancelled event that was never cached leaves no trace.
        if (record)
            markCancelled(*record);
        return;
    }
    if (!record) {
        insertEvent(event);
        return;
    }
    // Deleted here, or cancelled on Google before: never revived.
    if (record->localDeletedAt())
        return;
    updateEvent(*record, event);
}

void CalendarSnapshotApplier::markCancelled(CalendarEventRecord &record)
{
    if (CalendarRecordOperations::markCancelledOnGoogle(record))
        m_changed = true;
}

void CalendarSnapshotApplier::insertEvent(const RemoteCalendarEvent &event)
{
    const QString key = CalendarEventRecord::remoteKeyFor(m_snapshot->calendarID, event.id);
    // Starts with the identity alone; updateEvent fills in the rest, so new and known events take
    // their values from the same code.
    auto record = std::make_shared<CalendarEventRecord>(
        key, m_snapshot->calendarID, event.id, QString(), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    updateEvent(*record, event);
    m_context.insert(record);
    // A second item with the same ID later in the snapshot updates this row.
    m_index.insert(key, record);
    m_changed = true;
}

void CalendarSnapshotApplier::updateEvent(CalendarEventRecord &record,
                                          const RemoteCalendarEvent &event)
{
    using E = CalendarEventRecord;
    // The event's own colour wins, then the calendar's, then none. The event's colour ID is stored
    // below even when the palette doesn't know it.
    std::optional<QString> color = paletteHex(event.colorId, m_eventColors);
    if (!color)
        color = m_calendarColor;
    // The fallback title replaces only a missing summary; an empty one is stored as it is.
    write(record, &E::title, &E::setTitle, event.summary.value_or(u"（予定なし）"_s));
    // Instants and date keys are both written each time, so an event turned from timed into
    // all-day loses its old instants.
    write(record, &E::startAt, &E::setStartAt, instantOf(event.start));
    write(record, &E::endAt, &E::setEndAt, instantOf(event.end));
    write(record, &E::startDateKey, &E::setStartDateKey, event.start.date);
    write(record, &E::endDateKey, &E::setEndDateKey, event.end.date);
    write(record, &E::isAllDay, &E::setAllDay, event.start.date.has_value());
    write(record, &E::isDeleted, &E::setDeleted, false);
    write(record, &E::updatedAtRaw, &E::setUpdatedAtRaw, event.updated);
    write(record, &E::colorHex, &E::setColorHex, color);
    write(record, &E::notes, &E::setNotes, event.description);
    write(record, &E::location, &E::setLocation, event.location);
    write(record, &E::detailsSynced, &E::setDetailsSynced, true);
    write(record, &E::eventColorID, &E::setEventColorID, event.colorId);
    write(record, &E::remindersJSON, &E::setRemindersJSON, remindersText(event));
    write(record, &E::optionsSynced, &E::setOptionsSynced, true);
    // These stay separate statements because each call also writes; joined with a short-circuiting
    // "or", the first change would skip the calls after it.
    if (CalendarRecordOperations::applyAccessSettings(record, event))
        m_changed = true;
    if (CalendarRecordOperations::applyRemoteZonesAndRecurrence(record, event))
        m_changed = true;
    if (CalendarRecordOperations::applyCollaboration(record, event))
        m_changed = true;
}

void CalendarSnapshotApplier::removeReplacedMasters(const QList<EventRow> &cached)
{
    if (cached.isEmpty())
        return;
    QSet<QString> seriesIDs;
    // A cancelled occurrence does not show that its series arrived as occurrences, so only active
    // events name a series here. For example, an active event whose recurringEventId is "abc"
    // makes the cached recurring record "abc" a candidate for removal.
    for (const RemoteCalendarEvent &event :
         CalendarRecordOperations::activeEvents(m_snapshot->events)) {
        if (event.recurringEventId)
            seriesIDs.insert(*event.recurringEventId);
    }
    if (seriesIDs.isEmpty())
        return;
    QList<EventRow> replaced;
    for (const EventRow &record : cached) {
        // Occurrences arrived in its place; a master changed here since stays.
        if (record->recurrenceJSON() && seriesIDs.contains(record->remoteID()) &&
            !m_protectedKeys.contains(record->remoteKey()) &&
            !isChangedSince(*record, m_snapshot->fetchedAt))
            replaced.append(record);
    }
    CalendarRecordOperations::deleteEventRecords(replaced, m_context, m_changed);
}

void CalendarSnapshotApplier::updateCalendar(CalendarRecord &calendar)
{
    // An event kept as it was for a change of the user's comes again only
    // from a token older than Google's version of it: a later one would leave
    // that version out for good once the change ends without bringing it,
    // such as a delete that Google refuses.
    if (m_snapshot->nextSyncToken && !m_keptAnEvent &&
        calendar.syncToken() != m_snapshot->nextSyncToken) {
        calendar.setSyncToken(m_snapshot->nextSyncToken);
        m_changed = true;
    }
    // Stored even when an event was kept back. CalendarSyncController::needsFullReload asks for a
    // full reload while this time is missing or too old, so without it each pass would reload
    // everything.
    if (m_snapshot->resetCache) {
        calendar.setLastFullSyncAt(m_clock.now());
        m_changed = true;
    }
}
