/*
 * Turns the user's calendar edits into a changed local event record plus a queued row that later
 * carries the change to Google. Creating and updating write record and row into the ModelContext,
 * save them together and only then start the runner, so nothing is sent that was not stored first.
 * Later calls read the same rows back: an edit may be folded into a waiting row, an unsent create
 * withdrawn, stopped edits discarded. Deletes and restores go to the removals object, which shares
 * the runner. The runner's state and errors come back out as this object's signals.
 */
#include "sync/events/CalendarMutationController.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/EventAccessError.h"
#include "model/EventAccessSettings.h"
#include "model/EventEditedFields.h"
#include "model/EventTimeZone.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/StoreFailure.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransport.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/events/CalendarEditRefusal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace Kind = PendingCalendarKind;

namespace {

// True only when the JSON decodes and names a visibility or a transparency. Settings that decode
// with both halves empty count as no change, so they neither mark an edit nor trigger the refusal
// for recurring events.
bool carriesAccessChange(const std::optional<QString> &accessSettingsJSON)
{
    const auto access = EventAccessSettings::decode(accessSettingsJSON);
    return access && (access->visibility || access->transparency);
}

} // namespace

// The transport is a child of this object and is handed by reference to the engine, the steps and
// the runner, so all of them share one connection point. The signals wired below are passed on
// unchanged, which lets callers watch the controller without knowing the runner.
CalendarMutationController::CalendarMutationController(Settings &settings, Clock &clock,
                                                       ApiRoot root, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_sender(m_engine, clock),
      m_steps(m_runner, m_sender, *m_transport, clock),
      m_runner(m_steps, clock, *m_transport, CalendarQueueSteps::storeUnwritableMessage),
      m_removals(m_runner, clock)
{
    // Any request that succeeds on the shared transport is reported as Google being reachable,
    // whichever step sent it.
    connect(m_transport, &HttpTransport::succeeded, this,
            &CalendarMutationController::googleReached);
    connect(&m_runner, &MutationQueueRunner::isProcessingChanged, this,
            &CalendarMutationController::isProcessingChanged);
    connect(&m_runner, &MutationQueueRunner::hasRetryTimerChanged, this,
            &CalendarMutationController::hasRetryTaskChanged);
    connect(&m_runner, &MutationQueueRunner::processingMutationIDChanged, this,
            &CalendarMutationController::processingMutationIDChanged);
    connect(&m_runner, &MutationQueueRunner::generationChanged, this,
            &CalendarMutationController::generationChanged);
    connect(&m_runner, &MutationQueueRunner::errorMessageChanged, this,
            &CalendarMutationController::errorMessageChanged);
}

CalendarMutationController::~CalendarMutationController()
{
    // Done in the body because members are destroyed only after it: the runner ends while the
    // steps, sender and transport it refers to still exist.
    m_runner.end();
}

// --- Entry operations ---------------------------------------------------------------

std::shared_ptr<CalendarEventRecord> CalendarMutationController::createEvent(
    const QString &title, const QDateTime &start, const QDateTime &end, bool isAllDay,
    const QString &calendarID, const std::optional<QString> &colorHex, GoogleSignInService &signIn,
    ModelContext &context, const std::optional<QString> &notes,
    const std::optional<QString> &location, const std::optional<QString> &eventColorID,
    const std::optional<QString> &remindersJSON,
    const std::optional<CalendarSeriesDraft> &seriesDraft,
    const std::optional<QString> &accessSettingsJSON, const std::optional<QString> &timeZoneID,
    const std::optional<EventCreationTimeZones> &creationTimeZones)
{
    // The zone comes from the series draft first, then from the caller, then from the settings'
    // default. With a draft in one zone and a timeZoneID in another, the draft wins, and its zone
    // is used for the record and the row alike.
    QString zoneID;
    if (seriesDraft)
        zoneID = seriesDraft->timeZoneID;
    else if (timeZoneID)
        zoneID = *timeZoneID;
    else
        zoneID = QString::fromUtf8(defaultEventTimeZone(m_settings).id());

    // The ID is made here, before Google knows the event. Record and row share the key built from
    // it and the calendar, and that key is how later edits find the row. discardStoppedEdits also
    // relies on recognising such an ID as local.
    const QString eventID = LocalIdentifier::make();
    const QString key = CalendarEventRecord::remoteKeyFor(calendarID, eventID);
    // A record holds either two times or two date keys, never both pairs; isAllDay decides which.
    // The row below takes start and end as given, together with the flag.
    std::optional<QDateTime> startAt, endAt;
    std::optional<QString> startKey, endKey;
    if (isAllDay) {
        startKey = CalendarRecordOperations::dateKey(start);
        endKey = CalendarRecordOperations::dateKey(end);
    } else {
        startAt = start;
        endAt = end;
    }
    auto record = std::make_shared<CalendarEventRecord>(key, calendarID, eventID, title, startAt,
                                                        endAt, startKey, endKey, isAllDay, false,
                                                        std::nullopt, std::nullopt, colorHex);
    record->setNotes(notes);
    record->setLocation(location);
    record->setEventColorID(eventColorID);
    record->setRemindersJSON(remindersJSON);
    // The record is built complete from the user's input, so its parts are marked as synced from
    // the outset.
    record->setDetailsSynced(true);
    record->setOptionsSynced(true);
    record->setRecurrenceSynced(true);
    record->setTimeZonesSynced(true);
    const auto access = EventAccessSettings::decode(accessSettingsJSON);
    // The record always gets both halves, with default and opaque standing in for what was not
    // given. Given only a visibility of private, it stores private and opaque, while the row
    // further down keeps just what the caller passed.
    record->setAccessSettingsJSON(EventAccessSettings::jsonString(
        access && access->visibility ? access->visibility : u"default"_s,
        access && access->transparency ? access->transparency : u"opaque"_s));
    record->setLastLocalChangeAt(m_clock.now());
    if (!isAllDay) {
        record->setStartTimeZoneID(zoneID);
        record->setEndTimeZoneID(zoneID);
        // Separate start and end zones replace the single zone set just above. The row still
        // stores that single zone, and the pair in a field of its own.
        if (creationTimeZones) {
            record->setStartTimeZoneID(creationTimeZones->start);
            record->setEndTimeZoneID(creationTimeZones->end);
        }
    }
    // The record keeps the rule lines as a compact JSON array of strings; the row keeps the draft
    // itself.
    if (seriesDraft) {
        const QString lines = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(seriesDraft->rrule(isAllDay)))
                .toJson(QJsonDocument::Compact));
        record->setRecurrenceJSON(lines);
    }
    context.insert(record);

    auto row = std::make_shared<PendingCalendarMutation>(Kind::create, calendarID, key, eventID,
                                                         title, start, end, isAllDay, std::nullopt,
                                                         m_clock.now());
    row->setNotes(notes);
    row->setLocation(location);
    row->setEventColorID(eventColorID);
    row->setRemindersJSON(remindersJSON);
    row->setAccessSettingsJSON(accessSettingsJSON);
    if (seriesDraft)
        row->setSeriesCreationJSON(seriesDraft->jsonString());
    row->setCreationTimeZoneID(zoneID);
    if (creationTimeZones)
        row->setCreationTimeZonesJSON(creationTimeZones->jsonString());
    context.insert(row);
    // Marks the create as certainly not sent yet. While the mark stands, updateEvent may fold
    // edits into this row and withdrawUnsentCreate may drop it, so it has to be set before
    // processing starts.
    m_steps.noteUnsentCreate(row->id());

    try {
        context.save();
    } catch (const StoreError &) {
        // Left in the context, they would go with the next save and reach
        // Google although the user was told they were not sent.
        context.remove(row);
        context.remove(record);
        // The record is still returned although it has left the context; the error message is what
        // tells the caller that nothing was stored.
        setErrorMessage(createSaveFailedMessage);
        return record;
    }
    startProcessing(signIn, context);
    return record;
}

bool CalendarMutationController::updateEvent(
    const std::shared_ptr<CalendarEventRecord> &record, const QString &title,
    const QDateTime &start, const QDateTime &end, bool isAllDay, GoogleSignInService &signIn,
    ModelContext &context, const std::optional<QString> &notes,
    const std::optional<QString> &location, const std::optional<QString> &eventColorID,
    const std::optional<QString> &remindersJSON, const std::optional<QString> &accessSettingsJSON)
{
    // Called only for its exception: settings that cannot be turned into fields are refused here,
    // before the record or the queue is touched.
    try {
        EventAccessSettings::patchFields(accessSettingsJSON, {});
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
        return false;
    }
    // Access changes are refused both for an occurrence, which has a recurringEventID, and for a
    // series, which has recurrenceJSON. Other edits to such events go on to the next check.
    if (carriesAccessChange(accessSettingsJSON) &&
        (record->recurringEventID() || record->recurrenceJSON())) {
        setErrorMessage(EventAccessError(EventAccessError::Case::unsupported).description());
        return false;
    }
    if (const auto refusal = CalendarEditRefusal::of(*record, context)) {
        setErrorMessage(*refusal);
        return false;
    }

    const EventEditedFields edited =
        editedFields(*record, title, start, end, isAllDay, notes, location, eventColorID,
                     remindersJSON, accessSettingsJSON);
    // Nothing differs from the cached event: there is nothing to tell Google.
    if (edited.isEmpty())
        return true;
    // Read before applyEdit overwrites it, because the row has to remember the access settings
    // from before the edit.
    const std::optional<QString> previousAccess = record->accessSettingsJSON();
    // Record and row change inside one function so that saveOrUndo can store both or take both
    // back.
    const auto recordEdit = [&] {
        applyEdit(*record, title, start, end, isAllDay, edited.notes ? notes : std::nullopt,
                  edited.location ? location : std::nullopt, eventColorID, remindersJSON,
                  accessSettingsJSON, context);

        // Only the event's last row can take the edit: folded into an earlier
        // one, it would reach Google before a later delete or restore, which
        // then writes the event back as it was. A create that may have gone
        // out may have made the event: a retry then finds it and sends nothing
        // more, so a later edit goes as its own row.
        std::shared_ptr<PendingCalendarMutation> fold;
        // Each row of this event overwrites the last answer, so the newest one decides. An update
        // followed by a delete leaves no fold and the edit gets its own row; an unsent create
        // followed by an update folds into the update. If the queue cannot be read, the list is
        // empty and a new row is made.
        for (const auto &row : CalendarQueueSteps::queueOldestFirst(context).value_or(
                 QList<std::shared_ptr<PendingCalendarMutation>>())) {
            if (row->eventRemoteKey() != record->remoteKey())
                continue;
            const bool takesEdits =
                isQueuedWrite(*row, *record) &&
                (row->kind() != Kind::create || m_steps.isUnsentCreate(row->id()));
            fold = takesEdits ? row : nullptr;
        }
        const auto access = EventAccessSettings::decode(accessSettingsJSON);
        if (fold) {
            fold->setTitle(title);
            fold->setStart(start);
            fold->setEnd(end);
            fold->setAllDay(isAllDay);
            if (edited.notes)
                fold->setNotes(notes);
            if (edited.location)
                fold->setLocation(location);
            if (eventColorID)
                fold->setEventColorID(eventColorID);
            if (remindersJSON)
                fold->setRemindersJSON(remindersJSON);
            // Halves are merged one by one, the new edit winning. If the row holds private with no
            // transparency and the edit brings only transparent, the row ends with private and
            // transparent. The previous settings are stored only when the row had none of its own,
            // so they stay those from before the first queued access change.
            if (access) {
                if (!fold->accessSettingsJSON())
                    fold->setPreviousAccessSettingsJSON(previousAccess);
                const auto queued = EventAccessSettings::decode(fold->accessSettingsJSON());
                fold->setAccessSettingsJSON(EventAccessSettings::jsonString(
                    access->visibility ? access->visibility
                                       : (queued ? queued->visibility : std::nullopt),
                    access->transparency ? access->transparency
                                         : (queued ? queued->transparency : std::nullopt)));
            }
            fold->setRecurringEventID(record->recurringEventID());
            // A row queued before updates named their fields writes all it carries.
            if (auto folded = EventEditedFields::decode(fold->editedFieldsJSON())) {
                *folded |= edited;
                fold->setEditedFieldsJSON(folded->jsonString());
            }
        } else {
            auto row = std::make_shared<PendingCalendarMutation>(
                Kind::update, record->calendarID(), record->remoteKey(), record->remoteID(), title,
                start, end, isAllDay, std::nullopt, m_clock.now());
            // Notes and location go into the row only if they differ from the cached event; the
            // edited fields stored below name what the update is about.
            if (edited.notes)
                row->setNotes(notes);
            if (edited.location)
                row->setLocation(location);
            row->setEventColorID(eventColorID);
            row->setRemindersJSON(remindersJSON);
            row->setAccessSettingsJSON(accessSettingsJSON);
            if (accessSettingsJSON)
                row->setPreviousAccessSettingsJSON(previousAccess);
            row->setRecurringEventID(record->recurringEventID());
            row->setEditedFieldsJSON(edited.jsonString());
            context.insert(row);
        }
    };
    try {
        context.saveOrUndo(recordEdit);
    } catch (const StoreError &) {
        // Taken back whole: an edit shown but not stored would be lost at
        // quit, or reach Google with some later save without its record.
        m_runner.refuse(updateSaveFailedMessage);
        return false;
    }
    startProcessing(signIn, context);
    return true;
}

// Brings the cached event in line with the edit. Title, times and the all-day flag are always
// written, while a null option leaves its field alone. It does not save; updateEvent runs it
// inside saveOrUndo.
void CalendarMutationController::applyEdit(
    CalendarEventRecord &record, const QString &title, const QDateTime &start, const QDateTime &end,
    bool isAllDay, const std::optional<QString> &notes, const std::optional<QString> &location,
    const std::optional<QString> &eventColorID, const std::optional<QString> &remindersJSON,
    const std::optional<QString> &accessSettingsJSON, const ModelContext &context)
{
    record.setLastLocalChangeAt(m_clock.now());
    record.setTitle(title);
    record.setAllDay(isAllDay);
    if (notes)
        record.setNotes(notes);
    if (location)
        record.setLocation(location);
    // An empty ID removes the event's own colour. The displayed colour is then looked up again,
    // since it must follow the ID.
    if (eventColorID) {
        record.setEventColorID(eventColorID->isEmpty() ? std::nullopt : eventColorID);
        record.setColorHex(colorHexFor(*eventColorID, record.calendarID(), context));
    }
    if (remindersJSON)
        record.setRemindersJSON(remindersJSON);
    if (const auto access = EventAccessSettings::decode(accessSettingsJSON)) {
        const auto current = EventAccessSettings::decode(record.accessSettingsJSON())
                                 .value_or(EventAccessSettings{u"default"_s, u"opaque"_s});
        record.setAccessSettingsJSON(EventAccessSettings::jsonString(
            access->visibility ? access->visibility : current.visibility,
            access->transparency ? access->transparency : current.transparency));
    }
    // Writing one pair clears the other, so an event switched from timed to all-day keeps no old
    // times beside its date keys.
    record.setStartAt(isAllDay ? std::nullopt : std::optional<QDateTime>(start));
    record.setEndAt(isAllDay ? std::nullopt : std::optional<QDateTime>(end));
    record.setStartDateKey(isAllDay ? std::optional(CalendarRecordOperations::dateKey(start))
                                    : std::nullopt);
    record.setEndDateKey(isAllDay ? std::optional(CalendarRecordOperations::dateKey(end))
                                  : std::nullopt);
}

// Title, times, notes and location come with every edit, changed or not;
// what the cached event already holds is no change. Colour, reminders and
// access come only when the user changed them.
EventEditedFields CalendarMutationController::editedFields(
    const CalendarEventRecord &record, const QString &title, const QDateTime &start,
    const QDateTime &end, bool isAllDay, const std::optional<QString> &notes,
    const std::optional<QString> &location, const std::optional<QString> &eventColorID,
    const std::optional<QString> &remindersJSON, const std::optional<QString> &accessSettingsJSON)
{
    // A null value means not given and is no change. A cached null counts as empty text, so
    // clearing notes that were never set is no edit either.
    const auto differs = [](const std::optional<QString> &given,
                            const std::optional<QString> &cached) {
        return given && *given != cached.value_or(QString());
    };
    EventEditedFields edited;
    edited.title = title != record.title();
    // Switching between all-day and timed counts as a change of times by itself. All-day events
    // are compared by date key, so a different clock time on the same date does not count.
    if (isAllDay)
        edited.times = !record.isAllDay() ||
                       record.startDateKey() != CalendarRecordOperations::dateKey(start) ||
                       record.endDateKey() != CalendarRecordOperations::dateKey(end);
    else
        edited.times = record.isAllDay() || record.startAt() != start || record.endAt() != end;
    edited.notes = differs(notes, record.notes());
    edited.location = differs(location, record.location());
    edited.color = eventColorID.has_value();
    edited.reminders = remindersJSON.has_value();
    edited.access = carriesAccessChange(accessSettingsJSON);
    return edited;
}

// Looks the ID up in the palette stored in the settings. A missing or unreadable palette, or an ID
// it lacks, falls back to the calendar's colour; null is returned if the calendar is not stored
// either.
std::optional<QString> CalendarMutationController::colorHexFor(const QString &colorID,
                                                               const QString &calendarID,
                                                               const ModelContext &context) const
{
    const std::optional<QString> paletteText = m_settings.string(SettingsKeys::eventColorPalette);
    if (paletteText) {
        const QJsonObject palette = QJsonDocument::fromJson(paletteText->toUtf8()).object();
        if (palette.value(colorID).isString())
            return palette.value(colorID).toString();
    }
    const auto calendar = recordWithKey<CalendarRecord>(context, calendarID);
    return calendar ? calendar->colorHex() : std::nullopt;
}

// A create or update of this event that the runner is not working on right now. The row in
// progress is left out because its request may already be on its way, and a change to it could
// miss Google.
bool CalendarMutationController::isQueuedWrite(const PendingCalendarMutation &row,
                                               const CalendarEventRecord &record) const
{
    return row.eventRemoteKey() == record.remoteKey() &&
           (row.kind() == Kind::create || row.kind() == Kind::update) &&
           row.id() != m_runner.processingMutationID();
}

// This and the next four calls only forward to the removals object, which queues through the same
// runner as creates and updates.
bool CalendarMutationController::isQueuedDelete(const PendingCalendarMutation &row,
                                                const CalendarEventRecord &record) const
{
    return m_removals.isQueuedDelete(row, record);
}

void CalendarMutationController::deleteEvent(const std::shared_ptr<CalendarEventRecord> &record,
                                             GoogleSignInService &signIn, ModelContext &context)
{
    m_removals.deleteEvent(record, signIn, context);
}

bool CalendarMutationController::restoreInstance(const std::shared_ptr<CalendarEventRecord> &record,
                                                 GoogleSignInService &signIn, ModelContext &context)
{
    return m_removals.restoreInstance(record, signIn, context);
}

bool CalendarMutationController::undoDelete(const std::shared_ptr<CalendarEventRecord> &record,
                                            ModelContext &context)
{
    return m_removals.undoDelete(record, context);
}

bool CalendarMutationController::hasUnsettledDelete(const CalendarEventRecord &record,
                                                    ModelContext &context) const
{
    return m_removals.hasUnsettledDelete(record, context);
}

// Drops an event that Google has not been told about, along with its waiting updates. A row being
// processed, a delete or a stopped row of the same event makes it return false and change nothing,
// as does a create that may have gone out. An unsent create with one update loses both rows and
// the record.
bool CalendarMutationController::withdrawUnsentCreate(
    const std::shared_ptr<CalendarEventRecord> &record, ModelContext &context)
{
    QList<std::shared_ptr<PendingCalendarMutation>> rows;
    std::optional<QUuid> unsentCreate;
    try {
        for (const auto &row : context.fetch<PendingCalendarMutation>()) {
            if (row->eventRemoteKey() != record->remoteKey())
                continue;
            if (!isQueuedWrite(*row, *record))
                return false;
            if (row->kind() == Kind::create && m_steps.isUnsentCreate(row->id()))
                unsentCreate = row->id();
            rows.append(row);
        }
        if (!unsentCreate)
            return false;
        context.saveOrUndo([&] {
            for (const auto &row : rows)
                context.remove(row);
            context.remove(record);
        });
    } catch (const StoreError &) {
        return false;
    }
    // Forgotten only after the save succeeded; had the save failed, the row would still be queued
    // and would still need its mark.
    m_steps.forgetUnsentCreate(*unsentCreate);
    return true;
}

// Gives up the edits of an event that has a stopped row, meaning accessReview or refusedWrite.
// Waiting updates go with it, but a row of another kind blocks the call: a refusedWrite with an
// update is cleared, a refusedWrite with a create is not. Only a store failure sets an error
// message.
bool CalendarMutationController::discardStoppedEdits(
    const std::shared_ptr<CalendarEventRecord> &record, ModelContext &context)
{
    const auto isStopped = [](const auto &row) {
        return row->kind() == Kind::accessReview || row->kind() == Kind::refusedWrite;
    };
    try {
        QList<std::shared_ptr<PendingCalendarMutation>> rows;
        for (const auto &row : context.fetch<PendingCalendarMutation>()) {
            if (row->eventRemoteKey() == record->remoteKey())
                rows.append(row);
        }
        if (std::none_of(rows.cbegin(), rows.cend(), isStopped))
            return false;
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
                return row->kind() != Kind::update && !isStopped(row);
            }))
            return false;
        context.saveOrUndo([&] {
            for (const auto &row : rows)
                context.remove(row);
            // An event whose create Google refused exists nowhere else.
            if (LocalIdentifier::isLocal(record->remoteID())) {
                context.remove(record);
                return;
            }
            // The cached event still shows the discarded edit, so Google's version has to be read
            // again. Sync with a token lists only what changed since, which may not include this
            // event; dropping the token and the last full sync time makes the calendar due for a
            // full listing.
            record->setAccessSettingsJSON(std::nullopt);
            record->setLastLocalChangeAt(std::nullopt);
            for (const auto &calendar : context.fetch<CalendarRecord>()) {
                if (calendar->remoteID() == record->calendarID()) {
                    calendar->setSyncToken(std::nullopt);
                    calendar->setLastFullSyncAt(std::nullopt);
                }
            }
        });
    } catch (const StoreError &) {
        setErrorMessage(discardFailedMessage);
        return false;
    }
    setErrorMessage(std::nullopt);
    return true;
}

// --- Queue ------------------------------------------------------------------------

void CalendarMutationController::startProcessing(GoogleSignInService &signIn, ModelContext &context)
{
    m_runner.start(signIn, context);
}

// Besides halting the runner, this clears what would otherwise outlast it: the remembered refused
// delete and the error message.
void CalendarMutationController::stop()
{
    m_runner.stop();
    m_steps.forgetRefusedDelete();
    setErrorMessage(std::nullopt);
}

void CalendarMutationController::cancelRetryTask()
{
    m_runner.cancelRetryTimer();
}

void CalendarMutationController::endNetworkWait(GoogleSignInService &signIn, ModelContext &context)
{
    m_runner.endNetworkWait(signIn, context);
}

// Hands one row straight to the steps without going through the runner's start. The context is
// held by reference, so it must live until the task has finished.
QCoro::Task<> CalendarMutationController::sendMutation(std::shared_ptr<PendingCalendarMutation> row,
                                                       QString accessToken, ModelContext &context)
{
    return m_steps.sendMutation(std::move(row), std::move(accessToken), context);
}
