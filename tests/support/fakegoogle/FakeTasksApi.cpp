#include "fakegoogle/FakeTasksApi.h"

#include "fakegoogle/FakeAccount.h"
#include "fakegoogle/FakeBody.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakePage.h"
#include "fakegoogle/FakeQuery.h"
#include "fakegoogle/FakeRouter.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Made on call: the scopes are globals of another file, which may not be set
// up yet while this file's globals are.
QStringList readScopes()
{
    return {FakeOAuth::tasksScope, FakeOAuth::tasksReadonlyScope};
}
QStringList writeScopes()
{
    return {FakeOAuth::tasksScope};
}

QStringList listsPath(const QStringList &more = {})
{
    return QStringList{u"tasks"_s, u"v1"_s, u"users"_s, u"@me"_s, u"lists"_s} + more;
}

QStringList tasksPath(const QStringList &more = {})
{
    return QStringList{u"tasks"_s, u"v1"_s, u"lists"_s, u"{}"_s} + more;
}

FakeTaskStore &store(const FakeRouteCall &call)
{
    return call.account->tasks;
}

// The ID that Google shows for a list named in the path ("@default" resolved).
QString listIdOf(const FakeRouteCall &call)
{
    return store(call).taskList(call.params.value(0)).id;
}

QString queryText(const FakeRouteCall &call, const QString &name)
{
    return call.request.queryValue(name).value_or(QString());
}

// A title sent for a task list: text, and nothing but the title besides output-only members.
QString listTitle(const FakeRouteCall &call)
{
    const QJsonObject body = FakeBody::parse(
        call.request, {u"kind"_s, u"id"_s, u"etag"_s, u"title"_s, u"updated"_s, u"selfLink"_s});
    return FakeBody::text(body, u"title"_s).value_or(QString());
}

FakeHttpResponse listTaskLists(const FakeRouteCall &call)
{
    const FakeQuery query(call.request);
    FakePage page(query.string(u"pageToken"_s), u"tasklists"_s);
    QList<QJsonObject> lists;
    for (const FakeTaskList &list : store(call).taskLists())
        lists.append(list.toJson(call.baseUrl));
    const QJsonArray items =
        page.take(lists, call.pageSize(query.integer(u"maxResults"_s, 1000, 1, 1000)));
    QJsonObject answer{{u"kind"_s, u"tasks#taskLists"_s},
                       {u"etag"_s, u"\"fake-tasklists\""_s},
                       {u"items"_s, items}};
    page.addNextPageToken(answer);
    return FakeHttpResponse::json(200, answer);
}

// The tasks a listing shows, by Google's show* flags and updatedMin (inclusive).
QList<QJsonObject> visibleTasks(const FakeRouteCall &call, const FakeQuery &query,
                                const QString &listId)
{
    const bool showCompleted = query.boolean(u"showCompleted"_s, true);
    const bool showDeleted = query.boolean(u"showDeleted"_s, false);
    const bool showHidden = query.boolean(u"showHidden"_s, false);
    const bool showAssigned = query.boolean(u"showAssigned"_s, false);
    const std::optional<QDateTime> updatedMin = query.time(u"updatedMin"_s);

    QList<QJsonObject> shown;
    for (const FakeTask &task : store(call).tasks(listId)) {
        const bool visible = (showCompleted || !task.isCompleted()) &&
                             (showDeleted || !task.deleted) && (showHidden || !task.hidden) &&
                             (showAssigned || !task.isAssigned()) &&
                             (!updatedMin || task.updated >= *updatedMin);
        if (visible)
            shown.append(task.toJson(listId, call.baseUrl));
    }
    return shown;
}

FakeHttpResponse listTasks(const FakeRouteCall &call)
{
    const FakeQuery query(call.request);
    const QString listId = listIdOf(call);
    FakePage page(query.string(u"pageToken"_s), u"tasks:"_s + listId);
    const QJsonArray items = page.take(visibleTasks(call, query, listId),
                                       call.pageSize(query.integer(u"maxResults"_s, 20, 1, 100)));
    QJsonObject answer{
        {u"kind"_s, u"tasks#tasks"_s}, {u"etag"_s, u"\"fake-tasks\""_s}, {u"items"_s, items}};
    page.addNextPageToken(answer);
    return FakeHttpResponse::json(200, answer);
}

FakeHttpResponse taskAnswer(const FakeRouteCall &call, const QString &listId, const FakeTask &task)
{
    return FakeHttpResponse::json(200, task.toJson(listId, call.baseUrl));
}

QJsonObject taskBody(const FakeRouteCall &call)
{
    return FakeBody::parse(call.request, FakeTaskStore::knownTaskFields);
}

} // namespace

namespace FakeTasksApi {

void addRoutes(FakeRouter &router)
{
    router.add({u"tasks.tasklists.list"_s, "GET", listsPath(), readScopes(), listTaskLists});
    router.add({u"tasks.tasklists.get"_s, "GET", listsPath({u"{}"_s}), readScopes(),
                [](const FakeRouteCall &call) {
                    return FakeHttpResponse::json(
                        200, store(call).taskList(call.params.value(0)).toJson(call.baseUrl));
                }});
    router.add({u"tasks.tasklists.insert"_s, "POST", listsPath(), writeScopes(),
                [](const FakeRouteCall &call) {
                    return FakeHttpResponse::json(
                        200, store(call).insertList(listTitle(call)).toJson(call.baseUrl));
                }});
    router.add({u"tasks.tasklists.patch"_s, "PATCH", listsPath({u"{}"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    const QString title = listTitle(call);
                    return FakeHttpResponse::json(
                        200,
                        store(call).renameList(call.params.value(0), title).toJson(call.baseUrl));
                }});
    router.add({u"tasks.tasklists.delete"_s, "DELETE", listsPath({u"{}"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    store(call).deleteList(call.params.value(0));
                    return FakeHttpResponse::empty(204);
                }});

    router.add({u"tasks.tasks.list"_s, "GET", tasksPath({u"tasks"_s}), readScopes(), listTasks});
    router.add({u"tasks.tasks.get"_s, "GET", tasksPath({u"tasks"_s, u"{}"_s}), readScopes(),
                [](const FakeRouteCall &call) {
                    const QString listId = listIdOf(call);
                    return taskAnswer(call, listId, store(call).task(listId, call.params.value(1)));
                }});
    router.add({u"tasks.tasks.insert"_s, "POST", tasksPath({u"tasks"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    const QString listId = listIdOf(call);
                    const FakeTask task =
                        store(call).insertTask(listId, taskBody(call), queryText(call, u"parent"_s),
                                               queryText(call, u"previous"_s));
                    return taskAnswer(call, listId, task);
                }});
    router.add({u"tasks.tasks.patch"_s, "PATCH", tasksPath({u"tasks"_s, u"{}"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    const QString listId = listIdOf(call);
                    return taskAnswer(
                        call, listId,
                        store(call).patchTask(listId, call.params.value(1), taskBody(call)));
                }});
    router.add({u"tasks.tasks.move"_s, "POST", tasksPath({u"tasks"_s, u"{}"_s, u"move"_s}),
                writeScopes(), [](const FakeRouteCall &call) {
                    const QString listId = listIdOf(call);
                    const QString destination = queryText(call, u"destinationTasklist"_s);
                    const QString targetId =
                        destination.isEmpty() ? listId : store(call).taskList(destination).id;
                    const FakeTask task = store(call).moveTask(
                        listId, call.params.value(1), queryText(call, u"parent"_s),
                        queryText(call, u"previous"_s), targetId);
                    return taskAnswer(call, targetId, task);
                }});
    router.add({u"tasks.tasks.delete"_s, "DELETE", tasksPath({u"tasks"_s, u"{}"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    store(call).deleteTask(listIdOf(call), call.params.value(1));
                    return FakeHttpResponse::empty(204);
                }});
    router.add({u"tasks.tasks.clear"_s, "POST", tasksPath({u"clear"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    store(call).clear(listIdOf(call));
                    return FakeHttpResponse::empty(204);
                }});
}

} // namespace FakeTasksApi
