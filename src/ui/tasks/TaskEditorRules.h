#pragma once

#include "model/TaskRepeatRule.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ModelContext;
class PendingTaskMutation;
class TaskListRecord;
class TaskRecord;
struct TaskEditorForm;

// What the task editor allows, decided afresh from the cache on every call:
// whether the list, the repeat and the parent may be chosen, which tasks may
// be parents, whether the form may be saved and which repeat rule it saves.
// Assigned tasks keep their list, parent and notes; a task whose move or
// parent change is still queued keeps them until Google has it.
//
// A failed fetch counts as finding nothing. The context must outlive the rules.
class TaskEditorRules
{
public:
    // `task`: the edited task; null while a new task is made.
    TaskEditorRules(std::shared_ptr<TaskRecord> task, const ModelContext &context);

    bool canChangeList(const TaskEditorForm &form) const;
    bool canRepeat(const TaskEditorForm &form) const;
    // A repeating task that cannot take a repeat choice now (completed, or
    // the parent of open subtasks) keeps its stored rule as it is.
    bool keepsStoredRepeat(const TaskEditorForm &form) const;
    bool canSave(const TaskEditorForm &form,
                 const QList<std::shared_ptr<TaskListRecord>> &taskLists) const;
    bool canChooseParent(const TaskEditorForm &form) const;
    bool isParentCandidate(const TaskRecord &candidate, const TaskEditorForm &form,
                           const QString &search) const;
    // The open tasks that may be parents, in title order.
    QList<std::shared_ptr<TaskRecord>> parentCandidates(const TaskEditorForm &form,
                                                        const QString &search) const;
    QString selectedParentTitle(const TaskEditorForm &form) const;
    // The rule to save: the stored one when neither day nor frequency
    // changed, the same series re-anchored at the chosen day when one did, a
    // new series when there was none; no rule when repeating is off or not
    // possible. `today` stands in for a missing day.
    std::optional<TaskRepeatRule> repeatRuleForSave(const TaskEditorForm &form,
                                                    const QDate &today) const;

    // The line under the list button: the last send's error, the waiting
    // move, or why the list is fixed; no value when none applies.
    struct Note
    {
        QString text;
        bool isError = false;
    };
    std::optional<Note> listNote(const TaskEditorForm &form) const;
    QString parentNote() const;

    bool hasLiveChildren() const;
    // Whether a queued change of the edited task is stopped and waits for the
    // user: Google refused it, or its outcome needs a look.
    bool hasStoppedChange() const;
    bool hasPendingMutation(const QStringList &kinds, const std::optional<QString> &taskID) const;

    static inline const QString noParentTitle = QStringLiteral("なし（単独タスク）");
    static inline const QString unknownParentTitle = QStringLiteral("表示外の親タスク");
    static inline const QString pendingMoveNote =
        QStringLiteral("リスト移動を送信待ちです。成功するまでは元のリストに表示されます。");
    static inline const QString fixedListNote = QStringLiteral(
        "同期前・子タスク・子タスクを持つタスク・割り当てタスクの移動には未対応です。");
    static inline const QString pendingReparentNote =
        QStringLiteral("親タスクの変更を送信待ちです。成功後に表示が変わります。");
    static inline const QString parentHelpNote =
        QStringLiteral("親を選ぶとサブタスクに、なしを選ぶと単独タスクになります。");

private:
    QList<std::shared_ptr<PendingTaskMutation>> pendingMutations() const;
    QList<std::shared_ptr<TaskRecord>> openTasks() const;
    bool isCompleted() const;

    std::shared_ptr<TaskRecord> m_task;
    const ModelContext &m_context;
};
