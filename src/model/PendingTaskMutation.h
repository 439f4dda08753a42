#pragma once

#include "model/ModelKind.h"
#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

template<typename R> struct Column;

// One local task edit that still has to reach Google.
// Plain data: setters store the value and tell the owning context, nothing else.
class PendingTaskMutation final : public Record
{
public:
    struct Data
    {
        QUuid id;
        QString kind;
        std::optional<QString> taskID;
        QString taskListID;
        std::optional<QString> title;
        std::optional<QString> notes;
        std::optional<QString> dueDateKey;
        bool clearDueDate = false;
        std::optional<QString> status;
        qint64 attemptCount = 0;
        std::optional<QString> lastError;
        QDateTime createdAt;
        std::optional<QDateTime> notBefore;
        std::optional<QString> destinationTaskListID;
        std::optional<QString> parentTaskID;
        std::optional<QString> previousSiblingTaskID;
        bool repeatCreateAttempted = false;
        std::optional<QDateTime> firstSentAt;
        // One of PendingTaskStop's texts while the row waits for the user.
        std::optional<QString> stopReason;
        // Reads of Google that could not tell where an unanswered send left
        // the task; bounded, across restarts, before the user is asked.
        qint64 lookupCount = 0;
        std::optional<QDateTime> lastSentAt;
        std::optional<QString> foundCopyRemoteID;

        friend bool operator==(const Data &, const Data &) = default;
    };

    using Key = QUuid;
    static constexpr ModelKind modelKind = ModelKind::pendingTask;
    static constexpr const char *tableName = "PendingTaskMutation";

    PendingTaskMutation(QString kind, std::optional<QString> taskID, QString taskListID,
                        std::optional<QString> title, std::optional<QString> notes,
                        std::optional<QString> dueDateKey, bool clearDueDate,
                        std::optional<QString> status, std::optional<QDateTime> notBefore,
                        const QDateTime &createdAt = QDateTime::currentDateTimeUtc());
    // Materialises a stored row; only the store can call it.
    explicit PendingTaskMutation(RecordAccess);

    QUuid id() const { return m_d.id; }
    const QString &kind() const { return m_d.kind; }
    const std::optional<QString> &taskID() const { return m_d.taskID; }
    const QString &taskListID() const { return m_d.taskListID; }
    const std::optional<QString> &title() const { return m_d.title; }
    const std::optional<QString> &notes() const { return m_d.notes; }
    const std::optional<QString> &dueDateKey() const { return m_d.dueDateKey; }
    bool clearDueDate() const { return m_d.clearDueDate; }
    const std::optional<QString> &status() const { return m_d.status; }
    qint64 attemptCount() const { return m_d.attemptCount; }
    const std::optional<QString> &lastError() const { return m_d.lastError; }
    const QDateTime &createdAt() const { return m_d.createdAt; }
    const std::optional<QDateTime> &notBefore() const { return m_d.notBefore; }
    const std::optional<QString> &destinationTaskListID() const
    {
        return m_d.destinationTaskListID;
    }
    // Why the row waits for the user; none while it goes by itself.
    const std::optional<QString> &stopReason() const { return m_d.stopReason; }
    bool requiresAttention() const { return m_d.stopReason.has_value(); }
    const std::optional<QString> &parentTaskID() const { return m_d.parentTaskID; }
    const std::optional<QString> &previousSiblingTaskID() const
    {
        return m_d.previousSiblingTaskID;
    }
    bool repeatCreateAttempted() const { return m_d.repeatCreateAttempted; }
    // A create's: when it first went to Google in its list (for one kept in
    // another list after its own was deleted, the keep), so that Google can
    // have made no copy of it there before. Absent while that is not known
    // (a row stored before the field, or whose send no save recorded).
    const std::optional<QDateTime> &firstSentAt() const { return m_d.firstSentAt; }
    qint64 lookupCount() const { return m_d.lookupCount; }
    // A create's: when its request last left for Google, stored before it
    // left; absent before any send, and again once a send is known to have
    // made nothing. Google may apply a request long after its answer was
    // lost, so this, not the first send, bounds when a read can show it.
    const std::optional<QDateTime> &lastSentAt() const { return m_d.lastSentAt; }
    // A move's whose answer was lost: Google's identifier of the copy that a
    // pull told apart as the moved task while it still could. It stays the
    // task's even after another device edits it.
    const std::optional<QString> &foundCopyRemoteID() const { return m_d.foundCopyRemoteID; }

    void setId(QUuid value) { assignUniqueKey(m_d.id, value); }
    void setKind(const QString &value) { assign(m_d.kind, value); }
    void setTaskID(const std::optional<QString> &value) { assign(m_d.taskID, value); }
    void setTaskListID(const QString &value) { assign(m_d.taskListID, value); }
    void setTitle(const std::optional<QString> &value) { assign(m_d.title, value); }
    void setNotes(const std::optional<QString> &value) { assign(m_d.notes, value); }
    void setDueDateKey(const std::optional<QString> &value) { assign(m_d.dueDateKey, value); }
    void setClearDueDate(bool value) { assign(m_d.clearDueDate, value); }
    void setStatus(const std::optional<QString> &value) { assign(m_d.status, value); }
    void setAttemptCount(qint64 value) { assign(m_d.attemptCount, value); }
    void setLastError(const std::optional<QString> &value) { assign(m_d.lastError, value); }
    void setCreatedAt(const QDateTime &value) { assign(m_d.createdAt, value); }
    void setNotBefore(const std::optional<QDateTime> &value) { assign(m_d.notBefore, value); }
    void setDestinationTaskListID(const std::optional<QString> &value)
    {
        assign(m_d.destinationTaskListID, value);
    }
    void setStopReason(const std::optional<QString> &value) { assign(m_d.stopReason, value); }
    void setParentTaskID(const std::optional<QString> &value) { assign(m_d.parentTaskID, value); }
    void setPreviousSiblingTaskID(const std::optional<QString> &value)
    {
        assign(m_d.previousSiblingTaskID, value);
    }
    void setRepeatCreateAttempted(bool value) { assign(m_d.repeatCreateAttempted, value); }
    void setFirstSentAt(const std::optional<QDateTime> &value) { assign(m_d.firstSentAt, value); }
    void setLookupCount(qint64 value) { assign(m_d.lookupCount, value); }
    void setLastSentAt(const std::optional<QDateTime> &value) { assign(m_d.lastSentAt, value); }
    void setFoundCopyRemoteID(const std::optional<QString> &value)
    {
        assign(m_d.foundCopyRemoteID, value);
    }
    static const Key &uniqueKey(const Data &data) { return data.id; }
    static const std::vector<Column<PendingTaskMutation>> &columns();

private:
    friend class RecordAccess;
    Data m_d;
};
