#pragma once

#include "model/ModelKind.h"
#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

template<typename R> struct Column;

// A cached Google task list.
// Plain data: setters store the value and tell the owning context, nothing else.
class TaskListRecord final : public Record
{
public:
    struct Data
    {
        QString remoteID;
        QString title;
        bool isVisible = true;
        std::optional<QString> updatedAtRaw;
        std::optional<QDateTime> lastTasksSyncAt;
        std::optional<QDateTime> localDeletedAt;
        std::optional<QDateTime> lastLocalChangeAt;
        bool shownBeforeUnlisted = false;
        bool unlistedOnGoogle = false;

        friend bool operator==(const Data &, const Data &) = default;
    };

    using Key = QString;
    static constexpr ModelKind modelKind = ModelKind::taskList;
    static constexpr const char *tableName = "TaskListRecord";

    TaskListRecord(QString remoteID, QString title, bool isVisible,
                   std::optional<QString> updatedAtRaw, std::optional<QDateTime> lastTasksSyncAt);
    // Materialises a stored row; only the store can call it.
    explicit TaskListRecord(RecordAccess);

    const QString &remoteID() const { return m_d.remoteID; }
    const QString &title() const { return m_d.title; }
    bool isVisible() const { return m_d.isVisible; }
    const std::optional<QString> &updatedAtRaw() const { return m_d.updatedAtRaw; }
    const std::optional<QDateTime> &lastTasksSyncAt() const { return m_d.lastTasksSyncAt; }
    const std::optional<QDateTime> &localDeletedAt() const { return m_d.localDeletedAt; }
    const std::optional<QDateTime> &lastLocalChangeAt() const { return m_d.lastLocalChangeAt; }
    // The pull unticked the list only because Google stopped listing it, so
    // listing it again ticks it again. A choice of the user clears it.
    bool wasShownBeforeUnlisted() const { return m_d.shownBeforeUnlisted; }
    // Google's last list of task lists left it out, whether it was ticked or
    // not and whatever the user chose since: a task written there would fail.
    bool isUnlistedOnGoogle() const { return m_d.unlistedOnGoogle; }

    void setRemoteID(const QString &value) { assignUniqueKey(m_d.remoteID, value); }
    void setTitle(const QString &value) { assign(m_d.title, value); }
    void setVisible(bool value) { assign(m_d.isVisible, value); }
    void setUpdatedAtRaw(const std::optional<QString> &value) { assign(m_d.updatedAtRaw, value); }
    void setLastTasksSyncAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.lastTasksSyncAt, value);
    }
    void setLocalDeletedAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.localDeletedAt, value);
    }
    void setLastLocalChangeAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.lastLocalChangeAt, value);
    }
    void setShownBeforeUnlisted(bool value) { assign(m_d.shownBeforeUnlisted, value); }
    void setUnlistedOnGoogle(bool value) { assign(m_d.unlistedOnGoogle, value); }
    static const Key &uniqueKey(const Data &data) { return data.remoteID; }
    static const std::vector<Column<TaskListRecord>> &columns();

private:
    friend class RecordAccess;
    Data m_d;
};
