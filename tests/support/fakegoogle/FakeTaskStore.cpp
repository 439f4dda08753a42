/*
 * Keeps task lists and their tasks in memory and applies the rules for writing them. A write
 * resolves the list through list, finds or builds the task, checks what the caller sent, picks a
 * position where one is needed and gives the changed task a new time and tag through stamp;
 * refusals are thrown as FakeGoogleError. Positions are sparse numbers that order siblings under
 * one parent. Deleted and cleared tasks stay stored with a flag, so code that walks the tasks has
 * to decide whether they count.
 */
#include "fakegoogle/FakeTaskStore.h"

#include "fakegoogle/FakeBody.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeStamper.h"
#include "fakegoogle/FakeTime.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Room between neighbouring positions, so that a task placed between two
// others rarely forces its siblings to be renumbered.
constexpr quint64 positionStep = quint64(1) << 32;
// Starting at 2^40 leaves 256 steps of 2^32 below the first task, so many tasks can be put in
// front of it by plain subtraction.
constexpr quint64 firstPosition = quint64(1) << 40;

FakeGoogleError invalid(const QString &parameter)
{
    return FakeGoogleError::invalidParameter(parameter);
}

void checkLength(const std::optional<QString> &text, qsizetype maximum, const QString &field)
{
    if (text && text->size() > maximum)
        throw FakeGoogleError::badRequest(
            u"Invalid value for '%1': longer than %2 characters."_s.arg(field).arg(maximum));
}

bool hasChildren(const FakeTaskList &list, const QString &taskId)
{
    return std::any_of(list.tasks.begin(), list.tasks.end(), [&](const FakeTask &task) {
        return task.parent == taskId && !task.deleted;
    });
}

} // namespace

const QString FakeTaskStore::defaultListAlias = u"@default"_s;

const QStringList FakeTaskStore::writableTaskFields = {
    u"title"_s, u"notes"_s, u"status"_s, u"due"_s, u"completed"_s, u"deleted"_s,
};

// Built from writableTaskFields, so it must stay below it: static objects in one source file are
// initialised in the order they are defined.
const QStringList FakeTaskStore::knownTaskFields =
    writableTaskFields + QStringList{
                             u"kind"_s,     u"id"_s,          u"etag"_s,           u"updated"_s,
                             u"selfLink"_s, u"parent"_s,      u"position"_s,       u"hidden"_s,
                             u"links"_s,    u"webViewLink"_s, u"assignmentInfo"_s,
                         };

FakeTaskStore::FakeTaskStore(FakeStamper &stamper) : m_stamper(stamper)
{}

// The serial makes the identifier unique, and the kind shows after decoding: serial 7 for a task
// encodes "fake-task-000000000007". The URL alphabet without padding needs no percent-encoding in
// a path.
QString FakeTaskStore::newId(const QString &kind)
{
    const QByteArray raw = "fake-" + kind.toLatin1() + '-' +
                           QByteArray::number(m_stamper.nextSerial()).rightJustified(12, '0');
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void FakeTaskStore::stamp(FakeTask &task)
{
    task.updated = m_stamper.nextUpdated();
    task.etag = m_stamper.nextEtag();
}

void FakeTaskStore::stamp(FakeTaskList &list)
{
    list.updated = m_stamper.nextUpdated();
    list.etag = m_stamper.nextEtag();
}

// --- Task lists ---------------------------------------------------------------

QList<FakeTaskList> FakeTaskStore::taskLists() const
{
    return m_lists;
}

FakeTaskList FakeTaskStore::taskList(const QString &listId) const
{
    return list(listId);
}

const FakeTaskList &FakeTaskStore::list(const QString &listId) const
{
    // The alias means the first list in m_lists. With no lists at all it falls through to the loop
    // and ends as not found.
    if (listId == defaultListAlias && !m_lists.isEmpty())
        return m_lists.first();
    for (const FakeTaskList &candidate : m_lists) {
        if (candidate.id == listId)
            return candidate;
    }
    throw FakeGoogleError::notFound(u"Task list not found."_s);
}

FakeTaskList &FakeTaskStore::list(const QString &listId)
{
    return const_cast<FakeTaskList &>(std::as_const(*this).list(listId));
}

FakeTaskList FakeTaskStore::insertList(const QString &title, const QString &id)
{
    checkLength(title, 1024, u"title"_s);
    FakeTaskList created;
    created.id = id.isEmpty() ? newId(u"list"_s) : id;
    if (std::any_of(m_lists.begin(), m_lists.end(),
                    [&](const FakeTaskList &l) { return l.id == created.id; }))
        throw FakeGoogleError::conflict(u"duplicate"_s, u"The task list already exists."_s);
    created.title = title;
    stamp(created);
    m_lists.append(created);
    return created;
}

FakeTaskList FakeTaskStore::renameList(const QString &listId, const QString &title)
{
    checkLength(title, 1024, u"title"_s);
    FakeTaskList &renamed = list(listId);
    renamed.title = title;
    stamp(renamed);
    return renamed;
}

void FakeTaskStore::deleteList(const QString &listId)
{
    const FakeTaskList &doomed = list(listId);
    if (&doomed == &m_lists.first())
        throw FakeGoogleError(400, u"invalid"_s, u"Invalid Value"_s); // the default list stays
    m_lists.removeIf([&](const FakeTaskList &candidate) { return &candidate == &doomed; });
}

// --- Tasks ---------------------------------------------------------------------

QList<FakeTask> FakeTaskStore::tasks(const QString &listId) const
{
    QList<FakeTask> ordered = list(listId).tasks;
    // Sort by (top-level position, own level, own position, id), so that each
    // subtask follows its parent.
    QHash<QString, quint64> topPositions;
    for (const FakeTask &task : ordered) {
        if (task.parent.isEmpty())
            topPositions.insert(task.id, task.position);
    }
    // Subtasks share their parent's position and ID in the key, and the flag after these puts the
    // parent ahead. With A at 100, B at 200 and a subtask of A at 900, the keys begin (false, 100,
    // A, false), (false, 200, B, false) and (false, 100, A, true), giving A, its subtask, B. Tasks
    // whose parent is not at top level in this list go last.
    const auto key = [&](const FakeTask &task) {
        const bool orphan = !task.parent.isEmpty() && !topPositions.contains(task.parent);
        const quint64 top = task.parent.isEmpty() ? task.position : topPositions.value(task.parent);
        return std::make_tuple(orphan, top, task.parent.isEmpty() ? task.id : task.parent,
                               !task.parent.isEmpty(), task.position, task.id);
    };
    std::sort(ordered.begin(), ordered.end(),
              [&](const FakeTask &a, const FakeTask &b) { return key(a) < key(b); });
    return ordered;
}

FakeTask FakeTaskStore::task(const QString &listId, const QString &taskId) const
{
    for (const FakeTask &candidate : list(listId).tasks) {
        if (candidate.id == taskId)
            return candidate;
    }
    throw FakeGoogleError::notFound(u"Task not found."_s);
}

FakeTask &FakeTaskStore::taskIn(FakeTaskList &list, const QString &taskId)
{
    if (FakeTask *found = list.find(taskId))
        return *found;
    throw FakeGoogleError::notFound(u"Task not found."_s);
}

// An absent field is left alone, while a present title or note for which FakeBody::text gives no
// value is cleared. An error can come after some fields are already set, so callers pass a new
// task or a copy and store it once this returns.
void FakeTaskStore::applyFields(FakeTask &task, const QJsonObject &fields)
{
    if (fields.contains(u"title"_s)) {
        task.title = FakeBody::text(fields, u"title"_s);
        checkLength(task.title, 1024, u"title"_s);
    }
    if (fields.contains(u"notes"_s)) {
        task.notes = FakeBody::text(fields, u"notes"_s);
        checkLength(task.notes, 8192, u"notes"_s);
    }
    if (const auto status = FakeBody::text(fields, u"status"_s)) {
        if (*status != "needsAction"_L1 && *status != "completed"_L1)
            throw FakeGoogleError::badRequest(u"Invalid value for status: "_s + *status);
        task.status = *status;
        // Sending "completed" again keeps the first completion time. This runs before the
        // "completed" field is read, so a time sent in the same request replaces the one set here.
        if (task.isCompleted() && !task.completed)
            task.completed = m_stamper.now();
        if (!task.isCompleted())
            task.completed.reset();
    }
    if (fields.contains(u"completed"_s)) {
        const auto text = FakeBody::text(fields, u"completed"_s);
        task.completed = text ? FakeTime::parseRfc3339(*text) : std::nullopt;
        if (text && !task.completed)
            throw FakeGoogleError::badRequest(u"Invalid value for completed: "_s + *text);
    }
    if (fields.contains(u"due"_s)) {
        // Google keeps the day of a due time and drops the time of day.
        const auto text = FakeBody::text(fields, u"due"_s);
        if (text && !FakeTime::parseRfc3339(*text))
            throw FakeGoogleError::badRequest(u"Invalid value for due: "_s + *text);
        // The whole text must be a valid time, but the day is taken as written, without conversion
        // to UTC: 2024-05-10T23:30:00-05:00 gives 10 May.
        task.due = text ? FakeTime::parseDate(text->left(10)) : std::nullopt;
    }
    if (const auto deleted = FakeBody::boolean(fields, u"deleted"_s))
        task.deleted = *deleted;
}

// An empty parent means top level and passes without checks. A `moving` task with live subtasks is
// refused, because they would end up on a third level; they are looked up in `list`, not in other
// lists.
void FakeTaskStore::checkParent(FakeTaskList &list, const FakeTask *moving, const QString &parent)
{
    if (parent.isEmpty())
        return;
    const FakeTask *target = list.find(parent);
    if (!target || target->deleted)
        throw FakeGoogleError::notFound(u"Parent task not found."_s);
    // One level of nesting; assigned tasks never take subtasks nor become one;
    // hidden tasks take none; a completed hidden task cannot be nested.
    const bool refused =
        target->hidden || !target->parent.isEmpty() || target->isAssigned() ||
        (moving && (moving->id == parent || moving->isAssigned() || hasChildren(list, moving->id) ||
                    (moving->isCompleted() && moving->hidden)));
    if (refused)
        throw invalid(u"parent"_s);
}

// The pointers lead into list.tasks and are valid until that list grows or shrinks. Hidden tasks
// are included, and leaving out the moving task keeps it from being its own neighbour.
QList<FakeTask *> FakeTaskStore::siblings(FakeTaskList &list, const QString &parent,
                                          const QString &excludedId)
{
    QList<FakeTask *> found;
    for (FakeTask &task : list.tasks) {
        if (task.parent == parent && !task.deleted && task.id != excludedId)
            found.append(&task);
    }
    std::sort(found.begin(), found.end(), [](const FakeTask *a, const FakeTask *b) {
        return std::tie(a->position, a->id) < std::tie(b->position, b->id);
    });
    return found;
}

quint64 FakeTaskStore::placeAfter(FakeTaskList &list, const QString &parent,
                                  const QString &previous, const QString &movingId)
{
    const QList<FakeTask *> level = siblings(list, parent, movingId);
    qsizetype index = 0;
    if (!previous.isEmpty()) {
        const auto found = std::find_if(level.begin(), level.end(), [&](const FakeTask *task) {
            return task->id == previous && !task->hidden;
        });
        if (found == level.end())
            throw invalid(u"previous"_s);
        index = found - level.begin() + 1;
    }

    const std::optional<quint64> lower =
        index > 0 ? std::optional(level[index - 1]->position) : std::nullopt;
    const std::optional<quint64> upper =
        index < level.size() ? std::optional(level[index]->position) : std::nullopt;
    if (!lower && !upper)
        return firstPosition;
    if (!upper)
        return *lower + positionStep;
    // In front of the first task: one step down while that does not go below zero, then half. 2^33
    // gives 2^32 and 10 gives 5; at 0 or 1 there is no room below and the level is renumbered.
    if (!lower && *upper >= 2)
        return *upper >= positionStep ? *upper - positionStep : *upper / 2;
    // The level is sorted, so the unsigned difference cannot wrap. Neighbours at 10 and 16 give
    // 13; 10 and 11 have no number between them.
    if (lower && *upper - *lower >= 2)
        return *lower + (*upper - *lower) / 2;

    // No room left: renumber the level, leaving a gap at `index`.
    for (qsizetype i = 0; i < level.size(); ++i) {
        // With three siblings and index 1 they get 1, 3 and 4 steps, and the new task gets step 2.
        level[i]->position = quint64(i + (i < index ? 1 : 2)) * positionStep;
        // A renumbered sibling has a new position in its JSON, so it needs a new time and tag too.
        stamp(*level[i]);
    }
    return quint64(index + 1) * positionStep;
}

FakeTask FakeTaskStore::insertTask(const QString &listId, const QJsonObject &fields,
                                   const QString &parent, const QString &previous)
{
    FakeTaskList &target = list(listId);
    FakeTask created;
    created.id = newId(u"task"_s);
    applyFields(created, fields);
    // The checks that can refuse the request come before the append, so a refused insert adds no
    // task. Stamping comes after placeAfter, which makes the new task's time later than that of
    // siblings it renumbered.
    checkParent(target, &created, parent);
    created.parent = parent;
    created.position = placeAfter(target, parent, previous, created.id);
    stamp(created);
    target.tasks.append(created);
    return created;
}

// Adds a task without checkParent, so it can create states insertTask refuses, such as a subtask
// of a hidden task; a parent just has to exist in the list.
FakeTask FakeTaskStore::seedTask(const QString &listId, const QJsonObject &resource,
                                 const QString &parent)
{
    FakeTaskList &target = list(listId);
    FakeTask created;
    created.id = FakeBody::text(resource, u"id"_s).value_or(newId(u"task"_s));
    if (target.find(created.id))
        throw FakeGoogleError::conflict(u"duplicate"_s, u"The task already exists."_s);
    applyFields(created, resource);
    created.hidden = FakeBody::boolean(resource, u"hidden"_s).value_or(false);
    created.links = resource.value(u"links"_s).toArray();
    created.assignmentInfo = FakeBody::object(resource, u"assignmentInfo"_s);
    if (!parent.isEmpty() && !target.find(parent))
        throw FakeGoogleError::notFound(u"Parent task not found."_s);
    created.parent = parent;
    // `last` stays empty when there are no live siblings, which differs from a last position of 0.
    // Three seeds in an empty list get 2^40, 2^40 + 2^32 and 2^40 + 2 * 2^32.
    std::optional<quint64> last;
    for (const FakeTask &task : target.tasks) {
        if (task.parent == parent && !task.deleted)
            last = qMax(last.value_or(0), task.position);
    }
    created.position = last ? *last + positionStep : firstPosition;
    stamp(created);
    target.tasks.append(created);
    return created;
}

FakeTask FakeTaskStore::patchTask(const QString &listId, const QString &taskId,
                                  const QJsonObject &fields)
{
    FakeTask &stored = taskIn(list(listId), taskId);
    // Work on a copy: if applyFields throws, the stored task is unchanged. Deleted tasks can be
    // patched too, so "deleted": false brings one back.
    FakeTask changed = stored;
    applyFields(changed, fields);
    stamp(changed);
    stored = changed;
    return stored;
}

FakeTask FakeTaskStore::moveTask(const QString &listId, const QString &taskId,
                                 const QString &parent, const QString &previous,
                                 const QString &destinationList)
{
    FakeTaskList &source = list(listId);
    const FakeTask moving = taskIn(source, taskId);
    if (moving.deleted)
        throw FakeGoogleError::notFound(u"Task not found."_s);
    FakeTaskList &target = destinationList.isEmpty() ? source : list(destinationList);

    if (&target == &source) {
        checkParent(source, &moving, parent);
        const quint64 position = placeAfter(source, parent, previous, taskId);
        FakeTask &stored = taskIn(source, taskId);
        stored.parent = parent;
        stored.position = position;
        stamp(stored);
        return stored;
    }

    // To another list: the task takes its subtasks along and keeps its ID.
    if (!parent.isEmpty() && hasChildren(source, taskId))
        throw invalid(u"parent"_s);
    // checkParent looks for subtasks in the target list, while those of this task are still in the
    // source; that is why the source was asked separately just above.
    checkParent(target, &moving, parent);
    QList<FakeTask> travelling;
    source.tasks.removeIf([&](const FakeTask &task) {
        const bool goes = task.id == taskId || task.parent == taskId;
        if (goes)
            travelling.append(task);
        return goes;
    });
    const quint64 position = placeAfter(target, parent, previous, taskId);
    // Google may give a task that changes lists a new identifier.
    const QString movedId = m_crossListMoveGivesNewId ? newId(u"task"_s) : taskId;
    for (FakeTask &task : travelling) {
        if (task.id == taskId) {
            task.id = movedId;
            task.parent = parent;
            task.position = position;
        } else {
            // Subtasks keep their IDs and positions; the link to the parent has to follow when the
            // parent gets a new ID.
            task.parent = movedId;
        }
        stamp(task);
        target.tasks.append(task);
    }
    return taskIn(target, movedId);
}

void FakeTaskStore::setCrossListMoveGivesNewId(bool enabled)
{
    m_crossListMoveGivesNewId = enabled;
}

void FakeTaskStore::deleteTask(const QString &listId, const QString &taskId)
{
    FakeTaskList &target = list(listId);
    taskIn(target, taskId);
    for (FakeTask &task : target.tasks) {
        // A task deleted earlier keeps its time and tag, so deleting it twice in a row changes
        // nothing the second time.
        if ((task.id == taskId || task.parent == taskId) && !task.deleted) {
            task.deleted = true;
            stamp(task);
        }
    }
}

void FakeTaskStore::clear(const QString &listId)
{
    for (FakeTask &task : list(listId).tasks) {
        // Clearing hides completed tasks and keeps their status; tasks already hidden are skipped,
        // so they get no new time.
        if (task.isCompleted() && !task.hidden && !task.deleted) {
            task.hidden = true;
            stamp(task);
        }
    }
}
