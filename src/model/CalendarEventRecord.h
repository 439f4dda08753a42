/*
 * Holds one calendar event as a block of plain values, m_d, which callers read through getters and
 * change through setters. The setters hand the field and the new value to assign() of the base
 * class, so no write by a caller goes straight to a member. Fields that are often missing sit in
 * two out-of-line blocks, reached by get() for reading and by a member pointer for writing. The
 * static functions serve the store and the queries: predicates to filter by, lookups in a context,
 * the unique key and the column list.
 */
#pragma once

#include "model/ModelKind.h"
#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModelContext;

// Declared without a body because columns() below only names it in the type of a returned
// reference. Code that walks the columns needs the full definition.
template<typename R> struct Column;

// A cached Google event, or an event created here that Google has not confirmed yet.
// Plain data: setters store the value and tell the owning context, nothing else.
class CalendarEventRecord final : public Record
{
public:
    // What few events carry, or only once their details have been synced:
    // kept out of line, so that a row without any of it stays small.
    struct Details
    {
        // An absent value and an empty text are two different states in these fields, and the
        // comparison below keeps them apart.
        std::optional<QString> colorHex;
        std::optional<QString> notes;
        std::optional<QString> location;
        std::optional<QString> eventColorID;
        std::optional<QString> remindersJSON;
        std::optional<QString> accessSettingsJSON;
        std::optional<QString> startTimeZoneID;
        std::optional<QString> endTimeZoneID;
        std::optional<QDateTime> lastLocalChangeAt;
        std::optional<QString> recurringEventID;
        std::optional<QString> recurrenceJSON;
        std::optional<QString> originalStartJSON;
        std::optional<QString> webURL;
        std::optional<QString> collaborationJSON;

        // Defaulted, so a field added above takes part in the comparison without further work.
        friend bool operator==(const Details &, const Details &) = default;
    };

    // The days of an all-day event, which most events are not.
    struct DayKeys
    {
        // The range index treats the end key as exclusive: an event whose end key is the day after
        // its start key covers one day.
        std::optional<QString> startDateKey;
        std::optional<QString> endDateKey;

        friend bool operator==(const DayKeys &, const DayKeys &) = default;
    };

    // The whole state of a record in one value. Two of them are equal when every field is, the
    // out-of-line blocks included.
    struct Data
    {
        // The unique key of the record, stored as its own text rather than computed from the two
        // IDs below.
        QString remoteKey;
        QString calendarID;
        QString remoteID;
        QString title;
        // These can be present and still hold an invalid QDateTime, so code that does arithmetic
        // with them has to test for both, as the range index does.
        std::optional<QDateTime> startAt;
        std::optional<QDateTime> endAt;
        OutOfLine<DayKeys> dayKeys;
        // Its presence alone marks the event as deleted for the range index; the time itself is
        // not looked at there.
        std::optional<QDateTime> localDeletedAt;
        // The occurrences of a series share it, as they share its ID.
        std::optional<QString> updatedAtRaw;
        // Decides which pair of times counts for the range index: the day keys when true, startAt
        // and endAt when false.
        bool isAllDay = false;
        bool isDeleted = false;
        // The flags start as false, so an absent field of a new record reads as not known yet
        // rather than as known to be empty.
        bool detailsSynced = false;
        bool optionsSynced = false;
        bool timeZonesSynced = false;
        bool recurrenceSynced = false;
        bool collaborationSynced = false;
        OutOfLine<Details> details;

        friend bool operator==(const Data &, const Data &) = default;
    };

    using Key = QString;
    static constexpr ModelKind modelKind = ModelKind::calendarEvent;
    static constexpr const char *tableName = "CalendarEventRecord";

    // Of the fields in Details only colorHex has a parameter. Notes, location, recurrence and the
    // rest, like the synced flags, are set afterwards through their setters.
    CalendarEventRecord(QString remoteKey, QString calendarID, QString remoteID, QString title,
                        std::optional<QDateTime> startAt, std::optional<QDateTime> endAt,
                        std::optional<QString> startDateKey, std::optional<QString> endDateKey,
                        bool isAllDay, bool isDeleted, std::optional<QDateTime> localDeletedAt,
                        std::optional<QString> updatedAtRaw, std::optional<QString> colorHex);
    // Materialises a stored row; only the store can call it.
    explicit CalendarEventRecord(RecordAccess);

    // The text, date and key getters return references into the record, not copies. Take a copy to
    // keep an old value across a setter call or beyond the life of the record.
    const QString &remoteKey() const { return m_d.remoteKey; }
    const QString &calendarID() const { return m_d.calendarID; }
    const QString &remoteID() const { return m_d.remoteID; }
    const QString &title() const { return m_d.title; }
    const std::optional<QDateTime> &startAt() const { return m_d.startAt; }
    const std::optional<QDateTime> &endAt() const { return m_d.endAt; }
    const std::optional<QString> &startDateKey() const { return m_d.dayKeys.get().startDateKey; }
    const std::optional<QString> &endDateKey() const { return m_d.dayKeys.get().endDateKey; }
    bool isAllDay() const { return m_d.isAllDay; }
    bool isDeleted() const { return m_d.isDeleted; }
    const std::optional<QDateTime> &localDeletedAt() const { return m_d.localDeletedAt; }
    const std::optional<QString> &updatedAtRaw() const { return m_d.updatedAtRaw; }
    const std::optional<QString> &colorHex() const { return m_d.details.get().colorHex; }
    const std::optional<QString> &notes() const { return m_d.details.get().notes; }
    const std::optional<QString> &location() const { return m_d.details.get().location; }
    bool detailsSynced() const { return m_d.detailsSynced; }
    const std::optional<QString> &eventColorID() const { return m_d.details.get().eventColorID; }
    const std::optional<QString> &remindersJSON() const { return m_d.details.get().remindersJSON; }
    bool optionsSynced() const { return m_d.optionsSynced; }
    const std::optional<QString> &accessSettingsJSON() const
    {
        return m_d.details.get().accessSettingsJSON;
    }
    const std::optional<QString> &startTimeZoneID() const
    {
        return m_d.details.get().startTimeZoneID;
    }
    const std::optional<QString> &endTimeZoneID() const { return m_d.details.get().endTimeZoneID; }
    bool timeZonesSynced() const { return m_d.timeZonesSynced; }
    const std::optional<QDateTime> &lastLocalChangeAt() const
    {
        return m_d.details.get().lastLocalChangeAt;
    }
    const std::optional<QString> &recurringEventID() const
    {
        return m_d.details.get().recurringEventID;
    }
    const std::optional<QString> &recurrenceJSON() const
    {
        return m_d.details.get().recurrenceJSON;
    }
    const std::optional<QString> &originalStartJSON() const
    {
        return m_d.details.get().originalStartJSON;
    }
    const std::optional<QString> &webURL() const { return m_d.details.get().webURL; }
    bool recurrenceSynced() const { return m_d.recurrenceSynced; }
    const std::optional<QString> &collaborationJSON() const
    {
        return m_d.details.get().collaborationJSON;
    }
    bool collaborationSynced() const { return m_d.collaborationSynced; }

    // Goes through assignUniqueKey() and not assign(), since this field is what uniqueKey()
    // returns.
    void setRemoteKey(const QString &value) { assignUniqueKey(m_d.remoteKey, value); }
    // Leaves remoteKey as it is. An event "b" moved from calendar "a" to "c" keeps the key "a|b"
    // until the caller also passes remoteKeyFor("c", "b") to setRemoteKey().
    void setCalendarID(const QString &value) { assign(m_d.calendarID, value); }
    void setRemoteID(const QString &value) { assign(m_d.remoteID, value); }
    void setTitle(const QString &value) { assign(m_d.title, value); }
    void setStartAt(const std::optional<QDateTime> &value) { assign(m_d.startAt, value); }
    void setEndAt(const std::optional<QDateTime> &value) { assign(m_d.endAt, value); }
    // Passes the block and a pointer to its member, so that the write goes through the OutOfLine
    // wrapper instead of round it. The setters for the fields of Details do the same.
    void setStartDateKey(const std::optional<QString> &value)
    {
        assign(m_d.dayKeys, &DayKeys::startDateKey, value);
    }
    void setEndDateKey(const std::optional<QString> &value)
    {
        assign(m_d.dayKeys, &DayKeys::endDateKey, value);
    }
    // Neither converts nor clears any time. An event switched to all-day without an end key is
    // found by no all-day query of the range index, so set the day keys along with it.
    void setAllDay(bool value) { assign(m_d.isAllDay, value); }
    // Independent of localDeletedAt: to bring an event back into the range index, this has to be
    // false and localDeletedAt absent.
    void setDeleted(bool value) { assign(m_d.isDeleted, value); }
    void setLocalDeletedAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.localDeletedAt, value);
    }
    void setUpdatedAtRaw(const std::optional<QString> &value) { assign(m_d.updatedAtRaw, value); }
    void setColorHex(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::colorHex, value);
    }
    void setNotes(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::notes, value);
    }
    void setLocation(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::location, value);
    }
    // Setting notes or location does not raise this flag; whoever fills the fields sets it as
    // well. The other synced flags work the same way.
    void setDetailsSynced(bool value) { assign(m_d.detailsSynced, value); }
    void setEventColorID(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::eventColorID, value);
    }
    void setRemindersJSON(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::remindersJSON, value);
    }
    void setOptionsSynced(bool value) { assign(m_d.optionsSynced, value); }
    void setAccessSettingsJSON(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::accessSettingsJSON, value);
    }
    void setStartTimeZoneID(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::startTimeZoneID, value);
    }
    void setEndTimeZoneID(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::endTimeZoneID, value);
    }
    void setTimeZonesSynced(bool value) { assign(m_d.timeZonesSynced, value); }
    // No other setter here stamps this time, so code that makes a local edit has to set it itself.
    void setLastLocalChangeAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.details, &Details::lastLocalChangeAt, value);
    }
    void setRecurringEventID(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::recurringEventID, value);
    }
    void setRecurrenceJSON(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::recurrenceJSON, value);
    }
    void setOriginalStartJSON(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::originalStartJSON, value);
    }
    void setWebURL(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::webURL, value);
    }
    void setRecurrenceSynced(bool value) { assign(m_d.recurrenceSynced, value); }
    void setCollaborationJSON(const std::optional<QString> &value)
    {
        assign(m_d.details, &Details::collaborationJSON, value);
    }
    void setCollaborationSynced(bool value) { assign(m_d.collaborationSynced, value); }

    // An occurrence of a recurring series; an empty series ID still counts.
    bool hasRecurringEventID() const { return recurringEventID().has_value(); }
    // Some field group has not been filled from Google yet.
    bool lacksDetails() const;
    // A plain event, or an occurrence whose first scheduled start is known;
    // false for a series master and for a Google event whose recurrence data
    // has not been synced yet.
    bool isSingleOccurrence() const;

    using Predicate = std::function<bool(const CalendarEventRecord &)>;
    using TextProperty = const QString &(CalendarEventRecord::*)() const;

    // The key of an event: its calendar ID and event ID joined by "|".
    static QString remoteKeyFor(const QString &calendarID, const QString &eventID);

    // Only getters that return a plain QString fit TextProperty, such as calendarID or title.
    // Those returning an optional text, such as notes, do not convert to it.
    static Predicate stringEqualsPredicate(TextProperty property, const QString &value);
    static Predicate calendarIDPredicate(const QString &calendarID);
    static Predicate needsDetailsPredicate(const QString &calendarID);

    // The cached event with this key, deleted or not; null when none is cached.
    static std::shared_ptr<CalendarEventRecord> fetchByRemoteKey(const QString &remoteKey,
                                                                 const ModelContext &context);
    // Whether the calendar still holds an event known to Google, not deleted
    // there or here, that lacks details; the sync then reloads the calendar in full.
    static bool hasEventsNeedingDetails(const QString &calendarID, const ModelContext &context);

    // Takes the bare data, so a key can be read without a record around it. The reference points
    // into `data` and must not outlive it.
    static const Key &uniqueKey(const Data &data) { return data.remoteKey; }
    static const std::vector<Column<CalendarEventRecord>> &columns();

private:
    // RecordAccess can reach m_d directly, and a write made that way passes neither assign() nor
    // assignUniqueKey().
    friend class RecordAccess;
    Data m_d;
};
