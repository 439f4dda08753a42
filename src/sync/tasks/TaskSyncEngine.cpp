/*
 * Reads and writes Google task lists and tasks over HTTP, as coroutines that share one transport,
 * clock and API root. Requests go through `request`, which builds the URL and adds the bearer
 * token, and multi-page answers are gathered in `fetchListing`. A pull runs through
 * `fetchSnapshot`, which chooses a full or an incremental read for each list and works out where
 * the next pull begins. Moves, deletions and clean-ups read Google's current state, test it with
 * the helpers in the anonymous namespace, and send their write last. The list-read observer is the
 * only state that changes after construction, so set it before the reads it should see.
 */
#include "sync/tasks/TaskSyncEngine.h"

#include "platform/Clock.h"
#include "platform/GoogleErrorReason.h"
#include "platform/HttpDate.h"
#include "platform/HttpTransport.h"
#include "platform/JsonReader.h"
#include "platform/Rfc3339Date.h"
#include "sync/tasks/TaskListManagementError.h"
#include "sync/tasks/TaskPage.h"
#include "sync/tasks/TaskSyncError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using QueryItems = UrlBuilder::QueryItems;

const QString taskListsPath = u"/tasks/v1/users/@me/lists"_s;
// Compared with the graphemes of the trimmed name, not with `QString::size()`, which counts UTF-16
// units.
constexpr qsizetype maxListNameLength = 1024;

QString encoded(const QString &identifier)
{
    return UrlBuilder::percentEncodedPathComponent(identifier);
}

// Takes the raw list ID and encodes it here, as `taskPath` does with the task ID, so callers must
// not encode first.
QString tasksPath(const QString &listID)
{
    return u"/tasks/v1/lists/"_s + encoded(listID) + u"/tasks"_s;
}

QString taskPath(const QString &listID, const QString &taskID)
{
    return tasksPath(listID) + u'/' + encoded(taskID);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The body is only searched for a usage limit; the error carries the status and that finding.
void requireSuccess(const HttpResponse &response)
{
    if (!isSuccess(response.status))
        throw TaskSyncError::http(response.status, namesUsageLimit(response.body));
}

// The status is checked before parsing, so an error body is not taken for a task. The list ID
// comes from the argument; after a move between lists that is the destination, not the list in the
// request path.
RemoteTask decodeTask(const HttpResponse &response, const QString &listID)
{
    requireSuccess(response);
    RemoteTask task = RemoteTask::fromJson(JsonReader::parse(response.body).object());
    task.taskListID = listID;
    return task;
}

// The task in a write's answer. The status alone says whether the write
// succeeded, so an answer without a readable task gives none rather than a
// failure.
std::optional<RemoteTask> taskInAnswer(const HttpResponse &response, const QString &listID)
{
    try {
        // Only a decoding failure is caught below; the `TaskSyncError` for a non-2xx status still
        // reaches the caller.
        return decodeTask(response, listID);
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

// Does not look at the status, so callers must have checked it before decoding.
RemoteTaskList decodeTaskList(const HttpResponse &response)
{
    return RemoteTaskList::fromJson(JsonReader::parse(response.body).object());
}

// Listings are fetched with deleted tasks included, so an ID may be present and still count as not
// found here. The result is a copy and does not depend on the list staying alive.
std::optional<RemoteTask> firstLiveTask(const QList<RemoteTask> &tasks, const QString &taskID)
{
    const auto found = std::find_if(tasks.cbegin(), tasks.cend(), [&](const RemoteTask &task) {
        return task.id == taskID && !task.isDeleted();
    });
    if (found == tasks.cend())
        return std::nullopt;
    return *found;
}

// -1 when no task has that ID.
qsizetype indexOfTask(const QList<RemoteTask> &tasks, const QString &taskID)
{
    const auto found = std::find_if(tasks.cbegin(), tasks.cend(),
                                    [&](const RemoteTask &task) { return task.id == taskID; });
    return found == tasks.cend() ? -1 : found - tasks.cbegin();
}

// Completed and hidden children count as well; only deleted ones do not. `patchTask` uses its own
// narrower test, for open children.
bool hasChildren(const QList<RemoteTask> &tasks, const QString &taskID)
{
    return std::any_of(tasks.cbegin(), tasks.cend(), [&](const RemoteTask &task) {
        return task.parent == taskID && !task.isDeleted();
    });
}

// Google nests one level only, and tasks assigned from Docs or Chat belong there.
bool canTakeSubtasks(const std::optional<RemoteTask> &parent)
{
    // The test for a value comes first because the later ones dereference it, so a parent that was
    // not found is refused like an unsuitable one. `!parent->parent` keeps the nesting at one
    // level.
    return parent && !parent->isDeleted() && !parent->isCompleted() && !parent->parent &&
           !parent->isAssigned;
}

// The open, live tasks under `parentID` in Google's order: by position (a
// missing one last), then by ID.
QList<RemoteTask> orderedSiblings(const QList<RemoteTask> &tasks,
                                  const std::optional<QString> &parentID)
{
    QList<RemoteTask> siblings;
    for (const RemoteTask &task : tasks) {
        // Two empty optionals compare equal, so an empty `parentID` selects the top-level tasks.
        if (!task.isDeleted() && !task.isCompleted() && task.parent == parentID)
            siblings.append(task);
    }
    const auto sortKey = [](const RemoteTask &task) {
        // "~" sorts after ASCII digits and letters, so a task without a position follows one at
        // "00000000000000000005". With equal positions the pair falls back to the ID, which keeps
        // the order the same from one read to the next.
        return std::pair(task.position.value_or(u"~"_s), task.id);
    };
    std::stable_sort(
        siblings.begin(), siblings.end(),
        [&](const RemoteTask &a, const RemoteTask &b) { return sortKey(a) < sortKey(b); });
    return siblings;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and each step lands on the end of one grapheme, so "e" with a
    // combining accent counts once. Empty text gives -1 at once and a count of 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The "updatedMin" value for a list last pulled at `lastPull`: two minutes
// earlier, in UTC, truncated to whole seconds (the overlap covers the cut).
QString updatedMinText(const QDateTime &lastPull)
{
    // A pull at 10:00:30.900 UTC gives "09:58:30Z" as its time part. The "Z" is a quoted literal,
    // so without `toUTC()` a local time would be labelled as UTC.
    return lastPull.addSecs(-120).toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

// What a preview remembers of one live task, so that any later change shows.
QString fingerprintOf(const RemoteTask &task)
{
    // Title and notes are not part of it; a change there shows only through `updated`. A missing
    // value counts as empty text, so gaining or losing one shows too.
    return task.id + u'|' + task.updated.value_or(QString()) + u'|' +
           task.status.value_or(QString());
}

RemoteTaskList requireList(const QList<RemoteTaskList> &lists, const QString &listID)
{
    const auto found = std::find_if(lists.cbegin(), lists.cend(),
                                    [&](const RemoteTaskList &list) { return list.id == listID; });
    if (found == lists.cend())
        throw TaskListManagementError(TaskListManagementError::Case::listMissing);
    return *found;
}

} // namespace

TaskSyncEngine::TaskSyncEngine(HttpTransport &transport, const Clock &clock, ApiRoot root)
    : m_transport(transport), m_clock(clock), m_root(std::move(root))
{}

// Returns the response whatever its status, so each caller decides what a failure means:
// `fetchTask` and `hasTaskList` read 404 as an answer, while others call `requireSuccess`.
QCoro::Task<HttpResponse> TaskSyncEngine::request(QByteArray method, QString path, QueryItems query,
                                                  std::optional<QJsonObject> body,
                                                  QString accessToken)
{
    const std::optional<QUrl> url = UrlBuilder::url(m_root, path, query);
    // Thrown before anything is sent, so this error means that Google was not asked.
    if (!url)
        throw TaskSyncError(TaskSyncError::Case::invalidURL);
    HttpRequest request;
    request.method = std::move(method);
    request.url = *url;
    request.headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}};
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    co_return co_await m_transport.send(std::move(request));
}

QCoro::Task<> TaskSyncEngine::send(QByteArray method, QString path, std::optional<QJsonObject> body,
                                   QString accessToken)
{
    const HttpResponse response = co_await request(std::move(method), std::move(path), {},
                                                   std::move(body), std::move(accessToken));
    requireSuccess(response);
}

// `fetchListing` without Google's time, for callers that only need the items.
template<typename Item>
QCoro::Task<QList<Item>> TaskSyncEngine::fetchPagedItems(QString path, QueryItems query,
                                                         QString accessToken)
{
    Listing<Item> listing =
        co_await fetchListing<Item>(std::move(path), std::move(query), std::move(accessToken));
    QList<Item> items = std::move(listing.items);
    co_return items;
}

// Follows the page tokens until a page carries none. It is all or nothing: if the third page
// fails, the items of the first two are lost with the exception.
template<typename Item>
QCoro::Task<TaskSyncEngine::Listing<Item>>
TaskSyncEngine::fetchListing(QString path, QueryItems query, QString accessToken)
{
    Listing<Item> listing;
    std::optional<QString> pageToken;
    QSet<QString> seenTokens;
    while (true) {
        // A fresh copy for each page: appending to `query` itself would pile up the tokens of
        // earlier pages.
        QueryItems pageQuery = query;
        if (pageToken)
            pageQuery.append({u"pageToken"_s, *pageToken});
        const HttpResponse response =
            co_await request("GET", path, pageQuery, std::nullopt, accessToken);
        requireSuccess(response);
        // Taken from the first page only. A later page's time would lie after changes made while
        // the pages were being read, and a next pull starting there could miss them.
        if (!pageToken)
            listing.answeredAt = parseHttpDate(response.header("Date"));
        TaskPage<Item> page = TaskPage<Item>::decode(response.body);
        // A page without items is not the end: it may still carry a token, and only a missing
        // token stops the loop.
        if (page.items)
            listing.items.append(std::move(*page.items));
        if (!page.nextPageToken)
            co_return listing;
        // A token that comes back would send us round the same pages forever.
        if (seenTokens.contains(*page.nextPageToken))
            throw TaskSyncError(TaskSyncError::Case::repeatedPageToken);
        // With tokens A, B, A the third page finds A already in the set and the listing fails
        // instead of looping.
        seenTokens.insert(*page.nextPageToken);
        pageToken = page.nextPageToken;
    }
}

QCoro::Task<QList<RemoteTaskList>> TaskSyncEngine::fetchTaskLists(QString accessToken)
{
    co_return co_await fetchPagedItems<RemoteTaskList>(taskListsPath, {}, std::move(accessToken));
}

QCoro::Task<QList<RemoteTask>> TaskSyncEngine::fetchTasks(QString listID,
                                                          std::optional<QDateTime> updatedSince,
                                                          QString accessToken)
{
    // Everything is asked for, and callers filter for themselves: a pull must see deletions, and
    // `hasChildren` must see completed children. `maxResults` is the page size, not a limit on the
    // result, so 250 tasks take at least three requests.
    QueryItems query{
        {u"showCompleted"_s, u"true"_s}, {u"showHidden"_s, u"true"_s},
        {u"showAssigned"_s, u"true"_s},  {u"showDeleted"_s, u"true"_s},
        {u"maxResults"_s, u"100"_s},
    };
    if (updatedSince)
        query.append({u"updatedMin"_s, updatedMinText(*updatedSince)});
    QList<RemoteTask> tasks = co_await fetchPagedItems<RemoteTask>(
        tasksPath(listID), std::move(query), std::move(accessToken));
    // Decoding a page does not know which list was asked for, so the ID is added here; `listID`
    // must therefore not be moved into the call above.
    for (RemoteTask &task : tasks)
        task.taskListID = listID;
    // Runs once all pages are in, so it is not given half a read. With `updatedSince` set, though,
    // the tasks are only the changed ones, and the observer is not told which kind of read it was.
    if (m_listReadObserver)
        m_listReadObserver(tasks);
    co_return tasks;
}

QCoro::Task<std::optional<RemoteTask>> TaskSyncEngine::fetchTask(QString listID, QString taskID,
                                                                 QString accessToken)
{
    const HttpResponse response =
        co_await request("GET", taskPath(listID, taskID), {}, std::nullopt, std::move(accessToken));
    // Must come before `decodeTask`, which would throw for both. A task that Google still returns
    // but marks as deleted does come back from here, so callers also test `isDeleted()`.
    if (response.status == 404 || response.status == 410)
        co_return std::nullopt;
    co_return decodeTask(response, listID);
}

QCoro::Task<bool> TaskSyncEngine::hasTaskList(QString listID, QString accessToken)
{
    const HttpResponse response = co_await request("GET", taskListsPath + u'/' + encoded(listID),
                                                   {}, std::nullopt, std::move(accessToken));
    // Only these two answers mean that the list is gone. Any other failure throws, so that a
    // refused or limited request is not mistaken for a deleted list.
    if (response.status == 404 || response.status == 410)
        co_return false;
    requireSuccess(response);
    co_return true;
}

// Reads the lists first and then the tasks of one list after another. A failure anywhere ends the
// pull without a snapshot; what was read by then has only reached the observers.
QCoro::Task<TaskSyncEngine::Snapshot>
TaskSyncEngine::fetchSnapshot(QString accessToken, QHash<QString, QDateTime> updatedSince,
                              ListReadObserver onListRead)
{
    Snapshot snapshot;
    // Taken before the first request: local changes made from here on are
    // newer than anything the pull brings.
    snapshot.fetchedAt = m_clock.now();
    // Calls `fetchListing` rather than `fetchTaskLists` because the time of the answer is needed
    // below.
    Listing<RemoteTaskList> lists =
        co_await fetchListing<RemoteTaskList>(taskListsPath, {}, accessToken);
    snapshot.taskLists = std::move(lists.items);
    const std::optional<QDateTime> googleNow = lists.answeredAt;
    snapshot.listsAnsweredAt = googleNow;
    for (const RemoteTaskList &list : std::as_const(snapshot.taskLists)) {
        const auto since = updatedSince.constFind(list.id);
        // A list without an entry, such as one seen for the first time, gets no start time and is
        // read in full.
        std::optional<QDateTime> from =
            since == updatedSince.cend() ? std::nullopt : std::optional(*since);
        // Clearing `from` both makes the read below a full one and marks the list as fully listed.
        if (from && isAheadOfGoogle(*from, googleNow))
            from.reset();
        QList<RemoteTask> tasks = co_await fetchTasks(list.id, from, accessToken);
        if (onListRead)
            onListRead(tasks);
        // For these lists a task absent from the result is absent on Google. For the others,
        // absence only means that the task did not change since `from`.
        if (!from)
            snapshot.fullyListedListIDs.insert(list.id);
        // Without Google's time and without a readable update time there is no entry, so the
        // caller gets no new start time for this list.
        if (const std::optional<QDateTime> next = nextPullFrom(googleNow, tasks))
            snapshot.nextPullFrom.insert(list.id, *next);
        snapshot.tasks.append(std::move(tasks));
    }
    co_return snapshot;
}

// A pull time past Google's own clock cannot be right (an older version took
// it from a local clock that ran ahead) and would hide every change until
// Google's clock caught up with it: the list is pulled in full instead.
// Google's "Date" is cut to the second, so only a later second counts.
// Without Google's time only a day past the local clock gives it away.
bool TaskSyncEngine::isAheadOfGoogle(const QDateTime &since,
                                     const std::optional<QDateTime> &googleNow) const
{
    // If Google says 12:00:00, a pull time of 12:00:00.900 is accepted, since the header may have
    // lost that fraction; 12:00:01 counts as ahead.
    if (googleNow)
        return since >= googleNow->addSecs(1);
    return since > m_clock.now().addSecs(latestPullSecondsAheadWithoutGoogleTime);
}

// Google's time when it listed the task lists, which came before the tasks:
// a change made on Google while the pull ran falls after it and comes again
// next time. Without that time, the latest change the listing showed.
std::optional<QDateTime> TaskSyncEngine::nextPullFrom(const std::optional<QDateTime> &googleNow,
                                                      const QList<RemoteTask> &tasks)
{
    // The same time then serves every list in the pull, even those read much later.
    if (googleNow)
        return googleNow;
    std::optional<qint64> latest;
    for (const RemoteTask &task : tasks) {
        // Tasks whose update time is missing or unreadable are passed over and do not stop the
        // search.
        const std::optional<qint64> updated =
            task.updated ? parseRFC3339Microseconds(*task.updated) : std::nullopt;
        if (updated && (!latest || *updated > *latest))
            latest = updated;
    }
    if (!latest)
        return std::nullopt;
    // The division cuts to whole milliseconds, so 1,500,999 microseconds become 1,500 ms. For
    // times since 1970 that can only move the start earlier, which repeats a change rather than
    // skipping one.
    return QDateTime::fromMSecsSinceEpoch(*latest / 1000, Qt::UTC);
}

QCoro::Task<RemoteTask> TaskSyncEngine::createTask(QString listID, QString title,
                                                   std::optional<QString> notes,
                                                   std::optional<QString> dueDateKey,
                                                   QString accessToken,
                                                   std::optional<QString> parentTaskID)
{
    QJsonObject body{{u"title"_s, title}};
    if (notes)
        body.insert(u"notes"_s, *notes);
    // The key is a plain date: "2025-03-09" becomes "2025-03-09T00:00:00.000Z". No time zone
    // conversion takes place, so the day cannot shift.
    if (dueDateKey)
        body.insert(u"due"_s, QString(*dueDateKey + u"T00:00:00.000Z"_s));
    QueryItems query;
    if (parentTaskID) {
        const std::optional<RemoteTask> parent =
            co_await fetchTask(listID, *parentTaskID, accessToken);
        // A parent missing with its whole list is not the parent's refusal:
        // the user chooses another list, as for any task of a deleted list.
        if (!parent && !co_await hasTaskList(listID, accessToken))
            throw TaskSyncError(TaskSyncError::Case::listDeleted);
        // Also reached when the parent was not found but its list still exists; the empty value is
        // then refused here.
        if (!canTakeSubtasks(parent))
            throw TaskSyncError(TaskSyncError::Case::moveHierarchy);
        query.append({u"parent"_s, *parentTaskID});
    }
    const HttpResponse response =
        co_await request("POST", tasksPath(listID), query, body, accessToken);
    // The list may go after the parent was found; Google's 404 then names
    // neither, and only the list tells whether the user must choose another.
    if (parentTaskID && response.status == 404 && !co_await hasTaskList(listID, accessToken))
        throw TaskSyncError(TaskSyncError::Case::listDeleted);
    // Other failures surface here, including a 404 for a task without a parent, which is thrown as
    // a plain HTTP error.
    co_return decodeTask(response, listID);
}

QCoro::Task<std::optional<RemoteTask>>
TaskSyncEngine::patchTask(QString listID, QString taskID, QJsonObject fields, QString accessToken)
{
    const QJsonValue status = fields.value(u"status"_s);
    // Only completing a task needs the check below. Other changes, including a status that is null
    // or has another value, go straight to the request.
    if (status.isString() && status.toString() == "completed"_L1) {
        // A full read, because an incremental one would leave out open children that have not
        // changed lately.
        const QList<RemoteTask> tasks = co_await fetchTasks(listID, std::nullopt, accessToken);
        const bool hasOpenChild =
            std::any_of(tasks.cbegin(), tasks.cend(), [&](const RemoteTask &task) {
                return task.parent == taskID && !task.isDeleted() && !task.isCompleted();
            });
        if (hasOpenChild)
            throw TaskSyncError(TaskSyncError::Case::parentHasOpenChildren);
    }
    const HttpResponse response =
        co_await request("PATCH", taskPath(listID, taskID), {}, fields, std::move(accessToken));
    requireSuccess(response);
    co_return taskInAnswer(response, listID);
}

// The last step of all three moves. `listID` is where the task is now and forms the path;
// `resultListID` is only written into the returned task and differs from it when the list changes.
QCoro::Task<RemoteTask> TaskSyncEngine::sendMove(QString listID, QString taskID, QueryItems query,
                                                 QString resultListID, QString accessToken)
{
    const HttpResponse response = co_await request("POST", taskPath(listID, taskID) + u"/move"_s,
                                                   query, std::nullopt, accessToken);
    co_return decodeTask(response, resultListID);
}

// Looks in the destination first, then in the source, and sends only if the task is still live in
// the source. That order lets a repeated call return the moved task instead of failing because the
// source no longer has it.
QCoro::Task<RemoteTask> TaskSyncEngine::moveTaskToList(QString sourceListID, QString taskID,
                                                       QString destinationListID,
                                                       QString accessToken, MoveGuard beforeMove,
                                                       bool sentBefore)
{
    // An earlier attempt whose answer was lost may already have moved it.
    const std::optional<RemoteTask> arrived =
        co_await fetchTask(destinationListID, taskID, accessToken);
    if (arrived && !arrived->isDeleted())
        co_return *arrived;

    // Stays empty when the handler below swallows an error, so the search after it finds nothing
    // and the move ends as `moveUnavailable`.
    QList<RemoteTask> tasks;
    try {
        tasks = co_await fetchTasks(sourceListID, std::nullopt, accessToken);
    } catch (const TaskSyncError &error) {
        // A list Google no longer has holds no task: whatever an earlier
        // attempt took out of it before it went is in the destination.
        // One Google refuses to list says nothing of the task: after a send
        // that may have moved it, only the destination can tell, and the
        // refusal is no refusal of the move.
        const int status = error.httpStatus();
        // A 403 on a first attempt is thrown on, but after an earlier send it is swallowed. A rate
        // limit is thrown on in both cases, since waiting may still give an answer.
        const bool unreadable = sentBefore && !error.isRateLimited() &&
                                (status == 403 || status == 409 || status == 410);
        // 404 is swallowed with or without an earlier send. Errors that are not HTTP answers, such
        // as a repeated page token, are thrown on.
        if (error.errorCase() != TaskSyncError::Case::http || (status != 404 && !unreadable))
            throw;
    }
    const std::optional<RemoteTask> task = firstLiveTask(tasks, taskID);
    if (!task)
        throw TaskSyncError(TaskSyncError::Case::moveUnavailable);
    // Only a top-level task that is not assigned and has no live children may change lists.
    if (task->parent || task->isAssigned || hasChildren(tasks, taskID))
        throw TaskSyncError(TaskSyncError::Case::moveHierarchy);
    // Placed after all the checks and with no further read before the request, so what the guard
    // sees is what the decision was based on.
    if (beforeMove)
        beforeMove(*task);
    const QueryItems query{{u"destinationTasklist"_s, destinationListID}};
    co_return co_await sendMove(sourceListID, taskID, query, destinationListID, accessToken);
}

QCoro::Task<RemoteTask> TaskSyncEngine::reparentTask(QString listID, QString taskID,
                                                     std::optional<QString> parentTaskID,
                                                     std::optional<QString> previousTaskID,
                                                     QString accessToken, TaskSeen seen)
{
    const std::optional<RemoteTask> task = co_await fetchTask(listID, taskID, accessToken);
    if (!task || task->isDeleted())
        throw TaskSyncError(TaskSyncError::Case::moveUnavailable);
    if (seen)
        seen(*task);
    // Both empty also counts as equal: the task is already at the top level. `previousTaskID` is
    // ignored here, as changing the order under the same parent is the work of `reorderTask`.
    if (task->parent == parentTaskID)
        co_return *task;

    if (task->isAssigned)
        throw TaskSyncError(TaskSyncError::Case::moveHierarchy);

    // Left without "parent", the query moves the task to the top level.
    QueryItems query;
    if (parentTaskID) {
        // A completed task may go to the top level but not under a parent, and no task may become
        // its own parent.
        if (*parentTaskID == taskID || task->isCompleted())
            throw TaskSyncError(TaskSyncError::Case::moveHierarchy);
        const std::optional<RemoteTask> parent =
            co_await fetchTask(listID, *parentTaskID, accessToken);
        if (!canTakeSubtasks(parent))
            throw TaskSyncError(TaskSyncError::Case::moveHierarchy);
        // A task with subtasks would make a third level.
        const QList<RemoteTask> tasks = co_await fetchTasks(listID, std::nullopt, accessToken);
        if (hasChildren(tasks, taskID))
            throw TaskSyncError(TaskSyncError::Case::moveHierarchy);
        query.append({u"parent"_s, *parentTaskID});
    }
    if (previousTaskID) {
        // A previous sibling elsewhere is dropped rather than refused: the move still lands.
        const std::optional<RemoteTask> previous =
            co_await fetchTask(listID, *previousTaskID, accessToken);
        // The sibling must already be on the level the task is going to; for the top level both
        // parents are empty and compare equal.
        if (previous && !previous->isDeleted() && previous->parent == parentTaskID)
            query.append({u"previous"_s, *previousTaskID});
    }
    co_return co_await sendMove(listID, taskID, query, listID, accessToken);
}

QCoro::Task<RemoteTask> TaskSyncEngine::reorderTask(QString listID, QString taskID,
                                                    std::optional<QString> parentTaskID,
                                                    std::optional<QString> previousTaskID,
                                                    QString accessToken, TaskSeen seen)
{
    // One full listing serves for the task, its siblings and their order, so all the checks below
    // judge the same state.
    const QList<RemoteTask> tasks = co_await fetchTasks(listID, std::nullopt, accessToken);
    const std::optional<RemoteTask> task = firstLiveTask(tasks, taskID);
    if (task && seen)
        seen(*task);
    // `parentTaskID` is what the caller believes the parent to be. If the task has since moved
    // elsewhere, the order asked for has no meaning and the move is refused.
    if (!task || task->parent != parentTaskID || task->isCompleted() || task->isAssigned)
        throw TaskSyncError(TaskSyncError::Case::moveHierarchy);

    const QList<RemoteTask> siblings = orderedSiblings(tasks, parentTaskID);
    // `orderedSiblings` merely places a task without a position last. That is no proof of Google's
    // order, so neither "already in place" nor a new place could be judged from it.
    if (std::any_of(siblings.cbegin(), siblings.cend(),
                    [](const RemoteTask &t) { return !t.position; }))
        throw TaskSyncError(TaskSyncError::Case::moveUnavailable);
    // The index is -1 for a previous task that is completed, deleted or under another parent,
    // because `siblings` leaves those out.
    if (previousTaskID && (*previousTaskID == taskID || indexOfTask(siblings, *previousTaskID) < 0))
        throw TaskSyncError(TaskSyncError::Case::moveUnavailable);

    // Cannot be -1: the checks above require the same things as `orderedSiblings`, namely a live,
    // open task under this parent.
    const qsizetype index = indexOfTask(siblings, taskID);
    // With siblings A, B, C, putting C after B finds B at index 1 and needs no request, while
    // putting A after B does. `index > 0` also keeps `at(index - 1)` in range.
    const bool alreadyInPlace =
        previousTaskID ? index > 0 && siblings.at(index - 1).id == *previousTaskID : index == 0;
    if (alreadyInPlace)
        co_return *task;

    QueryItems query;
    // Sent although the parent does not change, because a move without "parent" would take the
    // task to the top level.
    if (parentTaskID)
        query.append({u"parent"_s, *parentTaskID});
    if (previousTaskID)
        query.append({u"previous"_s, *previousTaskID});
    const RemoteTask moved = co_await sendMove(listID, taskID, query, listID, accessToken);
    // Google accepted the move; an answer in the wrong place means the order
    // there is not what the user asked for, and the caller must look.
    if (moved.id != taskID || moved.parent != parentTaskID || !moved.position)
        throw TaskSyncError(TaskSyncError::Case::moveUnavailable);
    co_return moved;
}

QCoro::Task<> TaskSyncEngine::deleteTask(QString listID, QString taskID, QString accessToken)
{
    try {
        // If the whole list is gone, this read throws 404 or 410, and the handler below counts the
        // deletion as done.
        const QList<RemoteTask> tasks = co_await fetchTasks(listID, std::nullopt, accessToken);
        if (hasChildren(tasks, taskID))
            throw TaskSyncError(TaskSyncError::Case::parentHasChildren);
        const std::optional<RemoteTask> task = co_await fetchTask(listID, taskID, accessToken);
        if (!task || task->isDeleted())
            co_return; // already gone, perhaps by an earlier attempt
        // Google answered with a different task, so nothing is deleted; 409 is not among the
        // statuses the handler swallows.
        if (task->id != taskID)
            throw TaskSyncError::http(409);
        if (task->isAssigned)
            throw TaskSyncError(TaskSyncError::Case::assignedTask);
        co_await send("DELETE", taskPath(listID, taskID), std::nullopt, accessToken);
    } catch (const TaskSyncError &error) {
        // Covers both the reads and the DELETE itself, so a task that vanishes in between counts
        // as deleted. Refusals thrown above, such as `parentHasChildren`, are not these HTTP
        // errors and pass on.
        if (!error.isHttp(404) && !error.isHttp(410))
            throw;
    }
}

QCoro::Task<RemoteTaskList> TaskSyncEngine::createTaskList(QString name, QString accessToken)
{
    const RemoteTaskList created =
        co_await saveTaskList("POST", std::nullopt, std::move(name), std::move(accessToken));
    co_return created;
}

QCoro::Task<RemoteTaskList> TaskSyncEngine::renameTaskList(QString listID, QString name,
                                                           QString accessToken)
{
    const RemoteTaskList renamed =
        co_await saveTaskList("PATCH", std::move(listID), std::move(name), std::move(accessToken));
    co_return renamed;
}

QCoro::Task<RemoteTaskList> TaskSyncEngine::saveTaskList(QByteArray method,
                                                         std::optional<QString> listID,
                                                         QString name, QString accessToken)
{
    // The trimmed title is both what is measured and what is sent, so a name of spaces only is
    // refused as empty.
    const QString title = name.trimmed();
    if (title.isEmpty() || graphemeCount(title) > maxListNameLength)
        throw TaskListManagementError(TaskListManagementError::Case::invalidName);
    const QString path = listID ? taskListsPath + u'/' + encoded(*listID) : taskListsPath;
    const QJsonObject body{{u"title"_s, title}};
    const HttpResponse response = co_await request(std::move(method), path, {}, body, accessToken);
    requireSuccess(response);
    co_return decodeTaskList(response);
}

// Gathers the grounds for refusal before it counts anything, so a returned preview means the list
// could be deleted at that moment. `deleteTaskList` calls it again and thereby repeats every
// check.
QCoro::Task<TaskListDeletionPreview> TaskSyncEngine::taskListDeletionPreview(QString listID,
                                                                             QString accessToken)
{
    using Error = TaskListManagementError;
    const QList<RemoteTaskList> lists = co_await fetchTaskLists(accessToken);
    // Tested before the list is looked up, so with a single list left the answer is `lastList`
    // even for an unknown ID.
    if (lists.size() < 2)
        throw Error(Error::Case::lastList);
    const RemoteTaskList list = requireList(lists, listID);

    // "@default" stands for the user's default list; the answer carries its real ID, which can be
    // compared with `listID`.
    const HttpResponse defaultAnswer =
        co_await request("GET", taskListsPath + u"/@default"_s, {}, std::nullopt, accessToken);
    // Any failure here refuses the deletion: without this answer the list might be the default
    // one.
    if (!isSuccess(defaultAnswer.status))
        throw Error(Error::Case::defaultUnverified);
    if (decodeTaskList(defaultAnswer).id == listID)
        throw Error(Error::Case::defaultList);

    const QList<RemoteTask> tasks = co_await fetchTasks(listID, std::nullopt, accessToken);
    TaskListDeletionPreview preview{list.id, list.title, 0, 0, {}};
    for (const RemoteTask &task : tasks) {
        if (task.isDeleted())
            continue;
        if (task.isAssigned)
            throw Error(Error::Case::assignedTasks);
        if (task.isCompleted())
            ++preview.completedCount;
        else
            ++preview.openCount;
        // The counts alone would not show one open task replaced by another; the ID in the
        // fingerprint does.
        preview.fingerprint.insert(fingerprintOf(task));
    }
    co_return preview;
}

QCoro::Task<> TaskSyncEngine::deleteTaskList(TaskListDeletionPreview confirmed, QString accessToken)
{
    const TaskListDeletionPreview fresh =
        co_await taskListDeletionPreview(confirmed.listID, accessToken);
    // Any difference stops the deletion, so a task added after the user confirmed is not lost with
    // the list.
    if (fresh != confirmed)
        throw TaskListManagementError(TaskListManagementError::Case::changedSincePreview);
    co_await send("DELETE", taskListsPath + u'/' + encoded(confirmed.listID), std::nullopt,
                  accessToken);
}

QCoro::Task<CompletedCleanupPreview> TaskSyncEngine::completedCleanupPreview(QString listID,
                                                                             QString accessToken)
{
    using Error = TaskListManagementError;
    const QList<RemoteTaskList> lists = co_await fetchTaskLists(accessToken);
    const RemoteTaskList list = requireList(lists, listID);

    const QList<RemoteTask> tasks = co_await fetchTasks(listID, std::nullopt, accessToken);
    CompletedCleanupPreview preview{listID, list.title, {}, {}};
    for (const RemoteTask &task : tasks) {
        if (task.isDeleted())
            continue;
        // Only completed assigned tasks refuse the clean-up; open ones are not cleared and do no
        // harm, unlike in `taskListDeletionPreview`.
        if (task.isCompleted() && task.isAssigned)
            throw Error(Error::Case::assignedTasks);
        // Completed tasks that are already hidden have nothing left to clear, but they still enter
        // the fingerprint below.
        if (task.isCompleted() && !task.hidden)
            preview.taskIDs.insert(task.id);
        // Open tasks are included, so a change to one of them also voids the confirmed preview. A
        // visible top-level task ends in "|false|", with nothing after the last bar.
        preview.fingerprint.insert(fingerprintOf(task) + u'|' +
                                   (task.hidden ? u"true"_s : u"false"_s) + u'|' +
                                   task.parent.value_or(QString()));
    }
    co_return preview;
}

QCoro::Task<> TaskSyncEngine::clearCompletedTasks(CompletedCleanupPreview confirmed,
                                                  QString accessToken, BeforeSendGuard beforeSend)
{
    const CompletedCleanupPreview fresh =
        co_await completedCleanupPreview(confirmed.listID, accessToken);
    if (fresh != confirmed)
        throw TaskListManagementError(TaskListManagementError::Case::changedSincePreview);
    // Comes after the comparison, so an outdated preview throws even when it had nothing to clear.
    if (confirmed.taskIDs.isEmpty())
        co_return;
    if (beforeSend)
        beforeSend();
    // The request names only the list, not the confirmed tasks. Google decides what is cleared,
    // which is why the fresh comparison has to come first.
    co_await send("POST", u"/tasks/v1/lists/"_s + encoded(confirmed.listID) + u"/clear"_s,
                  std::nullopt, accessToken);
}
