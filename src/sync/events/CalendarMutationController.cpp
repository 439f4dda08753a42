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

const QStringList heldKinds{Kind::move,         Kind::seriesDelete, Kind::seriesUpdate,
                            Kind::seriesTrim,   Kind::seriesSplit,  Kind::archivedSeriesSplit,
                            Kind::accessReview, Kind::refusedWrite, Kind::timeZoneChange};

// Searched in this order; the text of the last kind present stays.
const QList<std::pair<QString, QString>> heldKindMessages{
    {Kind::timeZoneChange,
     u"保存タイムゾーンの結果確認待ちがあります。予定の編集画面から確認してください。自動再送はしません。"_s},
    {Kind::accessReview,
     u"公開範囲・空き時間の変更を停止しました。予定の編集画面で変更を取り消してから再確認してください。自動再送はしません。"_s},
    {Kind::move, u"移動結果の確認が必要な予定があります。予定の編集画面から確認してください。"_s},
    {Kind::seriesDelete,
     u"シリーズ全体の削除結果を確認してください。対象予定の削除メニューから全体操作の画面を開けます。自動再送はしません。"_s},
    {Kind::seriesUpdate,
     u"シリーズ全体の編集結果を確認してください。画面上部の結果確認から再取得できます。自動再送はしません。"_s},
    {Kind::seriesTrim,
     u"今回以降の削除結果を確認してください。画面上部から結果確認を開けます。自動再送はしません。"_s},
    {Kind::seriesSplit,
     u"今回以降の編集が途中の可能性があります。画面上部から結果を確認してください。自動再送はしません。"_s},
};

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
      m_engine(*m_transport, clock, std::move(root)), m_sender(m_engine, clock)
{
    connect(m_transport, &HttpTransport::succeeded, this,
            &CalendarMutationController::googleReached);
}

CalendarMutationController::~CalendarMutationController()
{
    // A pass waiting for Google resumes inside abort(), sees a stale
    // generation and ends without touching anything.
    m_isEnding = true;
    ++m_generation;
    m_transport->abort();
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
    m_unsentCreates.insert(row->id());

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
                (row->kind() != Kind::create || m_unsentCreates.contains(row->id()));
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
        refuse(updateSaveFailedMessage);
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
           row.id() != m_processingMutationID;
}

bool CalendarMutationController::isQueuedDelete(const PendingCalendarMutation &row,
                                                const CalendarEventRecord &record) const
{
    return row.eventRemoteKey() == record.remoteKey() && row.kind() == Kind::remove &&
           row.id() != m_processingMutationID;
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
        refuse(deleteSaveFailedPrefix + describeFailure(std::current_exception()));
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
            if (row->kind() == Kind::create && m_unsentCreates.contains(row->id()))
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
    m_unsentCreates.remove(*unsentCreate);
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
        refuse(undoDeleteSaveFailedMessage);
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
               (row->id() == m_processingMutationID || row->attemptCount() > 0 || wasCutOff(*row));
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

bool CalendarMutationController::isHeldKind(const QString &kind)
{
    return heldKinds.contains(kind);
}

bool CalendarMutationController::isBlockingKind(const QString &kind)
{
    return kind == Kind::accessReview || kind == Kind::refusedWrite || kind == Kind::timeZoneChange;
}

bool CalendarMutationController::isSendable(const PendingCalendarMutation &row,
                                            const QSet<QString> &blockedKeys)
{
    return !isHeldKind(row.kind()) && !blockedKeys.contains(row.eventRemoteKey());
}

bool CalendarMutationController::isRowSpecificFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CalendarSyncError &error) {
        if (error.errorCase() == CalendarSyncError::Case::invalidURL)
            return true;
        const int status = error.httpStatus();
        return status >= 400 && status <= 499 && status != 401 && status != 403 && status != 408 &&
               status != 429;
    } catch (const CalendarRecurrenceError &) {
        return true;
    } catch (const CalendarSeriesCreationError &) {
        return true;
    } catch (const EventOptionsError &) {
        return true;
    } catch (const JsonDecodeError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void CalendarMutationController::startProcessing(GoogleSignInService &signIn, ModelContext &context)
{
    if (m_isProcessing)
        return;
    setProcessing(true);
    m_waitsForNetwork = false;
    const qint64 generation = m_generation;
    const QPointer<GoogleSignInService> signInGuard(&signIn);
    const QPointer<ModelContext> contextGuard(&context);
    QMetaObject::invokeMethod(
        this,
        [this, generation, signInGuard, contextGuard] {
            processPendingMutations(this, generation, signInGuard, contextGuard);
        },
        Qt::QueuedConnection);
}

void CalendarMutationController::stop()
{
    // Raised before the abort: a pass resumes inside abort() and must see it.
    ++m_generation;
    Q_EMIT generationChanged();
    m_transport->abort();
    setProcessing(false);
    m_waitsForNetwork = false;
    cancelRetryTask();
    setProcessingMutationID(std::nullopt);
    m_refusedDeleteMessage.reset();
    setErrorMessage(std::nullopt);
}

void CalendarMutationController::endNetworkWait(GoogleSignInService &signIn, ModelContext &context)
{
    if (!m_waitsForNetwork || m_isProcessing)
        return;
    cancelRetryTask();
    startProcessing(signIn, context);
}

QCoro::Task<> CalendarMutationController::sendMutation(std::shared_ptr<PendingCalendarMutation> row,
                                                       QString accessToken, ModelContext &context)
{
    const QPointer<CalendarMutationController> self(this);
    const qint64 generation = m_generation;
    // Named first: GCC 12 destroys a callable built inside the call twice.
    const std::function<bool()> isCurrent = [self, generation] {
        return self && self->m_generation == generation;
    };
    m_unsentCreates.remove(row->id());
    co_await m_sender.send(row, accessToken, &context, isCurrent);
}

QCoro::Task<> CalendarMutationController::processPendingMutations(
    CalendarMutationController *controller, qint64 generation, GoogleSignInService *signInService,
    ModelContext *modelContext)
{
    const QPointer<CalendarMutationController> self(controller);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    // Events whose row failed for a reason of its own: their later rows wait,
    // so that each event's rows keep their order, while other events go on.
    QSet<QString> skipped;
    std::optional<QString> skippedMessage;
    try {
        while (self && self->m_generation == generation && signIn && context) {
            // A store opened read-only records no answer: a row sent from it
            // would go again once the store can be written.
            if (context->isReadOnly())
                break;
            // A row is sent only from a state the store holds: a row settled
            // or a failure counted only in the context would be lost with the
            // process after Google applied the next row. While what an
            // earlier failed save left cannot be stored, nothing is sent.
            if (!trySave(*context)) {
                self->setErrorMessage(self->storeUnwritableLine());
                self->retryUnreadQueue(generation, *signIn, *context);
                break;
            }
            const auto queue = fetchQueue(*context);
            if (!queue) {
                self->retryUnreadQueue(generation, *signIn, *context);
                break;
            }
            QSet<QString> blocked = skipped;
            for (const auto &row : *queue) {
                if (isBlockingKind(row->kind()))
                    blocked.insert(row->eventRemoteKey());
            }
            QList<std::shared_ptr<PendingCalendarMutation>> sendable;
            for (const auto &row : *queue) {
                if (isSendable(*row, blocked))
                    sendable.append(row);
            }
            if (sendable.isEmpty()) {
                self->setHeldKindMessage(*queue);
                break;
            }
            const QDateTime now = self->m_clock.now();
            // A row not yet due (a delete's undo wait, a back-off) holds back
            // the later rows of its event, which must not overtake it.
            QSet<QString> waiting;
            const auto due = std::find_if(sendable.cbegin(), sendable.cend(), [&](const auto &row) {
                if (waiting.contains(row->eventRemoteKey()))
                    return false;
                if (!row->notBefore() || *row->notBefore() <= now)
                    return true;
                waiting.insert(row->eventRemoteKey());
                return false;
            });
            if (due == sendable.cend()) {
                self->armWakeUp(sendable, generation, *signIn, *context);
                break;
            }
            const std::shared_ptr<PendingCalendarMutation> chosen = *due;
            self->setProcessingMutationID(chosen->id());
            const PassStep step = co_await sendChosen(self, generation, chosen, signIn, context);
            if (step == PassStep::end)
                break;
            if (step == PassStep::skipEvent) {
                skipped.insert(chosen->eventRemoteKey());
                skippedMessage = self->m_errorMessage;
            } else if (skippedMessage) {
                // Another event's success does not hide that this one waits for its retry.
                self->setErrorMessage(skippedMessage);
            }
        }
    } catch (...) {
        // Nothing may escape a detached task; the pass ends as any other.
    }
    if (self)
        self->endPass(generation, context.data());
}

QCoro::Task<CalendarMutationController::PassStep>
CalendarMutationController::sendChosen(CalendarMutationController *controller, qint64 generation,
                                       std::shared_ptr<PendingCalendarMutation> row,
                                       GoogleSignInService *signInService,
                                       ModelContext *modelContext)
{
    const QPointer<CalendarMutationController> self(controller);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    std::exception_ptr failure;
    QString token;
    try {
        // Asking while nobody is signed in would sign the user out: the row
        // fails and waits for its retry instead.
        if (!signIn || signIn->state().kind() != GoogleSignInService::State::Case::signedIn)
            throw GoogleSignInError(GoogleSignInError::Case::notSignedIn);
        token = co_await signIn->validAccessToken();
        // A stop while the token was fetched ends the pass before any request.
        if (!self || !context || self->m_generation != generation)
            co_return PassStep::end;
        co_await self->sendMutation(row, token, *context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context || !signIn)
        co_return PassStep::end;
    if (self->m_generation != generation ||
        (failure && failureKind(failure) == FailureKind::cancelled)) {
        if (!self->m_isEnding)
            self->waitOutCutOffWrite(*row);
        co_return PassStep::end;
    }
    if (!failure) {
        try {
            context->remove(row);
            context->save();
            self->setErrorMessage(std::nullopt);
            self->setProcessingMutationID(std::nullopt);
            co_return PassStep::nextRow;
        } catch (const StoreError &) {
            // Google has the change; the row's deletion stays pending for
            // the next save, so it is never sent again. The failure shows.
            failure = std::current_exception();
        }
    }
    // The retry must not meet the same refused token until it expires.
    if (failureKind(failure) == FailureKind::unauthorized)
        signIn->discardRejectedAccessToken(token);
    co_return self->handleFailure(failure, row, generation, *signIn, *context);
}

// A stop cancels the pass and the row keeps its count and error. But a write
// cut off in flight may still be applied by Google: sent again at once, a
// newer edit would be overwritten by the older one landing late. The row,
// and its event's rows, wait for the transport's idle timeout, after which
// Google is taken to have settled it.
void CalendarMutationController::waitOutCutOffWrite(PendingCalendarMutation &row)
{
    row.setNotBefore(m_clock.now().addMSecs(m_transport->transferTimeout().count()));
}

CalendarMutationController::PassStep CalendarMutationController::handleFailure(
    const std::exception_ptr &failure, const std::shared_ptr<PendingCalendarMutation> &row,
    qint64 generation, GoogleSignInService &signIn, ModelContext &context)
{
    const QString description = describeFailure(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const GoogleSignInError &error) {
        if (error.errorCase() == GoogleSignInError::Case::sampleMode) {
            context.remove(row);
            trySave(context);
            setErrorMessage(std::nullopt);
            setProcessingMutationID(std::nullopt);
            return PassStep::nextRow;
        }
    } catch (const EventAccessError &) {
        if (row->kind() == Kind::update && row->accessSettingsJSON()) {
            row->setKind(Kind::accessReview);
            row->setLastError(description);
            trySave(context);
            setErrorMessage(description);
            setProcessingMutationID(std::nullopt);
            return PassStep::nextRow;
        }
    } catch (...) {
    }
    if (classifyWriteFailure(failure) == WriteFailureClass::refusedForGood) {
        settleRefusedForGood(row, description, context);
        trySave(context);
        setProcessingMutationID(std::nullopt);
        return PassStep::nextRow;
    }

    QueueRetry::countAttempt(*row, description);
    trySave(context);
    const bool creationRefused = [&] {
        try {
            std::rethrow_exception(failure);
        } catch (const CalendarSeriesCreationError &) {
            return true;
        } catch (...) {
            return false;
        }
    }();
    const QueueRetry retry(failure, row->kind() == Kind::create);
    setErrorMessage(creationRefused ? description
                                    : retry.message(retryWords, context.isInMemory()));
    m_waitsForNetwork = retry.waitsForNetwork();
    if (!m_retryTask && m_generation == generation)
        armRetryTask(retry.delay(row->attemptCount()), generation, signIn, context);
    setProcessingMutationID(std::nullopt);
    return isRowSpecificFailure(failure) ? PassStep::skipEvent : PassStep::end;
}

// Sent again, the same request meets the same refusal: retrying it would
// only hold the queue's message for ever. A delete is given up and the event
// comes back as Google has it; any other write stops, named, and holds back
// the later rows of its event until the user discards them in the editor.
void CalendarMutationController::settleRefusedForGood(
    const std::shared_ptr<PendingCalendarMutation> &row, const QString &description,
    ModelContext &context)
{
    if (row->kind() != Kind::remove) {
        row->setKind(Kind::refusedWrite);
        row->setLastError(description);
        setErrorMessage(refusedWriteMessage(row->title(), description));
        return;
    }
    context.remove(row);
    try {
        if (const auto record = context.fetchByKey<CalendarEventRecord>(row->eventRemoteKey())) {
            record->setDeleted(false);
            record->setLocalDeletedAt(std::nullopt);
            record->setLastLocalChangeAt(std::nullopt);
        }
    } catch (const StoreError &) {
        // The event stays hidden here until a sync brings it back.
    }
    m_refusedDeleteMessage =
        withDetail(deleteRefusedMessage.arg(ShownText::quotedTitle(row->title())), description);
    setErrorMessage(m_refusedDeleteMessage);
}

QString CalendarMutationController::refusedWriteMessage(const QString &title,
                                                        const QString &description)
{
    // Google's words are for a developer: they go behind the detail.
    return withDetail(refusedWriteStoppedMessage.arg(ShownText::quotedTitle(title)), description);
}

void CalendarMutationController::setHeldKindMessage(
    const QList<std::shared_ptr<PendingCalendarMutation>> &queue)
{
    // A named pair, not a structured binding: clang 14 (the fuzz build)
    // cannot capture a binding in a lambda.
    for (const auto &held : heldKindMessages) {
        if (std::any_of(queue.cbegin(), queue.cend(),
                        [&](const auto &row) { return row->kind() == held.first; }))
            setErrorMessage(held.second);
    }
}

// Another event's success cleared the message, yet a refused write still
// waits for the user.
void CalendarMutationController::showRefusedWrite(
    const QList<std::shared_ptr<PendingCalendarMutation>> &queue)
{
    for (const auto &row : queue) {
        if (row->kind() == Kind::refusedWrite) {
            setErrorMessage(
                refusedWriteMessage(row->title(), row->lastError().value_or(QString())));
            return;
        }
    }
}

void CalendarMutationController::armWakeUp(
    const QList<std::shared_ptr<PendingCalendarMutation>> &sendable, qint64 generation,
    GoogleSignInService &signIn, ModelContext &context)
{
    QList<QDateTime> wakeTimes;
    for (const auto &row : sendable) {
        if (row->notBefore())
            wakeTimes.append(*row->notBefore());
    }
    const std::optional<QDateTime> wakeAt = earliestDate(wakeTimes);
    if (!wakeAt || m_retryTask || m_generation != generation)
        return;
    const qint64 milliseconds = std::max<qint64>(0, m_clock.now().msecsTo(*wakeAt));
    armRetryTask(std::chrono::milliseconds(milliseconds), generation, signIn, context);
}

// A wake-up that fired while this pass ran counted on the pass to send its
// row. Without the queue the pass cannot tell when rows are due, so it looks
// again after the first back-off step.
void CalendarMutationController::retryUnreadQueue(qint64 generation, GoogleSignInService &signIn,
                                                  ModelContext &context)
{
    if (m_retryTask || m_generation != generation)
        return;
    armRetryTask(retryBackoffDelay(1), generation, signIn, context);
}

void CalendarMutationController::armRetryTask(std::chrono::milliseconds delay, qint64 generation,
                                              GoogleSignInService &signIn, ModelContext &context)
{
    m_retryTask = ++m_lastRetryTaskID;
    Q_EMIT hasRetryTaskChanged();
    delayedRetryTask(this, generation, *m_retryTask, delay.count(), &signIn, &context);
}

QCoro::Task<> CalendarMutationController::delayedRetryTask(CalendarMutationController *controller,
                                                           qint64 generation, quint64 taskID,
                                                           qint64 delayMilliseconds,
                                                           GoogleSignInService *signInService,
                                                           ModelContext *modelContext)
{
    const QPointer<CalendarMutationController> self(controller);
    const QPointer<GoogleSignInService> signIn(signInService);
    const QPointer<ModelContext> context(modelContext);
    Clock &clock = controller->m_clock;
    try {
        // A clock's sleep cannot be cancelled: a cancelled task wakes and does nothing.
        co_await clock.sleep(std::chrono::milliseconds(delayMilliseconds));
        if (!self || self->m_generation != generation || self->m_retryTask != taskID)
            co_return;
        self->cancelRetryTask();
        if (signIn && context)
            self->startProcessing(*signIn, *context);
    } catch (...) {
        // Nothing may escape a detached task.
    }
}

void CalendarMutationController::endPass(qint64 generation, ModelContext *context)
{
    setProcessingMutationID(std::nullopt);
    const auto rows = context ? fetchOrEmpty<PendingCalendarMutation>(*context)
                              : QList<std::shared_ptr<PendingCalendarMutation>>();
    // Unsaved changes keep the store's failure in view until they are stored.
    const bool unsaved = context && context->hasChanges();
    if ((rows.isEmpty() && !unsaved) || !m_errorMessage || m_errorMessage == m_refusedDeleteMessage)
        setErrorMessage(std::exchange(m_refusedDeleteMessage, std::nullopt));
    if (!rows.isEmpty() && !m_errorMessage)
        showRefusedWrite(rows);
    // Another write's failure holds the message: the given-up delete is named
    // beside it, and alone once that failure has passed.
    if (m_refusedDeleteMessage && m_errorMessage &&
        !mainMessage(*m_errorMessage).startsWith(mainMessage(*m_refusedDeleteMessage)))
        setErrorMessage(joinMessages(*m_refusedDeleteMessage, *m_errorMessage));
    if (m_generation == generation)
        setProcessing(false);
}

// --- Observable state ----------------------------------------------------------------

void CalendarMutationController::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void CalendarMutationController::setProcessing(bool value)
{
    if (m_isProcessing == value)
        return;
    m_isProcessing = value;
    Q_EMIT isProcessingChanged();
}

void CalendarMutationController::setProcessingMutationID(const std::optional<QUuid> &value)
{
    if (m_processingMutationID == value)
        return;
    m_processingMutationID = value;
    Q_EMIT processingMutationIDChanged();
}

void CalendarMutationController::cancelRetryTask()
{
    if (!m_retryTask)
        return;
    m_retryTask.reset();
    Q_EMIT hasRetryTaskChanged();
}

void CalendarMutationController::refuse(const QString &message)
{
    m_refusal = message;
    setErrorMessage(message);
}

QString CalendarMutationController::storeUnwritableLine() const
{
    if (!m_refusal)
        return storeUnwritableMessage;
    const QString joined = joinMessages(*m_refusal, storeUnwritableMessage);
    return m_errorMessage == m_refusal || m_errorMessage == joined ? joined
                                                                   : storeUnwritableMessage;
}
