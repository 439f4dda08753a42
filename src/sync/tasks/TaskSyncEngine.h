#pragma once

#include "platform/ApiRoot.h"
#include "platform/UrlBuilder.h"
#include "sync/tasks/CompletedCleanupPreview.h"
#include "sync/tasks/RemoteTask.h"
#include "sync/tasks/RemoteTaskList.h"
#include "sync/tasks/TaskListDeletionPreview.h"
#include "sync/tasks/TaskSyncSnapshot.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class HttpTransport;
struct HttpResponse;

// The only client of the Google Tasks API v1. It keeps no cache, no account
// and no token: every operation takes the access token from its caller and
// either returns Google's decoded answer or throws.
//
// Errors: TaskSyncError for a non-2xx answer (its status, never the body) and
// for a guarded write that refused; TaskListManagementError for refused list
// operations; HttpTransportError and JsonDecodeError pass through unchanged.
// Nothing is retried.
//
// Guarded writes read Google's state before they write, and either refuse,
// return without a request when Google already shows the wanted result, or
// send exactly one write, so that sending the same edit again after an
// unknown outcome does no harm.
//
// Operations take their arguments by value: they are coroutines and outlive
// the caller's expressions. The transport and the clock must outlive them.
class TaskSyncEngine
{
public:
    using Snapshot = TaskSyncSnapshot;
    // Run just before the clearing request of a clean-up; it throws to stop it.
    using BeforeSendGuard = std::function<void()>;
    using MoveGuard = std::function<void(const RemoteTask &)>;
    // Run with the task as Google holds it, once read, whatever follows.
    using TaskSeen = std::function<void(const RemoteTask &)>;
    using ListReadObserver = std::function<void(const QList<RemoteTask> &)>;

    TaskSyncEngine(HttpTransport &transport, const Clock &clock,
                   ApiRoot root = ApiRoot::googleTasks());

    // The name is trimmed and must hold 1 to 1,024 characters (graphemes).
    QCoro::Task<RemoteTaskList> createTaskList(QString name, QString accessToken);
    QCoro::Task<RemoteTaskList> renameTaskList(QString listID, QString name, QString accessToken);
    QCoro::Task<TaskListDeletionPreview> taskListDeletionPreview(QString listID,
                                                                 QString accessToken);
    // Deletes the list only while a fresh preview still equals `confirmed`.
    QCoro::Task<> deleteTaskList(TaskListDeletionPreview confirmed, QString accessToken);

    // All task lists, and for each list the tasks changed since its entry in
    // `updatedSince` (with two minutes of overlap), or all of them without an
    // entry or with one past Google's clock (see isAheadOfGoogle).
    // `onListRead` is given each list's tasks as they come, also when a later
    // request of the pull fails.
    QCoro::Task<Snapshot> fetchSnapshot(QString accessToken, QHash<QString, QDateTime> updatedSince,
                                        ListReadObserver onListRead = {});

    QCoro::Task<RemoteTask> createTask(QString listID, QString title, std::optional<QString> notes,
                                       std::optional<QString> dueDateKey, QString accessToken,
                                       std::optional<QString> parentTaskID = std::nullopt);
    // `fields` is sent as the JSON body as it is; a null member clears that
    // field. Gives the task as Google holds it after the write, when its
    // answer holds a readable task.
    QCoro::Task<std::optional<RemoteTask>> patchTask(QString listID, QString taskID,
                                                     QJsonObject fields, QString accessToken);
    // `beforeMove` is run with the task as Google holds it just before the
    // move request; it throws to stop it. `sentBefore`: an earlier request of
    // the same move may have reached Google, its answer lost; a source list
    // that refuses to be read then tells nothing of where the task is, and
    // the task counts as found in neither list (moveUnavailable).
    QCoro::Task<RemoteTask> moveTaskToList(QString sourceListID, QString taskID,
                                           QString destinationListID, QString accessToken,
                                           MoveGuard beforeMove = {}, bool sentBefore = false);
    // No parent: to the top level. The previous sibling is used only when it
    // is live and on the destination level. `seen` is run with the live task
    // as read before the move, even when the move is then refused.
    QCoro::Task<RemoteTask> reparentTask(QString listID, QString taskID,
                                         std::optional<QString> parentTaskID,
                                         std::optional<QString> previousTaskID, QString accessToken,
                                         TaskSeen seen = {});
    // Moves the task among the siblings under the parent it keeps; no previous
    // sibling puts it first. `seen` as for reparentTask.
    QCoro::Task<RemoteTask> reorderTask(QString listID, QString taskID,
                                        std::optional<QString> parentTaskID,
                                        std::optional<QString> previousTaskID, QString accessToken,
                                        TaskSeen seen = {});
    // No value when Google answers 404 or 410.
    QCoro::Task<std::optional<RemoteTask>> fetchTask(QString listID, QString taskID,
                                                     QString accessToken);
    QCoro::Task<> deleteTask(QString listID, QString taskID, QString accessToken);
    // False when Google answers 404 or 410 for the list.
    QCoro::Task<bool> hasTaskList(QString listID, QString accessToken);

    QCoro::Task<QList<RemoteTaskList>> fetchTaskLists(QString accessToken);
    QCoro::Task<CompletedCleanupPreview> completedCleanupPreview(QString listID,
                                                                 QString accessToken);
    // Clears only while a fresh preview still equals `confirmed`; nothing is
    // sent, and the guard not run, when there is nothing to clear.
    QCoro::Task<> clearCompletedTasks(CompletedCleanupPreview confirmed, QString accessToken,
                                      BeforeSendGuard beforeSend = {});
    // Every task of the list (completed, hidden, assigned and deleted ones
    // too), or only those updated since `updatedSince` minus two minutes.
    QCoro::Task<QList<RemoteTask>> fetchTasks(QString listID, std::optional<QDateTime> updatedSince,
                                              QString accessToken);
    // Given the tasks of every list read from here on, whatever the read is
    // for: a write's own check of a list shows its tasks as a pull would.
    void observeListReads(ListReadObserver observer) { m_listReadObserver = std::move(observer); }

    // The most a pull time may lie past the local clock when Google's answer
    // gives no time of its own.
    static constexpr qint64 latestPullSecondsAheadWithoutGoogleTime = 24 * 60 * 60;

private:
    // The items of every page, and Google's time (its "Date" header) when it
    // answered the first page, if it said one.
    template<typename Item> struct Listing
    {
        QList<Item> items;
        std::optional<QDateTime> answeredAt;
    };

    bool isAheadOfGoogle(const QDateTime &since, const std::optional<QDateTime> &googleNow) const;
    static std::optional<QDateTime> nextPullFrom(const std::optional<QDateTime> &googleNow,
                                                 const QList<RemoteTask> &tasks);
    // One authorised request whose answer body is not needed. `path` begins
    // with "/" and carries its identifiers already encoded.
    QCoro::Task<> send(QByteArray method, QString path, std::optional<QJsonObject> body,
                       QString accessToken);
    // Create ("POST" without a list ID) or rename ("PATCH" with one).
    QCoro::Task<RemoteTaskList> saveTaskList(QByteArray method, std::optional<QString> listID,
                                             QString name, QString accessToken);
    QCoro::Task<HttpResponse> request(QByteArray method, QString path, UrlBuilder::QueryItems query,
                                      std::optional<QJsonObject> body, QString accessToken);
    template<typename Item>
    QCoro::Task<QList<Item>> fetchPagedItems(QString path, UrlBuilder::QueryItems query,
                                             QString accessToken);
    template<typename Item>
    QCoro::Task<Listing<Item>> fetchListing(QString path, UrlBuilder::QueryItems query,
                                            QString accessToken);
    QCoro::Task<RemoteTask> sendMove(QString listID, QString taskID, UrlBuilder::QueryItems query,
                                     QString resultListID, QString accessToken);

    HttpTransport &m_transport;
    const Clock &m_clock;
    ApiRoot m_root;
    ListReadObserver m_listReadObserver;
};
