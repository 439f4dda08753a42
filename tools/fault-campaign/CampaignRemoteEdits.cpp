/*
 * Plays the changes of a second client by writing to the fake Google's stores directly, past the
 * application, and tells the oracle what changed so that its expectations follow. run() hands a
 * step to one of three branches, for tasks, events or a like-named task; there the step's amount
 * chooses what is done and its pick chooses the item. Some task variants first let the user act
 * through m_userSteps, to leave a create queued or a move without its answer. Store errors are
 * caught around the edits and turned into false, which is also the result when there was nothing
 * to change.
 */
#include "fault-campaign/CampaignRemoteEdits.h"

#include "fault-campaign/CampaignFaultPlan.h"
#include "fault-campaign/CampaignGoogleItems.h"
#include "fault-campaign/CampaignMoveBirths.h"

#include "fault-campaign/CampaignWorld.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Tasks and repeating tasks: what another client's deletion takes along.
std::optional<int> taskNumberIn(const std::optional<QString> &title)
{
    const QString text = title.value_or(QString());
    if (const auto number = CampaignOracle::numberIn(text, u't'))
        return number;
    return CampaignOracle::numberIn(text, u'r');
}

// Keeps the title up to and including its first colon: "t12:milk" with "remote5" becomes
// "t12:remote5". The part kept holds the number by which the oracle finds the item again. Without
// a colon indexOf() gives -1, left(0) is empty and the whole title is replaced.
QString retitled(const QString &title, const QString &text)
{
    return title.left(title.indexOf(u':') + 1) + text;
}

} // namespace

// The world and the oracle are held by reference, so both must outlive this object.
CampaignRemoteEdits::CampaignRemoteEdits(CampaignWorld &world, CampaignOracle &oracle, Log log)
    : m_world(world), m_oracle(oracle), m_log(log), m_userSteps(world, oracle, log)
{}

bool CampaignRemoteEdits::handles(CampaignStep::Kind kind)
{
    return kind == CampaignStep::Kind::remoteTaskEdit ||
           kind == CampaignStep::Kind::remoteEventEdit ||
           kind == CampaignStep::Kind::createLikeNamedTask;
}

bool CampaignRemoteEdits::run(const CampaignStep &step, int stepIndex)
{
    switch (step.kind) {
    case CampaignStep::Kind::remoteTaskEdit:
        return editTask(step, stepIndex);
    case CampaignStep::Kind::createLikeNamedTask:
        return createLikeNamedTask(step);
    // Any kind that is not one of the two above is taken as an event edit, so callers ask
    // handles() first.
    default:
        return editEvent(step, stepIndex);
    }
}

// Takes a snapshot of Google's values in the oracle's terms. A parent is given as the number in
// its title, looked up in the same list, not as Google's ID; a missing title becomes an empty one,
// and a task without a due date leaves dueDateKey unset. editTask() takes one snapshot before and
// one after a change and hands over both.
CampaignOracle::TaskIntent CampaignRemoteEdits::intentOf(FakeTaskStore &store,
                                                         const QString &listID,
                                                         const FakeTask &task) const
{
    CampaignOracle::TaskIntent intent;
    intent.title = task.title.value_or(QString());
    intent.notes = task.notes;
    intent.status = task.status;
    if (task.due)
        intent.dueDateKey = task.due->toString(u"yyyy-MM-dd"_s);
    intent.listID = listID;
    if (!task.parent.isEmpty())
        intent.parent = taskNumberIn(store.task(listID, task.parent).title);
    intent.deleted = task.deleted;
    intent.repeating = intent.title.startsWith(u'r');
    return intent;
}

bool CampaignRemoteEdits::deleteListUnderCreate(const CampaignStep &step)
{
    const QString listID = m_world.secondListID();
    // The list can be deleted only once. Every false from this method sends editTask() on with
    // variant 9 as an ordinary completion or rename.
    if (m_world.isSecondListDeleted())
        return false;
    // Looks in the application's own queue for a create bound for this list; a row that requires
    // attention does not count. It is asked first below: with such a row waiting no subtask is
    // made, without one an odd otherPick gives up and an even one has the user add a subtask.
    const auto createWaits = [&] {
        const auto rows = m_world.context().fetch<PendingTaskMutation>();
        return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return row->kind() == PendingTaskKind::create && row->taskListID() == listID &&
                   !row->requiresAttention();
        });
    };
    // Made here, the subtask's create cannot go out before the list is gone:
    // the queue sends only once the event loop runs.
    if (!createWaits() && (step.otherPick % 2 != 0 || !m_userSteps.createSubtaskIn(listID, step)))
        return false;
    FakeTaskStore &store = m_world.fake().tasks(CampaignWorld::account);
    // What Google held in the list goes with it: the other client's doing.
    for (const FakeTask &task : store.tasks(listID)) {
        // A title with neither a t nor an r number gives the oracle nothing to go by, and a task
        // already deleted is not reported as deleted by this step.
        const auto number = taskNumberIn(task.title);
        if (!number || task.deleted)
            continue;
        // The number of a repeating task does not say which occurrence went, so its due key goes
        // along with it.
        if (task.title.value_or(QString()).startsWith(u'r'))
            m_oracle.noteRemoteOccurrenceDeletion(
                *number, CampaignGoogleItems::dueKey(task).value_or(QString()));
        else
            m_oracle.noteRemoteTaskDeletion(*number);
    }
    // Comes after the loop, which still needs the list's tasks to tell the oracle what is lost.
    store.deleteList(listID);
    m_world.markSecondListDeleted();
    if (m_log)
        m_log(u"    remote deletion of list %1 under a queued create"_s.arg(listID));
    return true;
}

// The copy's new ID is in no record, so the queued row is matched by the number in the title of
// the task it refers to. A queued create of that number decides against the copy wherever it
// stands among the rows, which is why the loop does not stop at the first matching move.
bool CampaignRemoteEdits::isUnrecognisedMovedCopy(const QString &listID, int number) const
{
    bool moved = false;
    for (const auto &row : m_world.context().fetch<PendingTaskMutation>()) {
        // A row may name no task, or one whose record is gone; neither can be matched to a number.
        const auto task =
            row->taskID() ? m_world.context().fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        if (!task || taskNumberIn(task->title()) != number)
            continue;
        // A create's copy, changed, could not be told from another task:
        // no outcome would be right, so it is left alone.
        if (row->kind() == PendingTaskKind::create)
            return false;
        moved = moved ||
                (row->kind() == PendingTaskKind::move && row->destinationTaskListID() == listID);
    }
    return moved;
}

QList<CampaignRemoteEdits::Candidate> CampaignRemoteEdits::editableTasks() const
{
    FakeTaskStore &store = m_world.fake().tasks(CampaignWorld::account);
    QList<Candidate> candidates;
    for (const FakeTaskList &list : store.taskLists()) {
        for (const FakeTask &task : store.tasks(list.id)) {
            // Only t numbers are accepted here, unlike in taskNumberIn(), so repeating tasks are
            // never offered for an edit. Tasks added by the other client are left out by ID,
            // because they must stay as they are.
            const auto number = CampaignOracle::numberIn(task.title.value_or(QString()), u't');
            if (!number || task.deleted || m_oracle.isOtherClientsTask(task.id))
                continue;
            // A record under the same ID is enough. Without one, the task is offered only if a
            // queued move into this list explains where it came from.
            const bool known = m_world.context().fetchByKey<TaskRecord>(task.id) != nullptr;
            if (known || isUnrecognisedMovedCopy(list.id, *number))
                candidates.append(Candidate{list.id, task, *number});
        }
    }
    return candidates;
}

// The subtasks are told to the oracle while they are still live in the store; after the deletion
// the check for deleted ones could pass them over.
void CampaignRemoteEdits::deleteTask(FakeTaskStore &store, const Candidate &chosen)
{
    // Its subtasks go with it on Google.
    for (const FakeTask &task : store.tasks(chosen.listID)) {
        const auto number = taskNumberIn(task.title);
        if (task.parent == chosen.task.id && number && !task.deleted)
            m_oracle.noteRemoteTaskDeletion(*number);
    }
    store.deleteTask(chosen.listID, chosen.task.id);
    m_oracle.noteRemoteTaskDeletion(chosen.number);
}

bool CampaignRemoteEdits::editTask(const CampaignStep &step, int stepIndex)
{
    // The last digit of the amount picks the change: 0 to 5 rename, 6 and 7 complete, 8 deletes,
    // and 9 tries to delete the second list first. Two cases shift: a moved copy is never deleted,
    // so 8 completes it instead, and a task already completed is renamed where it would have been
    // completed.
    const int variant = step.amount % 10;
    if (variant == 9 && deleteListUnderCreate(step))
        return true;
    // A copy lasts only until the application's next look at the list, so
    // now and then the user's move loses its answer just before.
    const bool staged = variant == 7 && moveLosingItsAnswer(step, stepIndex);
    FakeTaskStore &store = m_world.fake().tasks(CampaignWorld::account);
    // Gathered only after the staged move, so that the copy it left on Google is among the
    // candidates.
    QList<Candidate> candidates = editableTasks();
    const auto isCopy = [&](const Candidate &candidate) {
        // A candidate without a record under its ID can only have come in through
        // isUnrecognisedMovedCopy(), so the missing record is enough to tell a copy.
        return !m_world.context().fetchByKey<TaskRecord>(candidate.task.id);
    };
    // When there is a copy, it is the one edited half the time.
    if ((staged || step.otherPick % 2 == 0) &&
        std::any_of(candidates.cbegin(), candidates.cend(), isCopy))
        candidates.removeIf([&](const Candidate &candidate) { return !isCopy(candidate); });
    if (candidates.isEmpty())
        return false;
    // The check above keeps the divisor from being zero. With 3 candidates, a pick of 7 takes
    // index 1.
    const Candidate &chosen = candidates.at(qsizetype(step.pick % quint64(candidates.size())));
    const bool copy = isCopy(chosen);
    QString what = u"edit"_s;
    bool unprovable = false;
    try {
        // Built from the task as it was listed, before the patch; the store's answer to the patch
        // gives the other side. From the two the oracle can see which fields the other client
        // changed.
        const CampaignOracle::TaskIntent before = intentOf(store, chosen.listID, chosen.task);
        FakeTask after;
        if (variant == 8 && !copy) {
            deleteTask(store, chosen);
            what = u"deletion"_s;
        } else if (variant >= 6 && !chosen.task.isCompleted()) {
            after = store.patchTask(chosen.listID, chosen.task.id, {{u"status"_s, u"completed"_s}});
            what = u"completion"_s;
        } else {
            QJsonObject fields{
                {u"title"_s, retitled(*chosen.task.title, u"remote%1"_s.arg(stepIndex))}};
            // An amount of 12 renames the task and rewrites its notes; 13 only renames it and
            // leaves the notes out of the patch.
            if (step.amount % 3 == 0)
                fields.insert(u"notes"_s, u"別のクライアント%1"_s.arg(stepIndex));
            after = store.patchTask(chosen.listID, chosen.task.id, fields);
        }
        // A deletion fills no `after`, and deleteTask() has already told the oracle about it.
        if (what != u"deletion"_s) {
            const CampaignOracle::TaskIntent changed = intentOf(store, chosen.listID, after);
            m_oracle.noteRemoteTaskEdit(chosen.number, before, changed);
            // Three things must come together: the task is a copy, the edit changed the values it
            // could be recognised by, and no clean read could have shown it before. If one is
            // missing, the application is still held to recognising the copy.
            unprovable = copy && !CampaignMoveBirths::bearsSameTells(before, changed) &&
                         !wasCopyReadable(chosen);
        }
        // A completion is told to the oracle twice: above as a changed field, and here as an event
        // of its own, with Google's state after it.
        if (what == u"completion"_s)
            m_oracle.noteRemoteCompletion(chosen.number, m_world.fake(), CampaignWorld::account);
    } catch (const FakeGoogleError &) {
        return false;
    }
    // Stands after the try block, so it is reached only when the store accepted the edit.
    if (unprovable)
        m_oracle.noteUnprovableMovedCopy(chosen.number, chosen.task.id);
    if (m_log)
        m_log(
            u"    remote %1 of %2task %3 (%4)%5"_s
                .arg(what, copy ? u"the moved copy of "_s : QString())
                .arg(chosen.number)
                .arg(chosen.task.id, unprovable ? u", before any read of its list"_s : QString()));
    return true;
}

// Decides whether the application had a chance to see the copy unchanged. The exact way needs a
// fault plan that saw the copy made; otherwise the answer is worked out from the recorded requests
// by wasListReadSinceMove().
bool CampaignRemoteEdits::wasCopyReadable(const Candidate &copy) const
{
    const CampaignFaultPlan *plan = m_world.faultPlan();
    const auto born = plan ? plan->moveBirths().bornAt(copy.task.id) : std::nullopt;
    if (!born)
        return wasListReadSinceMove(copy.listID, copy.number);
    // A read before Google made the copy could not show it.
    const QByteArray listPath = "/tasks/v1/lists/" + copy.listID.toUtf8() + "/tasks";
    const QList<FakeRecordedRequest> &requests = m_world.fake().requests();
    // The birth is an index into the recorded requests. For a copy born at 40, a read of the list
    // at 35 is not looked at, while one at 52 counts, unless it met a fault and so may not have
    // reached the application. `born` is set only when there is a plan, so `plan` needs no check
    // here.
    for (qsizetype index = *born; index < requests.size(); ++index) {
        const FakeRecordedRequest &request = requests.at(index);
        if (request.route == u"tasks.tasks.list"_s && request.rawPath() == listPath &&
            !plan->metFault(index))
            return true;
    }
    return false;
}

bool CampaignRemoteEdits::wasListReadSinceMove(const QString &listID, int number) const
{
    QList<QByteArray> movePaths;
    for (const auto &row : m_world.context().fetch<PendingTaskMutation>()) {
        const auto task =
            row->taskID() ? m_world.context().fetchByKey<TaskRecord>(*row->taskID()) : nullptr;
        // The move is addressed by the ID the task had before it, which the queued row still
        // holds. Only the end of the path is kept, so the list the task came from need not be
        // known.
        if (task && taskNumberIn(task->title()) == number && row->kind() == PendingTaskKind::move &&
            row->destinationTaskListID() == listID)
            movePaths.append("/tasks/" + row->taskID()->toUtf8() + "/move");
    }
    const QByteArray destination = "destinationTasklist=" + listID.toUtf8();
    const QByteArray listPath = "/tasks/v1/lists/" + listID.toUtf8() + "/tasks";
    const CampaignFaultPlan *plan = m_world.faultPlan();
    const QList<FakeRecordedRequest> &requests = m_world.fake().requests();
    bool moveSent = false;
    // From the first send of the move on, any read of the list answered
    // without a fault could have shown the copy as the move left it.
    for (qsizetype index = 0; index < requests.size(); ++index) {
        const FakeRecordedRequest &request = requests.at(index);
        if (!moveSent) {
            // The path alone does not say where the task went, so the destination in the query
            // must match as well. The request that sets the flag is not itself tested as a read;
            // looking for reads begins with the next one.
            moveSent =
                request.route == u"tasks.tasks.move"_s &&
                request.rawQuery().contains(destination) &&
                std::any_of(movePaths.cbegin(), movePaths.cend(), [&](const QByteArray &path) {
                    return request.rawPath().endsWith(path);
                });
        } else if (request.route == u"tasks.tasks.list"_s && request.rawPath() == listPath &&
                   !(plan && plan->metFault(index))) {
            return true;
        }
    }
    // Reached without a clean read after the move. A move that was sent gives false, and the
    // edited copy may then become unprovable; with no send on record the copy is taken as
    // readable.
    return !moveSent;
}

// Stages the state editTask() needs for a fresh copy: Google has applied the move while the
// application still waits for the answer.
bool CampaignRemoteEdits::moveLosingItsAnswer(const CampaignStep &step, int stepIndex)
{
    FakeGoogle &fake = m_world.fake();
    // Set before the user's step, so that it is in place when the queue sends the move during
    // driveUntilQuiet().
    fake.injectFault(u"tasks.tasks.move"_s, FakeFault::applyThenDrop());
    // Only the kind is changed; the move uses the same picks and amount as the remote edit it is
    // staged for.
    CampaignStep move = step;
    move.kind = CampaignStep::Kind::moveTask;
    const bool moved = m_userSteps.run(move, stepIndex);
    const bool settled = m_world.driveUntilQuiet();
    // Unmet when nothing could be moved.
    fake.clearFaults();
    // False makes editTask() go on without a staged copy; it then chooses among whatever
    // candidates there are.
    return moved && settled;
}

// Another client adds a task to a list; once it is pulled the user adds one
// with the same title, notes and due day, as someone who forgot it was there.
// The two are different tasks: the other client's must stay as it is.
bool CampaignRemoteEdits::createLikeNamedTask(const CampaignStep &step)
{
    // The first list, which no one deletes: the other client's task must
    // stay as it is to the end.
    const QString listID = m_world.firstListID();
    const int number = m_oracle.newTaskNumber();
    CampaignOracle::TaskIntent values;
    values.title = CampaignOracle::taggedTitle(u't', number, u"同名"_s);
    values.listID = listID;
    QJsonObject fields{{u"title"_s, values.title}};
    // Notes absent, empty, or written.
    static const std::optional<QString> notes[] = {std::nullopt, u""_s, u"メモ"_s};
    // The remainder 0 leaves the notes out, 1 sends an empty string and 2 a written one. Together
    // with the rules below, an amount of 6 gives no notes, a due day two days ahead and a
    // completed task.
    values.notes = notes[step.amount % 3];
    if (values.notes)
        fields.insert(u"notes"_s, *values.notes);
    // Only even amounts get a due day, so the offset is 0 or 2 days and never 1 or 3.
    if (step.amount % 2 == 0) {
        values.dueDateKey =
            m_world.clock().now().date().addDays(step.amount % 4).toString(u"yyyy-MM-dd"_s);
        // Google is sent midnight UTC of the day, while the oracle keeps the bare date.
        fields.insert(u"due"_s, QString(*values.dueDateKey + u"T00:00:00.000Z"_s));
    }
    values.status = step.amount % 5 < 2 ? u"completed"_s : u"needsAction"_s;
    fields.insert(u"status"_s, values.status);
    FakeTask inserted;
    try {
        inserted = m_world.fake().tasks(CampaignWorld::account).insertTask(listID, fields);
    } catch (const FakeGoogleError &) {
        return false;
    }
    // Registered by Google's ID, because the user's task will bear the same title and so the same
    // number. editableTasks() leaves the task alone by that ID.
    m_oracle.noteOtherClientsTask(inserted.id, listID, values);
    if (m_log)
        m_log(
            u"    another client added \"%1\" (%2) to %3"_s.arg(values.title, inserted.id, listID));
    if (!m_world.syncBoth())
        return false;
    // The status is not passed on, so the user's task is like the other one in title, notes and
    // due day only.
    m_userSteps.createLike(values.title, values.notes, values.dueDateKey, listID);
    return m_world.driveUntilQuiet();
}

bool CampaignRemoteEdits::editEvent(const CampaignStep &step, int stepIndex)
{
    FakeCalendarStore &store = m_world.fake().calendar(CampaignWorld::account);
    QList<QJsonObject> candidates;
    for (const QJsonObject &event : store.listEvents(m_world.calendarID(), FakeEventFilter())) {
        // An event with a recurringEventId is one occurrence of a series. It is left out, while
        // the series itself and single events stay in if their title has an e number.
        if (!event.contains(u"recurringEventId"_s) &&
            CampaignOracle::numberIn(event.value(u"summary"_s).toString(), u'e'))
            candidates.append(event);
    }
    if (candidates.isEmpty())
        return false;
    const QJsonObject &chosen = candidates.at(qsizetype(step.pick % quint64(candidates.size())));
    const QString title = chosen.value(u"summary"_s).toString();
    const QString eventID = chosen.value(u"id"_s).toString();
    // A series deleted elsewhere leaves its occurrences' queued rows to a
    // case of their own; only single events are deleted here.
    const bool deletes = step.amount % 4 == 3 && !chosen.contains(u"recurrence"_s);
    try {
        if (deletes)
            store.deleteEvent(m_world.calendarID(), eventID);
        else
            store.patchEvent(m_world.calendarID(), eventID,
                             {{u"summary"_s, retitled(title, u"remote%1"_s.arg(stepIndex))}});
    } catch (const FakeGoogleError &) {
        return false;
    }
    // Reached only once the store has accepted the change. The number comes from the title as it
    // was before, and is there because the candidates were chosen by it.
    m_oracle.markEventRemote(*CampaignOracle::numberIn(title, u'e'));
    if (m_log)
        m_log(u"    remote %1 of event %2 (%3)"_s.arg(deletes ? u"deletion"_s : u"edit"_s, title,
                                                      eventID));
    return true;
}
