/*
 * Holds the state of one calendar and passes changes on to the context that owns the record.
 * Values live in a nested Data struct; getters read from it, and setters go through the assign
 * functions inherited from Record instead of writing the field themselves. The remote ID doubles
 * as the unique key, so it has a setter path of its own. Setters do not adjust related fields,
 * which leaves the caller to keep flags that belong together consistent.
 */
#pragma once

#include "model/ModelKind.h"
#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

template<typename R> struct Column;

// A calendar of the signed-in account.
// Plain data: setters store the value and tell the owning context, nothing else.
class CalendarRecord final : public Record
{
public:
    // Stored state is kept apart from the record so that columns() can name each field by member
    // pointer and two states can be compared as a whole.
    struct Data
    {
        QString remoteID;
        QString title;
        // No value and an empty text are different states in the optional fields, and they compare
        // as unequal.
        std::optional<QString> colorHex;
        bool isPrimary = false;
        bool isVisible = false;
        // With this default, canWrite() is false until a role that allows writing is set.
        QString accessRole = QStringLiteral("reader");
        bool isDefaultWriteTarget = false;
        bool isEditable = false;
        bool visibilityInitialized = false;
        std::optional<QString> syncToken;
        std::optional<QDateTime> lastFullSyncAt;
        bool shownBeforeUnlisted = false;
        bool writeTargetBeforeUnlisted = false;

        // Being defaulted, the comparison takes in new fields without any change here.
        friend bool operator==(const Data &, const Data &) = default;
    };

    using Key = QString;
    static constexpr ModelKind modelKind = ModelKind::calendar;
    static constexpr const char *tableName = "CalendarRecord";

    CalendarRecord(QString remoteID, QString title, std::optional<QString> colorHex, bool isPrimary,
                   bool isVisible, QString accessRole, bool isDefaultWriteTarget,
                   bool visibilityInitialized, std::optional<QString> syncToken,
                   std::optional<QDateTime> lastFullSyncAt);
    // Materialises a stored row; only the store can call it.
    explicit CalendarRecord(RecordAccess);

    // The getters that return a reference point into m_d, so a later setter call changes what the
    // reference shows. Copy the value first if the old one is still needed.
    const QString &remoteID() const { return m_d.remoteID; }
    const QString &title() const { return m_d.title; }
    const std::optional<QString> &colorHex() const { return m_d.colorHex; }
    bool isPrimary() const { return m_d.isPrimary; }
    bool isVisible() const { return m_d.isVisible; }
    const QString &accessRole() const { return m_d.accessRole; }
    bool isDefaultWriteTarget() const { return m_d.isDefaultWriteTarget; }
    bool isEditable() const { return m_d.isEditable; }
    bool visibilityInitialized() const { return m_d.visibilityInitialized; }
    const std::optional<QString> &syncToken() const { return m_d.syncToken; }
    const std::optional<QDateTime> &lastFullSyncAt() const { return m_d.lastFullSyncAt; }
    // The calendar-list sync unticked the calendar, or took away its default
    // write target, only because Google stopped listing it; listing it again
    // gives it back. A choice of the user clears the tick's flag.
    bool wasShownBeforeUnlisted() const { return m_d.shownBeforeUnlisted; }
    bool wasWriteTargetBeforeUnlisted() const { return m_d.writeTargetBeforeUnlisted; }

    // The remote ID is the key returned by uniqueKey() and has a unique column, so it goes through
    // assignUniqueKey() and not the plain assign().
    void setRemoteID(const QString &value) { assignUniqueKey(m_d.remoteID, value); }
    void setTitle(const QString &value) { assign(m_d.title, value); }
    void setColorHex(const std::optional<QString> &value) { assign(m_d.colorHex, value); }
    void setPrimary(bool value) { assign(m_d.isPrimary, value); }
    // Leaves shownBeforeUnlisted as it is; code that records a choice of the user has to clear
    // that flag itself.
    void setVisible(bool value) { assign(m_d.isVisible, value); }
    // canWrite() follows the new role at once, but isEditable is a separate stored field and does
    // not change with it.
    void setAccessRole(const QString &value) { assign(m_d.accessRole, value); }
    // Affects this record alone; the flag of a calendar that was the default before is not
    // cleared.
    void setDefaultWriteTarget(bool value) { assign(m_d.isDefaultWriteTarget, value); }
    void setEditable(bool value) { assign(m_d.isEditable, value); }
    void setVisibilityInitialized(bool value) { assign(m_d.visibilityInitialized, value); }
    void setSyncToken(const std::optional<QString> &value) { assign(m_d.syncToken, value); }
    void setLastFullSyncAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.lastFullSyncAt, value);
    }
    void setShownBeforeUnlisted(bool value) { assign(m_d.shownBeforeUnlisted, value); }
    void setWriteTargetBeforeUnlisted(bool value) { assign(m_d.writeTargetBeforeUnlisted, value); }

    // Write access is judged from the access role alone.
    bool canWrite() const;
    bool matchesRemoteID(const QString &remoteID) const { return m_d.remoteID == remoteID; }
    // Takes the Data and not the record, so the key can be read from any copy of the state. The
    // result refers into `data` and must not outlive it.
    static const Key &uniqueKey(const Data &data) { return data.remoteID; }
    static const std::vector<Column<CalendarRecord>> &columns();

private:
    // Lets RecordAccess reach m_d directly, past the setters.
    friend class RecordAccess;
    Data m_d;
};
