/*
 * Carries out one task step of a campaign: it chooses a cached task, list or parent, makes the
 * controller call and hands the resulting records to the oracle. The choices come from the step's
 * pick, otherPick and amount by remainders over sorted candidates, so the same step on the same
 * cache chooses the same thing. A step with nothing to act on returns false before it changes
 * anything. The log callback may be empty.
 */
#include "fault-campaign/CampaignTaskSteps.h"

#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignWorld.h"

#include "app/DorvikURL.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/RequestedDueDay.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"
#include "model/WritableTaskLists.h"
#include "platform/ManualClock.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/tasks/TaskEditorForm.h"
#include "ui/tasks/TaskEditorRules.h"

#include <QUrl>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isTagged(const TaskRecord &task)
{
    return CampaignOracle::numberIn(task.title(), u't') ||
           CampaignOracle::numberIn(task.title(), u'r');
}

// Goes by the title's first letter, which create sets to "r" for a repeating task. Edits keep that
// prefix, so the answer holds after a retitle.
bool isRepeating(const TaskRecord &task)
{
    return task.title().startsWith(u'r');
}

// Keeps the title up to and including its first colon, so the tag with the task's number survives
// an edit: "t7:v0" with the text "e31" becomes "t7:e31". Without a colon, indexOf gives -1 and the
// text replaces the whole title.
QString retitled(const TaskRecord &task, const QString &text)
{
    return task.title().left(task.title().indexOf(u':') + 1) + text;
}

// Due days a link may name that do not exist.
const QStringList impossibleDays = {u"2025-02-30"_s, u"2025-99-99"_s, u"9999-99-99"_s};

// A series ID from the step, so that the seed decides it too.
QUuid seriesIDFrom(quint64 bits)
{
    // The first three fields hold all 64 bits, so two different picks cannot give the same ID.
    return QUuid(uint(bits >> 32), ushort(bits >> 16), ushort(bits), 0x40, 0x80, 0, 0, 0, 0, 0,
                 uchar(bits % 251));
}

} // namespace

CampaignTaskSteps::CampaignTaskSteps(CampaignWorld &world, CampaignOracle &oracle, Log log)
    : m_world(world), m_oracle(oracle), m_log(std::move(log))
{}

// Lists the same kinds as the switch in run. A kind added to one belongs in the other too, or run
// returns false for a step this function claimed.
bool CampaignTaskSteps::handles(CampaignStep::Kind kind)
{
    using Kind = CampaignStep::Kind;
    switch (kind) {
    case Kind::createTask:
    case Kind::createSubtask:
    case Kind::createRepeatingTask:
    case Kind::editTask:
    case Kind::toggleTask:
    case Kind::moveTask:
    case Kind::reparentTask:
    case Kind::reorderTask:
    case Kind::deleteTask:
    case Kind::deleteTaskThenUndo:
        return true;
    default:
        return false;
    }
}

// The step index reaches edit alone, which writes it into the new title and notes.
bool CampaignTaskSteps::run(const CampaignStep &step, int stepIndex)
{
    using Kind = CampaignStep::Kind;
    switch (step.kind) {
    case Kind::createTask:
        return create(step, false, false);
    case Kind::createSubtask:
        return create(step, true, false);
    case Kind::createRepeatingTask:
        return create(step, false, true);
    case Kind::editTask:
        return edit(step, stepIndex);
    case Kind::toggleTask:
        return toggle(step);
    case Kind::moveTask:
        return move(step);
    case Kind::reparentTask:
        return reparent(step);
    case Kind::reorderTask:
        return reorder(step);
    case Kind::deleteTask:
        return remove(step, false);
    case Kind::deleteTaskThenUndo:
        return remove(step, true);
    default:
        return false;
    }
}

// The tasks a step may act on. Titles without a task tag, locally deleted records and other
// clients' tasks are left out.
QList<std::shared_ptr<TaskRecord>> CampaignTaskSteps::liveTasks() const
{
    FetchDescriptor<TaskRecord> live;
    live.predicate = [&](const TaskRecord &task) {
        return isTagged(task) && !task.localDeletedAt() && !task.isDeleted() &&
               !m_oracle.isOtherClientsTask(task.remoteID());
    };
    // A fixed order is what makes an index from pick repeatable; the order of an unsorted fetch is
    // not something to rely on.
    live.sortBy = [](const TaskRecord &a, const TaskRecord &b) {
        return a.persistentID() < b.persistentID();
    };
    return m_world.context().fetch(live);
}

QList<std::shared_ptr<TaskRecord>> CampaignTaskSteps::children(const TaskRecord &task) const
{
    QList<std::shared_ptr<TaskRecord>> found = liveTasks();
    // A task without a parent has an empty optional here, which differs from any ID, so top-level
    // tasks drop out.
    found.removeIf([&](const auto &child) { return child->parentTaskID() != task.remoteID(); });
    return found;
}

// Filters first and takes the remainder afterwards, so each fitting task can be reached: a pick of
// 17 among 5 candidates takes index 2. Null means that no task fits.
std::shared_ptr<TaskRecord>
CampaignTaskSteps::pick(quint64 pick, const std::function<bool(const TaskRecord &)> &fits) const
{
    QList<std::shared_ptr<TaskRecord>> candidates = liveTasks();
    candidates.removeIf([&](const auto &task) { return !fits(*task); });
    if (candidates.isEmpty())
        return nullptr;
    return candidates.at(qsizetype(pick % quint64(candidates.size())));
}

QStringList CampaignTaskSteps::offeredLists() const
{
    QStringList lists;
    // The first list comes before the second, an order that create and move depend on when they
    // take a list by position.
    for (const QString &listID : {m_world.firstListID(), m_world.secondListID()}) {
        const auto list = m_world.context().fetchByKey<TaskListRecord>(listID);
        if (list && WritableTaskLists::contains(*list))
            lists.append(listID);
    }
    return lists;
}

QList<std::shared_ptr<TaskRecord>>
CampaignTaskSteps::offeredParents(const std::shared_ptr<TaskRecord> &task,
                                  const QString &listID) const
{
    // The form stands for the editor as it opens on this list with the task's current parent,
    // which is the state the rules judge the candidates against.
    TaskEditorForm form;
    form.selectedListID = listID;
    form.selectedParentID = task ? task->parentTaskID() : std::nullopt;
    const TaskEditorRules rules(task, m_world.context());
    QList<std::shared_ptr<TaskRecord>> parents = liveTasks();
    parents.removeIf([&](const auto &candidate) {
        return isRepeating(*candidate) || candidate->status() == TaskRecord::statusCompleted ||
               !rules.isParentCandidate(*candidate, form, QString());
    });
    return parents;
}

void CampaignTaskSteps::record(const std::shared_ptr<TaskRecord> &task)
{
    // A refused create leaves nothing in the context.
    if (!task || !m_world.context().fetchByKey<TaskRecord>(task->remoteID()))
        return;
    // The task is recorded as the cache holds it after the call, not as the step asked for it. Its
    // live subtasks follow, so that a change which reached them counts as meant too.
    m_oracle.recordTask(*task, m_world.context());
    for (const auto &child : children(*task))
        m_oracle.recordTask(*child, m_world.context());
    if (m_log)
        m_log(u"    task \"%1\" (%2) in %3 under %4, %5"_s.arg(
            task->title(), task->remoteID(), task->taskListID(),
            task->parentTaskID().value_or(u"-"_s), task->status()));
}

// The amount decides the form of the new task. An amount of 9 for a plain task gives a due day (9
// % 3 is 0) four days ahead (9 % 5), and goes through a link (9 % 4 is 1).
bool CampaignTaskSteps::create(const CampaignStep &step, bool subtask, bool repeating)
{
    const QStringList lists = offeredLists();
    if (lists.isEmpty())
        return false;
    // Leaves before a number is taken, because createSubtaskIn takes its own once it has a parent.
    if (subtask)
        return createSubtaskIn(QString(), step) != nullptr;
    const int number = m_oracle.newTaskNumber();
    const QString title = CampaignOracle::taggedTitle(repeating ? u'r' : u't', number, u"v0"_s);
    // One pick in three goes to the last offered list, the others to the first. With a single list
    // offered both are the same.
    const QString list = lists.at(step.otherPick % 3 == 0 ? lists.size() - 1 : 0);
    const QDate today = m_world.clock().now().date();
    std::optional<QString> due;
    // A repeating task needs a due day, as its rule below reads *due without a check.
    if (repeating || step.amount % 3 == 0)
        due = today.addDays(step.amount % 5).toString(u"yyyy-MM-dd"_s);
    // Must come before the test for an ordinary link, which some of these amounts pass too: 49 %
    // 25 is 24, but 49 % 4 is also 1. Here 49 takes the impossible day at index 1, and 24 the one
    // at index 0.
    if (!repeating && step.amount % 25 == 24)
        return createFromLink(title, list, impossibleDays.at(step.amount % impossibleDays.size()),
                              step.amount);
    if (!repeating && step.amount % 4 == 1)
        return createFromLink(title, list, due.value_or(QString()), step.amount);
    const std::optional<QString> notes =
        step.amount % 2 == 0 ? std::optional(u"メモ"_s) : std::nullopt;
    std::optional<TaskRepeatRule> rule;
    if (repeating) {
        const auto frequency = step.amount % 2 == 0 ? TaskRepeatRule::Frequency::daily
                                                    : TaskRepeatRule::Frequency::weekly;
        rule = TaskRepeatRule(frequency, *due, seriesIDFrom(step.otherPick));
    }
    // The step counts as run even when the controller refuses the task; record then finds nothing
    // in the context and tells the oracle nothing.
    const auto task = m_world.tasks().createTask(title, list, due, notes, m_world.signIn(),
                                                 m_world.context(), std::nullopt, rule);
    record(task);
    return true;
}

// Gathers the parents of each fitting list before it picks one, so the pick runs over all of them
// together. The subtask goes into its parent's own list. Null makes create report that the step
// had nothing to run on.
std::shared_ptr<TaskRecord> CampaignTaskSteps::createSubtaskIn(const QString &listID,
                                                               const CampaignStep &step)
{
    QList<std::shared_ptr<TaskRecord>> parents;
    for (const QString &list : offeredLists()) {
        if (listID.isEmpty() || list == listID)
            parents += offeredParents(nullptr, list);
    }
    if (parents.isEmpty())
        return nullptr;
    const auto parent = parents.at(qsizetype(step.pick % quint64(parents.size())));
    // Taken after the check for parents, so that a step which cannot run uses up no number.
    const int number = m_oracle.newTaskNumber();
    std::optional<QString> due;
    if (step.amount % 3 == 0)
        due = m_world.clock().now().date().addDays(step.amount % 5).toString(u"yyyy-MM-dd"_s);
    // The editor saves the notes as typed: "" when none.
    const QString notes = step.amount % 2 == 0 ? u"メモ"_s : QString(u""_s);
    const auto task = m_world.tasks().createTask(CampaignOracle::taggedTitle(u't', number, u"v0"_s),
                                                 parent->taskListID(), due, notes, m_world.signIn(),
                                                 m_world.context(), parent->remoteID());
    record(task);
    return task;
}

// Passes the title on as it is and takes no new number, so any tag in it stays the same and two
// tasks may end up with the same title.
void CampaignTaskSteps::createLike(const QString &title, const std::optional<QString> &notes,
                                   const std::optional<QString> &dueDateKey, const QString &listID)
{
    const auto task = m_world.tasks().createTask(title, listID, dueDateKey, notes, m_world.signIn(),
                                                 m_world.context());
    record(task);
}

// The window opens the new-task editor with the link's title and due day,
// unless the shared rule refuses the day; the user then saves it as it is.
// A day that does not exist must make nothing and queue nothing.
bool CampaignTaskSteps::createFromLink(const QString &title, const QString &list,
                                       const QString &due, int variant)
{
    // Percent-encoding keeps characters such as "&" or "#" in a title from ending the parameter
    // early.
    QString query = u"title="_s + QString::fromLatin1(QUrl::toPercentEncoding(title));
    if (!due.isEmpty())
        query += u"&due="_s + QString::fromLatin1(QUrl::toPercentEncoding(due));
    const QUrl link(u"dorvik://add-task?"_s + query);
    const std::optional<QVariantMap> items = dorvikRequestItems(link);
    if (!items)
        return false;
    const QString linkDue = items->value(u"due"_s).toString();
    // Judged by the day put into the link, not by what the reader made of it, so a day changed
    // while the link was read still counts as impossible.
    const bool impossible = impossibleDays.contains(due);
    // Counted before the create, so that a queued row shows up even if no task record came back.
    const qsizetype rowsBefore = m_world.context().count<PendingTaskMutation>();
    std::shared_ptr<TaskRecord> task;
    // linkDue is empty when the link named no day; the task is then created without one.
    if (!refusesRequestedDue(linkDue)) {
        const QString notes = variant % 2 == 0 ? u"メモ"_s : QString(u""_s);
        task = m_world.tasks().createTask(items->value(u"title"_s).toString(), list,
                                          linkDue.isEmpty() ? std::nullopt : std::optional(linkDue),
                                          notes, m_world.signIn(), m_world.context());
    }
    // This branch returns without calling record, so a task made from an impossible day is not
    // taken as meant.
    if (impossible) {
        const bool queued = (task && task->isInContext()) ||
                            m_world.context().count<PendingTaskMutation>() != rowsBefore;
        m_oracle.noteRefusedInput(queued);
        // Checked again at the end, on Google and in the store.
        if (const std::optional<int> number = CampaignOracle::numberIn(title, u't'))
            m_oracle.noteRefusedInput(*number);
        if (m_log)
            m_log(
                u"    link with due %1 %2"_s.arg(due, queued ? u"was queued"_s : u"was refused"_s));
        return true;
    }
    if (m_log)
        m_log(u"    from %1"_s.arg(link.toString(QUrl::FullyEncoded)));
    record(task);
    return true;
}

// The remainder by 4 chooses what changes: 0 the title, 1 the notes, 2 both, and 3 both plus the
// due day, which a repeating task keeps as it is.
bool CampaignTaskSteps::edit(const CampaignStep &step, int stepIndex)
{
    const auto task = pick(step.pick, [](const TaskRecord &) { return true; });
    if (!task)
        return false;
    const int variant = step.amount % 4;
    // The step's index is in the text, so edits made at different steps write different titles and
    // notes.
    const std::optional<QString> title =
        variant != 1 ? std::optional(retitled(*task, u"e%1"_s.arg(stepIndex))) : std::nullopt;
    const std::optional<QString> notes =
        variant != 0 ? std::optional(u"メモ%1"_s.arg(stepIndex)) : std::nullopt;
    std::optional<QString> due;
    bool clearDue = false;
    if (!isRepeating(*task) && variant == 3) {
        // An even otherPick sets a day 0 to 8 days ahead, so 14 gives five days (14 % 9); an odd
        // one clears the day. Clearing has its own flag because an empty due also goes with the
        // edits that leave the day alone.
        if (step.otherPick % 2 == 0)
            due = m_world.clock()
                      .now()
                      .date()
                      .addDays(int(step.otherPick % 9))
                      .toString(u"yyyy-MM-dd"_s);
        else
            clearDue = true;
    }
    m_world.tasks().updateTask(task, title, due, clearDue, notes, std::nullopt, m_world.signIn(),
                               m_world.context());
    record(task);
    return true;
}

bool CampaignTaskSteps::toggle(const CampaignStep &step)
{
    const auto task = pick(step.pick, [](const TaskRecord &) { return true; });
    if (!task)
        return false;
    // Taps far enough apart that the double-tap guard never swallows one.
    m_tapTime += 10;
    // The tap time is a counter of its own, apart from the campaign's clock: it starts at 1000, so
    // the first taps come at 1010 and 1020.
    m_world.tasks().toggleCompletion(task, m_world.signIn(), m_world.context(), nullptr, m_tapTime);
    record(task);
    return true;
}

bool CampaignTaskSteps::move(const CampaignStep &step)
{
    // The editor moves only a task it lets change list: no subtask, no
    // parent of subtasks, none whose move still waits.
    const auto task = pick(step.pick, [&](const TaskRecord &candidate) {
        TaskEditorForm form;
        form.selectedListID = candidate.taskListID();
        form.selectedParentID = candidate.parentTaskID();
        // The predicate gets a plain reference while the rules take a shared pointer, so the
        // record is fetched again by its key.
        const auto shared = m_world.context().fetchByKey<TaskRecord>(candidate.remoteID());
        return TaskEditorRules(shared, m_world.context()).canChangeList(form);
    });
    if (!task)
        return false;
    // The task's own list is taken out, since a move there would change nothing. If no other list
    // takes tasks, the step does not run.
    QStringList destinations = offeredLists();
    destinations.removeAll(task->taskListID());
    if (destinations.isEmpty())
        return false;
    m_world.tasks().moveTaskToList(task, destinations.first(), m_world.signIn(), m_world.context());
    record(task);
    return true;
}

bool CampaignTaskSteps::reparent(const CampaignStep &step)
{
    // The editor offers a parent only where it lets one be chosen: tasks
    // nest one level deep, and a completed task takes none.
    const auto task = pick(step.pick, [&](const TaskRecord &candidate) {
        TaskEditorForm form;
        form.selectedListID = candidate.taskListID();
        form.selectedParentID = candidate.parentTaskID();
        const auto shared = m_world.context().fetchByKey<TaskRecord>(candidate.remoteID());
        return !isRepeating(candidate) &&
               TaskEditorRules(shared, m_world.context()).canChooseParent(form);
    });
    if (!task)
        return false;
    std::shared_ptr<TaskRecord> parent;
    // A remainder of 0 stands for choosing "None", and parent stays null.
    if (step.amount % 3 != 0) {
        QList<std::shared_ptr<TaskRecord>> parents = offeredParents(task, task->taskListID());
        // Leaves out the parent the task already has, because choosing it again is no change. If
        // it was the sole candidate, parent stays null and the task is taken out from under it.
        parents.removeIf([&](const auto &candidate) {
            return candidate->remoteID() == task->parentTaskID().value_or(QString());
        });
        if (!parents.isEmpty())
            parent = parents.at(qsizetype(step.otherPick % quint64(parents.size())));
    }
    // "None" for a task without a parent changes nothing: the editor saves no reparent.
    if (!parent && !task->parentTaskID())
        return false;
    m_world.tasks().setParent(task, parent ? std::optional(parent->remoteID()) : std::nullopt,
                              std::nullopt, m_world.signIn(), m_world.context());
    record(task);
    return true;
}

bool CampaignTaskSteps::reorder(const CampaignStep &step)
{
    const auto task = pick(step.pick, [](const TaskRecord &) { return true; });
    if (!task)
        return false;
    std::shared_ptr<TaskRecord> previous;
    if (step.amount % 3 != 0) {
        // The task to follow must be a sibling: same list, same parent, and not the task itself.
        // When none fits, the call goes out without a previous task, as it does for a remainder of
        // 0.
        previous = pick(step.otherPick, [&](const TaskRecord &candidate) {
            return candidate.taskListID() == task->taskListID() &&
                   candidate.parentTaskID() == task->parentTaskID() &&
                   candidate.remoteID() != task->remoteID();
        });
    }
    m_world.tasks().reorderTask(task, previous ? std::optional(previous->remoteID()) : std::nullopt,
                                m_world.signIn(), m_world.context());
    record(task);
    return true;
}

bool CampaignTaskSteps::remove(const CampaignStep &step, bool undo)
{
    const auto task = pick(step.pick, [](const TaskRecord &) { return true; });
    if (!task)
        return false;
    // Collected before the delete, because children looks among live tasks and would miss subtasks
    // that the delete marks as deleted.
    const QList<std::shared_ptr<TaskRecord>> subtasks = children(*task);
    m_world.tasks().deleteTask(task, m_world.signIn(), m_world.context());
    if (undo)
        m_world.tasks().cancelPendingDelete(task, m_world.context());
    // The oracle is told directly, not through record, which would look the subtasks up again
    // after the delete. Those collected above are recorded with or without the undo.
    m_oracle.recordTask(*task, m_world.context());
    for (const auto &child : subtasks)
        m_oracle.recordTask(*child, m_world.context());
    if (m_log)
        m_log(u"    task \"%1\" (%2)%3"_s.arg(task->title(), task->remoteID(),
                                              task->localDeletedAt() ? u" deleted"_s : QString()));
    return true;
}
