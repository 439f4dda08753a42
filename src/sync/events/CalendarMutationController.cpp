#include "sync/events/CalendarMutationController.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/DisplayTitle.h"
#include "model/EarliestDate.h"
#include "model/EventAccessError.h"
#include "model/EventAccessSettings.h"
#include "model/EventEditedFields.h"
#include "model/EventOptionsError.h"
#include "model/EventTimeZone.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalIdentifier.h"
#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/RetryBackoff.h"
#include "model/ShownText.h"
#include "model/StoreFailure.h"
#include "platform/Clock.h"
#include "platform/FailureDescription.h"
#include "platform/HttpStatusError.h"
#include "platform/HttpTransport.h"
#include "platform/HttpTransportError.h"
#include "platform/JsonReader.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/WriteFailureClass.h"
#include "sync/account/GoogleSignInError.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSyncError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace Kind = PendingCalendarKind;

namespace {

QString recurrenceRefusal()
{
    return CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope).description();
}

// The queue oldest first; no value when the cache cannot be read.
std::optional<QList<std::shared_ptr<PendingCalendarMutation>>>
fetchQueue(const ModelContext &context)
{
    FetchDescriptor<PendingCalendarMutation> ordered;
    ordered.sortBy = [](const PendingCalendarMutation &a, const PendingCalendarMutation &b) {
        return a.createdAt() < b.createdAt();
    };
    return fetchIfReadable(context, ordered);
}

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

bool carriesAccessChange(const std::optional<QString> &accessSettingsJSON)
{
    const auto access = EventAccessSettings::decode(accessSettingsJSON);
    return access && (access->visibility || access->transparency);
}

} // namespace

CalendarMutationController::CalendarMutationController(Settings &settings, Clock &clock,
                                                       ApiRoot root, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_transport(new HttpTransport(this)),
      m_engine(*m_transport, clock, std::move(root)), m_sender(m_engine, clock),
      m_steps(m_runner, m_sender, *m_transport, clock),
      m_runner(m_steps, clock, *m_transport, CalendarQueueSteps::storeUnwritableMessage)
{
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
    QString zoneID;
    if (seriesDraft)
        zoneID = seriesDraft->timeZoneID;
    else if (timeZoneID)
        zoneID = *timeZoneID;
    else
        zoneID = QString::fromUtf8(defaultEventTimeZone(m_settings).id());

    const QString eventID = LocalIdentifier::make();
    const QString key = CalendarEventRecord::remoteKeyFor(calendarID, eventID);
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
    record->setDetailsSynced(true);
    record->setOptionsSynced(true);
    record->setRecurrenceSynced(true);
    record->setTimeZonesSynced(true);
    const auto access = EventAccessSettings::decode(accessSettingsJSON);
    record->setAccessSettingsJSON(EventAccessSettings::jsonString(
        access && access->visibility ? access->visibility : u"default"_s,
        access && access->transparency ? access->transparency : u"opaque"_s));
    record->setLastLocalChangeAt(m_clock.now());
    if (!isAllDay) {
        record->setStartTimeZoneID(zoneID);
        record->setEndTimeZoneID(zoneID);
        if (creationTimeZones) {
            record->setStartTimeZoneID(creationTimeZones->start);
            record->setEndTimeZoneID(creationTimeZones->end);
        }
    }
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
    m_steps.noteUnsentCreate(row->id());

    try {
        context.save();
    } catch (const StoreError &) {
        // Left in the context, they would go with the next save and reach
        // Google although the user was told they were not sent.
        context.remove(row);
        context.remove(record);
        setErrorMessage(createSaveFailedMessage);
        return record;
    }
    startProcessing(signIn, context);
    return record;
}

bool CalendarMutationController::refusesEdit(const CalendarEventRecord &record,
                                             const ModelContext &context)
{
    if (!record.isSingleOccurrence()) {
        setErrorMessage(recurrenceRefusal());
        return true;
    }
    if (CalendarRecordOperations::hasPendingMutation(record, context)) {
        setErrorMessage(hasRefusedWrite(record, context) ? refusedWriteWaitsMessage
                                                         : pendingOperationMessage);
        return true;
    }
    return false;
}

bool CalendarMutationController::hasRefusedWrite(const CalendarEventRecord &record,
                                                 const ModelContext &context)
{
    const auto rows = fetchOrEmpty<PendingCalendarMutation>(context);
    return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
        return row->kind() == Kind::refusedWrite && row->eventRemoteKey() == record.remoteKey();
    });
}

bool CalendarMutationController::updateEvent(
    const std::shared_ptr<CalendarEventRecord> &record, const QString &title,
    const QDateTime &start, const QDateTime &end, bool isAllDay, GoogleSignInService &signIn,
    ModelContext &context, const std::optional<QString> &notes,
    const std::optional<QString> &location, const std::optional<QString> &eventColorID,
    const std::optional<QString> &remindersJSON, const std::optional<QString> &accessSettingsJSON)
{
    try {
        EventAccessSettings::patchFields(accessSettingsJSON, {});
    } catch (...) {
        setErrorMessage(describeFailure(std::current_exception()));
        return false;
    }
    if (carriesAccessChange(accessSettingsJSON) &&
        (record->recurringEventID() || record->recurrenceJSON())) {
        setErrorMessage(EventAccessError(EventAccessError::Case::unsupported).description());
        return false;
    }
    if (refusesEdit(*record, context))
        return false;

    const EventEditedFields edited =
        editedFields(*record, title, start, end, isAllDay, notes, location, eventColorID,
                     remindersJSON, accessSettingsJSON);
    // Nothing differs from the cached event: there is nothing to tell Google.
    if (edited.isEmpty())
        return true;
    const std::optional<QString> previousAccess = record->accessSettingsJSON();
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
        for (const auto &row :
             fetchQueue(context).value_or(QList<std::shared_ptr<PendingCalendarMutation>>())) {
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
    const auto differs = [](const std::optional<QString> &given,
                            const std::optional<QString> &cached) {
        return given && *given != cached.value_or(QString());
    };
    EventEditedFields edited;
    edited.title = title != record.title();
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

bool CalendarMutationController::isQueuedWrite(const PendingCalendarMutation &row,
                                               const CalendarEventRecord &record) const
{
    return row.eventRemoteKey() == record.remoteKey() &&
           (row.kind() == Kind::create || row.kind() == Kind::update) &&
           row.id() != m_runner.processingMutationID();
}

bool CalendarMutationController::isQueuedDelete(const PendingCalendarMutation &row,
                                                const CalendarEventRecord &record) const
{
    return row.eventRemoteKey() == record.remoteKey() && row.kind() == Kind::remove &&
           row.id() != m_runner.processingMutationID();
}

std::shared_ptr<PendingCalendarMutation>
CalendarMutationController::removalRow(const QString &kind, const CalendarEventRecord &record) const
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

void CalendarMutationController::deleteEvent(const std::shared_ptr<CalendarEventRecord> &record,
                                             GoogleSignInService &signIn, ModelContext &context)
{
    if (refusesEdit(*record, context))
        return;
    // A delete queued before a restore of the same occurrence does not stand
    // for this one: the restore would undo it on Google.
    std::shared_ptr<PendingCalendarMutation> latest;
    for (const auto &row :
         fetchQueue(context).value_or(QList<std::shared_ptr<PendingCalendarMutation>>())) {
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
    startProcessing(signIn, context);
}

bool CalendarMutationController::restoreInstance(const std::shared_ptr<CalendarEventRecord> &record,
                                                 GoogleSignInService &signIn, ModelContext &context)
{
    if (!record->recurringEventID() || !record->isSingleOccurrence() ||
        CalendarRecordOperations::hasPendingMutation(*record, context)) {
        setErrorMessage(recurrenceRefusal());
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
        setErrorMessage(describeFailure(std::current_exception()));
        return false;
    }
    startProcessing(signIn, context);
    return true;
}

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
    m_steps.forgetUnsentCreate(*unsentCreate);
    return true;
}

bool CalendarMutationController::undoDelete(const std::shared_ptr<CalendarEventRecord> &record,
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

bool CalendarMutationController::hasUnsettledDelete(const CalendarEventRecord &record,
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

QCoro::Task<> CalendarMutationController::sendMutation(std::shared_ptr<PendingCalendarMutation> row,
                                                       QString accessToken, ModelContext &context)
{
    return m_steps.sendMutation(std::move(row), std::move(accessToken), context);
}
