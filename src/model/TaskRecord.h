#pragma once

#include "model/ModelKind.h"
#include "model/Record.h"
#include "model/TaskRepeatRule.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

template<typename R> struct Column;

// A cached Google task, or a task created here that Google has not confirmed yet.
// Plain data: setters store the value and tell the owning context, nothing else.
class TaskRecord final : public Record
{
public:
    // What only this machine sets, and on few tasks: kept out of line, so
    // that a task without any of it stays small.
    struct Local
    {
        std::optional<QString> pendingError;
        std::optional<QDateTime> lastLocalMoveAt;
        std::optional<QString> repeatRuleJSON;
        std::optional<QString> repeatAdvancedTo;
        std::optional<QString> repeatPreviewSourceID;

        friend bool operator==(const Local &, const Local &) = default;
    };

    struct Data
    {
        QString remoteID;
        QString taskListID;
        QString title;
        std::optional<QString> notes;
        QString status;
        std::optional<QString> dueDateKey;
        std::optional<QString> updatedAtRaw;
        bool isDeleted = false;
        std::optional<QDateTime> localDeletedAt;
        std::optional<QString> parentTaskID;
        std::optional<QString> remotePosition;
        std::optional<QString> webViewLink;
        bool isHidden = false;
        std::optional<QString> relatedLinksJSON;
        std::optional<QString> assignmentLink;
        std::optional<QString> assignmentSurface;
        std::optional<QString> assignmentDetailsJSON;
        bool isAssigned = false;
        bool organizationMetadataSynced = false;
        OutOfLine<Local> local;

        friend bool operator==(const Data &, const Data &) = default;
    };

    using Key = QString;
    static constexpr ModelKind modelKind = ModelKind::task;
    static constexpr const char *tableName = "TaskRecord";

    TaskRecord(QString remoteID, QString taskListID, QString title, std::optional<QString> notes,
               QString status, std::optional<QString> dueDateKey,
               std::optional<QString> updatedAtRaw, bool isDeleted,
               std::optional<QDateTime> localDeletedAt, std::optional<QString> pendingError);
    // Materialises a stored row; only the store can call it.
    explicit TaskRecord(RecordAccess);

    const QString &remoteID() const { return m_d.remoteID; }
    const QString &taskListID() const { return m_d.taskListID; }
    const QString &title() const { return m_d.title; }
    const std::optional<QString> &notes() const { return m_d.notes; }
    const QString &status() const { return m_d.status; }
    const std::optional<QString> &dueDateKey() const { return m_d.dueDateKey; }
    const std::optional<QString> &updatedAtRaw() const { return m_d.updatedAtRaw; }
    bool isDeleted() const { return m_d.isDeleted; }
    const std::optional<QDateTime> &localDeletedAt() const { return m_d.localDeletedAt; }
    const std::optional<QString> &pendingError() const { return m_d.local.get().pendingError; }
    const std::optional<QString> &parentTaskID() const { return m_d.parentTaskID; }
    const std::optional<QString> &remotePosition() const { return m_d.remotePosition; }
    const std::optional<QString> &webViewLink() const { return m_d.webViewLink; }
    bool isHidden() const { return m_d.isHidden; }
    const std::optional<QString> &relatedLinksJSON() const { return m_d.relatedLinksJSON; }
    const std::optional<QString> &assignmentLink() const { return m_d.assignmentLink; }
    const std::optional<QString> &assignmentSurface() const { return m_d.assignmentSurface; }
    const std::optional<QString> &assignmentDetailsJSON() const
    {
        return m_d.assignmentDetailsJSON;
    }
    bool isAssigned() const { return m_d.isAssigned; }
    bool organizationMetadataSynced() const { return m_d.organizationMetadataSynced; }
    const std::optional<QDateTime> &lastLocalMoveAt() const
    {
        return m_d.local.get().lastLocalMoveAt;
    }
    const std::optional<QString> &repeatRuleJSON() const { return m_d.local.get().repeatRuleJSON; }
    const std::optional<QString> &repeatAdvancedTo() const
    {
        return m_d.local.get().repeatAdvancedTo;
    }
    const std::optional<QString> &repeatPreviewSourceID() const
    {
        return m_d.local.get().repeatPreviewSourceID;
    }

    void setRemoteID(const QString &value) { assignUniqueKey(m_d.remoteID, value); }
    void setTaskListID(const QString &value) { assign(m_d.taskListID, value); }
    void setTitle(const QString &value) { assign(m_d.title, value); }
    void setNotes(const std::optional<QString> &value) { assign(m_d.notes, value); }
    void setStatus(const QString &value) { assign(m_d.status, value); }
    void setDueDateKey(const std::optional<QString> &value) { assign(m_d.dueDateKey, value); }
    void setUpdatedAtRaw(const std::optional<QString> &value) { assign(m_d.updatedAtRaw, value); }
    void setDeleted(bool value) { assign(m_d.isDeleted, value); }
    void setLocalDeletedAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.localDeletedAt, value);
    }
    void setPendingError(const std::optional<QString> &value)
    {
        assign(m_d.local, &Local::pendingError, value);
    }
    void setParentTaskID(const std::optional<QString> &value) { assign(m_d.parentTaskID, value); }
    void setRemotePosition(const std::optional<QString> &value)
    {
        assign(m_d.remotePosition, value);
    }
    void setWebViewLink(const std::optional<QString> &value) { assign(m_d.webViewLink, value); }
    void setHidden(bool value) { assign(m_d.isHidden, value); }
    void setRelatedLinksJSON(const std::optional<QString> &value)
    {
        assign(m_d.relatedLinksJSON, value);
    }
    void setAssignmentLink(const std::optional<QString> &value)
    {
        assign(m_d.assignmentLink, value);
    }
    void setAssignmentSurface(const std::optional<QString> &value)
    {
        assign(m_d.assignmentSurface, value);
    }
    void setAssignmentDetailsJSON(const std::optional<QString> &value)
    {
        assign(m_d.assignmentDetailsJSON, value);
    }
    void setAssigned(bool value) { assign(m_d.isAssigned, value); }
    void setOrganizationMetadataSynced(bool value)
    {
        assign(m_d.organizationMetadataSynced, value);
    }
    void setLastLocalMoveAt(const std::optional<QDateTime> &value)
    {
        assign(m_d.local, &Local::lastLocalMoveAt, value);
    }
    void setRepeatRuleJSON(const std::optional<QString> &value)
    {
        assign(m_d.local, &Local::repeatRuleJSON, value);
    }
    void setRepeatAdvancedTo(const std::optional<QString> &value)
    {
        assign(m_d.local, &Local::repeatAdvancedTo, value);
    }
    void setRepeatPreviewSourceID(const std::optional<QString> &value)
    {
        assign(m_d.local, &Local::repeatPreviewSourceID, value);
    }

    // Sibling order as Google orders siblings: by position text (a task with a
    // position before one without), then by title in the locale's order, then by
    // remoteID. A strict total order over distinct remote IDs, so any sort may use it.
    static bool orderedBefore(const TaskRecord &a, const TaskRecord &b);
    // Whether `candidate` is a live task with the same list and parent as
    // `reference`. Only the candidate's deletion fields count.
    static bool isSibling(const TaskRecord &candidate, const TaskRecord &reference);
    // The remoteID of the live sibling among `tasks` directly before this task in
    // sibling order, as a move request names it. No value for the first sibling,
    // for a task not among them or not live, and when that sibling is still a
    // "local-" task that Google does not know.
    std::optional<QString> previousSiblingID(const QList<std::shared_ptr<TaskRecord>> &tasks) const;
    // "taskListID|remoteID"; a parent is only ever looked for in the task's own list.
    QString hierarchyKey() const;
    // "taskListID|parentTaskID", or no value for a task without a parent.
    std::optional<QString> parentHierarchyKey() const;

    // The rule stored in repeatRuleJSON; no value when there is none or it does not decode.
    std::optional<TaskRepeatRule> repeatRule() const
    {
        return TaskRepeatRule::decode(repeatRuleJSON());
    }

    // In-memory rows that show future occurrences of a repeating task; they
    // never reach the store, and local edits refuse them.
    bool isRepeatPreview() const { return !canBeStored(m_d); }
    static const Key &uniqueKey(const Data &data) { return data.remoteID; }
    static const std::vector<Column<TaskRecord>> &columns();
    static bool canBeStored(const Data &data);

    static inline const QString statusNeedsAction = QStringLiteral("needsAction");
    static inline const QString statusCompleted = QStringLiteral("completed");
    static inline const QString repeatPreviewPrefix = QStringLiteral("preview-repeat-");

private:
    friend class RecordAccess;
    Data m_d;
};
