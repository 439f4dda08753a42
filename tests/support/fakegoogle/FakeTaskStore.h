#pragma once

#include "fakegoogle/FakeTaskList.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class FakeStamper;

// The Google Tasks data of one account, kept the way Google keeps it:
// - every write stamps a new `updated` and etag on what it changes;
// - deleting a task keeps it, marked deleted (its subtasks too); clearing a
//   list hides its completed tasks;
// - tasks nest one level deep: a subtask never has subtasks;
// - positions are 20-digit texts ordering the siblings under one parent; a
//   task inserted without `previous` goes first.
// Every operation refuses what Google refuses by throwing FakeGoogleError.
// Tests call the same operations to change data "as another client".
class FakeTaskStore
{
public:
    static const QString defaultListAlias; // "@default"

    explicit FakeTaskStore(FakeStamper &stamper);

    // --- Task lists, in creation order ------------------------------------------
    QList<FakeTaskList> taskLists() const;
    // "@default" names the default list (the first one created).
    FakeTaskList taskList(const QString &listId) const;
    // `id` empty: a new Google-like identifier.
    FakeTaskList insertList(const QString &title, const QString &id = {});
    FakeTaskList renameList(const QString &listId, const QString &title);
    void deleteList(const QString &listId);

    // --- Tasks -------------------------------------------------------------------
    // Every task of the list, deleted and hidden ones included: each top-level
    // task by position, followed by its subtasks by position.
    QList<FakeTask> tasks(const QString &listId) const;
    FakeTask task(const QString &listId, const QString &taskId) const;
    // `fields` holds what a client may send: title, notes, status, due, completed, deleted.
    FakeTask insertTask(const QString &listId, const QJsonObject &fields,
                        const QString &parent = {}, const QString &previous = {});
    FakeTask patchTask(const QString &listId, const QString &taskId, const QJsonObject &fields);
    // An empty `destinationList` keeps the task in its list.
    FakeTask moveTask(const QString &listId, const QString &taskId, const QString &parent,
                      const QString &previous, const QString &destinationList = {});
    void deleteTask(const QString &listId, const QString &taskId);
    // Makes a move to another list answer with a new task ID, as Google may;
    // the task is then gone under its old ID. Off by default.
    void setCrossListMoveGivesNewId(bool enabled);
    // Hides every completed task of the list.
    void clear(const QString &listId);

    // For seeding only: adds a task after its last sibling with fields no
    // client may write (id, hidden, links, assignmentInfo) besides the others.
    FakeTask seedTask(const QString &listId, const QJsonObject &resource,
                      const QString &parent = {});

    // The fields a client may write in a task body.
    static const QStringList writableTaskFields;
    // Everything Google accepts in a task body; the output-only ones are ignored.
    static const QStringList knownTaskFields;

private:
    FakeTaskList &list(const QString &listId);
    const FakeTaskList &list(const QString &listId) const;
    FakeTask &taskIn(FakeTaskList &list, const QString &taskId);
    void applyFields(FakeTask &task, const QJsonObject &fields);
    void stamp(FakeTask &task);
    void stamp(FakeTaskList &list);
    QString newId(const QString &kind);

    void checkParent(FakeTaskList &list, const FakeTask *moving, const QString &parent);
    quint64 placeAfter(FakeTaskList &list, const QString &parent, const QString &previous,
                       const QString &movingId);
    QList<FakeTask *> siblings(FakeTaskList &list, const QString &parent,
                               const QString &excludedId);

    FakeStamper &m_stamper;
    QList<FakeTaskList> m_lists;
    bool m_crossListMoveGivesNewId = false;
};
