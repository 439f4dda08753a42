#pragma once

#include "model/ModelKind.h"
#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

template<typename R> struct Column;

// One queued calendar edit, or the recorded plan and progress of a multi-step operation.
// Plain data: setters store the value and tell the owning context, nothing else.
class PendingCalendarMutation final : public Record
{
public:
    struct Data
    {
        QUuid id;
        QString kind;
        QString calendarID;
        QString eventRemoteKey;
        QString eventID;
        QString title;
        QDateTime start;
        QDateTime end;
        bool isAllDay = false;
        qint64 attemptCount = 0;
        std::optional<QString> lastError;
        QDateTime createdAt;
        std::optional<QDateTime> notBefore;
        std::optional<QString> notes;
        std::optional<QString> location;
        std::optional<QString> eventColorID;
        std::optional<QString> remindersJSON;
        std::optional<QString> accessSettingsJSON;
        std::optional<QString> previousAccessSettingsJSON;
        std::optional<QString> creationTimeZoneID;
        std::optional<QString> creationTimeZonesJSON;
        std::optional<QString> timeZoneChangeJSON;
        std::optional<QString> moveDestinationID;
        std::optional<QString> moveUID;
        std::optional<QString> moveState;
        std::optional<QString> moveResponseJSON;
        std::optional<QString> recurringEventID;
        std::optional<QString> seriesCreationJSON;
        std::optional<QString> seriesOperationJSON;
        std::optional<QString> seriesOperationState;
        // An update's EventEditedFields text; absent on rows queued before
        // updates recorded them, and on rows of other kinds.
        std::optional<QString> editedFieldsJSON;
        // When the row's latest request left. Stored before it leaves, so
        // that a store which cannot record the send holds the request back.
        std::optional<QDateTime> lastSentAt;

        friend bool operator==(const Data &, const Data &) = default;
    };

    using Key = QUuid;
    static constexpr ModelKind modelKind = ModelKind::pendingCalendar;
    static constexpr const char *tableName = "PendingCalendarMutation";

    PendingCalendarMutation(QString kind, QString calendarID, QString eventRemoteKey,
                            QString eventID, QString title, QDateTime start, QDateTime end,
                            bool isAllDay, std::optional<QDateTime> notBefore,
                            const QDateTime &createdAt = QDateTime::currentDateTimeUtc());
    // Materialises a stored row; only the store can call it.
    explicit PendingCalendarMutation(RecordAccess);

    QUuid id() const { return m_d.id; }
    const QString &kind() const { return m_d.kind; }
    const QString &calendarID() const { return m_d.calendarID; }
    const QString &eventRemoteKey() const { return m_d.eventRemoteKey; }
    const QString &eventID() const { return m_d.eventID; }
    const QString &title() const { return m_d.title; }
    const QDateTime &start() const { return m_d.start; }
    const QDateTime &end() const { return m_d.end; }
    bool isAllDay() const { return m_d.isAllDay; }
    qint64 attemptCount() const { return m_d.attemptCount; }
    const std::optional<QString> &lastError() const { return m_d.lastError; }
    const QDateTime &createdAt() const { return m_d.createdAt; }
    const std::optional<QDateTime> &notBefore() const { return m_d.notBefore; }
    const std::optional<QString> &notes() const { return m_d.notes; }
    const std::optional<QString> &location() const { return m_d.location; }
    const std::optional<QString> &eventColorID() const { return m_d.eventColorID; }
    const std::optional<QString> &remindersJSON() const { return m_d.remindersJSON; }
    const std::optional<QString> &accessSettingsJSON() const { return m_d.accessSettingsJSON; }
    const std::optional<QString> &previousAccessSettingsJSON() const
    {
        return m_d.previousAccessSettingsJSON;
    }
    const std::optional<QString> &creationTimeZoneID() const { return m_d.creationTimeZoneID; }
    const std::optional<QString> &creationTimeZonesJSON() const
    {
        return m_d.creationTimeZonesJSON;
    }
    const std::optional<QString> &timeZoneChangeJSON() const { return m_d.timeZoneChangeJSON; }
    const std::optional<QString> &moveDestinationID() const { return m_d.moveDestinationID; }
    const std::optional<QString> &moveUID() const { return m_d.moveUID; }
    const std::optional<QString> &moveState() const { return m_d.moveState; }
    const std::optional<QString> &moveResponseJSON() const { return m_d.moveResponseJSON; }
    const std::optional<QString> &recurringEventID() const { return m_d.recurringEventID; }
    const std::optional<QString> &seriesCreationJSON() const { return m_d.seriesCreationJSON; }
    const std::optional<QString> &seriesOperationJSON() const { return m_d.seriesOperationJSON; }
    const std::optional<QString> &seriesOperationState() const { return m_d.seriesOperationState; }
    const std::optional<QString> &editedFieldsJSON() const { return m_d.editedFieldsJSON; }
    const std::optional<QDateTime> &lastSentAt() const { return m_d.lastSentAt; }

    void setId(QUuid value) { assignUniqueKey(m_d.id, value); }
    void setKind(const QString &value) { assign(m_d.kind, value); }
    void setCalendarID(const QString &value) { assign(m_d.calendarID, value); }
    void setEventRemoteKey(const QString &value) { assign(m_d.eventRemoteKey, value); }
    void setEventID(const QString &value) { assign(m_d.eventID, value); }
    void setTitle(const QString &value) { assign(m_d.title, value); }
    void setStart(const QDateTime &value) { assign(m_d.start, value); }
    void setEnd(const QDateTime &value) { assign(m_d.end, value); }
    void setAllDay(bool value) { assign(m_d.isAllDay, value); }
    void setAttemptCount(qint64 value) { assign(m_d.attemptCount, value); }
    void setLastError(const std::optional<QString> &value) { assign(m_d.lastError, value); }
    void setCreatedAt(const QDateTime &value) { assign(m_d.createdAt, value); }
    void setNotBefore(const std::optional<QDateTime> &value) { assign(m_d.notBefore, value); }
    void setNotes(const std::optional<QString> &value) { assign(m_d.notes, value); }
    void setLocation(const std::optional<QString> &value) { assign(m_d.location, value); }
    void setEventColorID(const std::optional<QString> &value) { assign(m_d.eventColorID, value); }
    void setRemindersJSON(const std::optional<QString> &value) { assign(m_d.remindersJSON, value); }
    void setAccessSettingsJSON(const std::optional<QString> &value)
    {
        assign(m_d.accessSettingsJSON, value);
    }
    void setPreviousAccessSettingsJSON(const std::optional<QString> &value)
    {
        assign(m_d.previousAccessSettingsJSON, value);
    }
    void setCreationTimeZoneID(const std::optional<QString> &value)
    {
        assign(m_d.creationTimeZoneID, value);
    }
    void setCreationTimeZonesJSON(const std::optional<QString> &value)
    {
        assign(m_d.creationTimeZonesJSON, value);
    }
    void setTimeZoneChangeJSON(const std::optional<QString> &value)
    {
        assign(m_d.timeZoneChangeJSON, value);
    }
    void setMoveDestinationID(const std::optional<QString> &value)
    {
        assign(m_d.moveDestinationID, value);
    }
    void setMoveUID(const std::optional<QString> &value) { assign(m_d.moveUID, value); }
    void setMoveState(const std::optional<QString> &value) { assign(m_d.moveState, value); }
    void setMoveResponseJSON(const std::optional<QString> &value)
    {
        assign(m_d.moveResponseJSON, value);
    }
    void setRecurringEventID(const std::optional<QString> &value)
    {
        assign(m_d.recurringEventID, value);
    }
    void setSeriesCreationJSON(const std::optional<QString> &value)
    {
        assign(m_d.seriesCreationJSON, value);
    }
    void setSeriesOperationJSON(const std::optional<QString> &value)
    {
        assign(m_d.seriesOperationJSON, value);
    }
    void setSeriesOperationState(const std::optional<QString> &value)
    {
        assign(m_d.seriesOperationState, value);
    }
    void setEditedFieldsJSON(const std::optional<QString> &value)
    {
        assign(m_d.editedFieldsJSON, value);
    }
    void setLastSentAt(const std::optional<QDateTime> &value) { assign(m_d.lastSentAt, value); }
    static const Key &uniqueKey(const Data &data) { return data.id; }
    static const std::vector<Column<PendingCalendarMutation>> &columns();

private:
    friend class RecordAccess;
    Data m_d;
};
