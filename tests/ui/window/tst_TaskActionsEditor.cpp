/*
 * Drives the task editor in a real window against a fake Google and checks what comes of it in the
 * local task record, the queue of pending mutations, the undo stack and the requests the fake
 * received. A case usually adds a task on both sides, opens the sheet, changes a field and saves;
 * the save writes the local record and queues rows, and draining the queue turns those rows into
 * requests. Local results are therefore checked before the drain and Google's copy after it. The
 * cases share one fixture pointer, which is rebuilt before every case and data row, so no state
 * carries over.
 */
#include "CalendarEditFixture.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "model/TaskRepeatRule.h"
#include "platform/SettingsKeys.h"
#include "ui/base/PaintedItemList.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/tasks/TaskBoardSettings.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskEditorActions.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/UndoHistory.h"
#include "ui/window/WindowPresentations.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>

#include <functional>

using namespace Qt::Literals::StringLiterals;

// The task editor in the window: how it opens, what a save queues and
// sends to Google, and what undo takes back.
class tst_TaskActionsEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once, and init and cleanup around every case and every data row. A
    // slot whose name ends in _data fills the table for the slot of the same name and is not a
    // case itself.
    void initTestCase();
    void init();
    void cleanup();

    void returnReturnAndClickSaveOnce();
    void unchangedSaveKeepsNotesAsTheyAre_data();
    void unchangedSaveKeepsNotesAsTheyAre();
    void newListAndParentMoveToTheListOnly();
    void saveSendsOnlyWhatTheUserChanged_data();
    void saveSendsOnlyWhatTheUserChanged();
    void confirmedMoveIsNotSentBack_data();
    void confirmedMoveIsNotSentBack();
    void undoPutsBackOnlyWhatTheSaveChanged_data();
    void undoPutsBackOnlyWhatTheSaveChanged();
    void newTaskAndSubtaskOpenTheSheetAndCreateOnce_data();
    void newTaskAndSubtaskOpenTheSheetAndCreateOnce();
    void aNewDraftReplacesTheOpenSheet();
    void taskListManagerOpensItsSheet();
    void refusedEditIsDiscardedFromTheEditor();
    void datePickerStartsOnTheStoredFirstWeekday_data();
    void datePickerStartsOnTheStoredFirstWeekday();
    void newTaskTheStoreRefusedLeavesNothingToUndo();
    void editTheStoreRefusedStaysInTheEditor_data();
    void editTheStoreRefusedStaysInTheEditor();
    void refusedMoveKeepsTheEditorAndUndoesOnlyTheTitle_data();
    void refusedMoveKeepsTheEditorAndUndoesOnlyTheTitle();
    void saveLeavingRepeatAloneKeepsTheSeries_data();
    void saveLeavingRepeatAloneKeepsTheSeries();
    void dueDaySavedFromTheListShowsInItsRow_data();
    void dueDaySavedFromTheListShowsInItsRow();

private:
    // The task on FakeGoogle too, so that its PATCH reaches a task.
    std::shared_ptr<TaskRecord> addSyncedTask();
    // A null task opens the sheet for a new one. The result may be null, and the sheet is
    // destroyed some time after it closes, so callers hold it in a QPointer and check it first.
    TaskEditorSheet *openEditor(const std::shared_ptr<TaskRecord> &task);
    // The queued mutations of one kind, read afresh from the store at each call; a list taken
    // before a drain or an undo does not follow the queue.
    QList<std::shared_ptr<PendingTaskMutation>> rows(const QString &kind) const;
    // The QVERIFY and QTRY macros in the helpers mark the case as failed but return from the
    // helper alone, so the case itself runs on after a failed wait.
    void drainQueue();
    // Ctrl+Z in the window, active again now that the sheet has gone.
    void pressUndo();
    // The reference points into the fixture and must not outlive the case.
    FakeTaskStore &google() { return m_f->fake->tasks(CalendarEditFixture::accountA); }
    // Another client changes the task on Google; a sync pass brings it here.
    void changeOnGoogle(const TaskRecord &task, const QJsonObject &fields);
    // The keys of the body of the last PATCH sent to Google.
    QStringList lastPatchedKeys() const;

    // Set in init and released in cleanup; the helpers use it without a null check, so they work
    // only inside a case.
    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_TaskActionsEditor::initTestCase()
{
    // The look belongs to the whole application, so setting it once ahead of the first window is
    // enough for every case.
    DorvikTheme::installApplicationLook();
}

void tst_TaskActionsEditor::init()
{
    // Set before the fixture builds its window, so that nothing works out a local day in the
    // machine's own zone first. Tokyo is nine hours ahead of UTC and has no daylight saving time.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
    // Writes go through here; each case drains the queue when it wants them sent.
    m_f->fake->clearFaults();
}

void tst_TaskActionsEditor::cleanup()
{
    // Destroys the window and the fake before the next init. Without this, the assignment there
    // would build the new fixture while the old one was still alive.
    m_f.reset();
}

std::shared_ptr<TaskRecord> tst_TaskActionsEditor::addSyncedTask()
{
    // The cases count on what this task looks like: titled 買い物, due on 2025-03-10, in list-1, with
    // no parent.
    auto task = m_f->addTask(u"2025-03-10"_s);
    task->setOrganizationMetadataSynced(true);
    m_f->context->save();
    return task;
}

TaskEditorSheet *tst_TaskActionsEditor::openEditor(const std::shared_ptr<TaskRecord> &task)
{
    // Goes through the calendar's own inputs, the way a click in the week view would, and not
    // straight to the editor.
    WeekCalendarView *screen = m_f->view->weekCalendarView();
    if (!screen)
        return nullptr;
    // The same inputs object serves both ways in; only the null check tells an edit from a new
    // task.
    if (task)
        screen->inputs().edit(task);
    else
        screen->inputs().createTask();
    // Asked of the view after the call, so it is the sheet now open, even if another one was open
    // before.
    return m_f->view->taskEditor().sheet();
}

QList<std::shared_ptr<PendingTaskMutation>> tst_TaskActionsEditor::rows(const QString &kind) const
{
    QList<std::shared_ptr<PendingTaskMutation>> found;
    // The kind is compared here and not in the fetch; every call walks the whole queue, which is
    // short in these cases.
    for (const auto &row : m_f->context->fetch<PendingTaskMutation>()) {
        if (row->kind() == kind)
            found.append(row);
    }
    return found;
}

void tst_TaskActionsEditor::drainQueue()
{
    // Asks for the queue to be sent, then turns the event loop until no row is left. A row that
    // cannot go, such as one Google has refused, makes this fail after ten seconds, so cases that
    // expect such a row must not call it.
    m_f->view->taskActions().retryTaskMutations();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->taskRowCount(), 0, 10'000);
}

void tst_TaskActionsEditor::pressUndo()
{
    // Shortcuts reach the active window only, and the sheet had taken that place. Without the wait
    // the keys could arrive before the window is active again and be lost.
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    m_f->pressUndo();
}

void tst_TaskActionsEditor::changeOnGoogle(const TaskRecord &task, const QJsonObject &fields)
{
    // Later than the last pull, so that the next one lists the change.
    m_f->clock->advance(std::chrono::seconds(3));
    // Changes the fake's copy directly, so nothing enters the local queue and the local record
    // still has the old values until the sync below.
    google().patchTask(task.taskListID(), task.remoteID(), fields);
    // Sync waits while the window is inactive.
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    // The coroutine is not awaited. The two waits below turn the event loop until the manual pass
    // and the task sync have both ended; after that the pulled values can be checked in the local
    // record.
    QCoro::Task<> sync = m_f->view->syncScheduler().runManualSync();
    QTRY_VERIFY(!m_f->view->syncScheduler().isManualSyncing());
    QTRY_VERIFY(!m_f->view->syncScheduler().taskSync().isSynchronizing());
}

QStringList tst_TaskActionsEditor::lastPatchedKeys() const
{
    // Reads the body as it was sent, so a field counts here even if its value equals what Google
    // already had.
    const auto sent = m_f->fake->requests(u"tasks.tasks.patch"_s);
    // With no request there is no last one to read; the empty list makes the caller's comparison
    // fail instead of crashing.
    if (sent.isEmpty())
        return {};
    // QJsonObject returns its keys sorted, so the result does not depend on the order in which the
    // body was written.
    return QJsonDocument::fromJson(sent.last().body()).object().keys();
}

// An impatient user: the sheet gets two Returns and a click on its button, and the save must still
// happen once.
void tst_TaskActionsEditor::returnReturnAndClickSaveOnce()
{
    auto task = addSyncedTask();
    // The QPointer turns null when the sheet is destroyed, which lets a case notice the closing
    // without touching freed memory.
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    // The slot must hold the identity of this very editor; a slot that was merely filled could
    // belong to an earlier one.
    QCOMPARE(m_f->view->presentations().presentedIdentity(PresentationSlot::taskEditorSheet),
             std::optional(m_f->view->taskEditor().editor()->identity()));
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    auto *save = sheet->findChild<QPushButton *>(u"taskEditorSave"_s);
    QCOMPARE(save->text(), u"保存"_s);
    title->setText(u"買い物に行く"_s);
    // The first Return already saves. The second one and the click reach a sheet that is on its
    // way out, and must add no undo step, no row and no request.
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);

    // Checked before the drain, while the row is still in the queue. Afterwards the request count
    // and Google's title show that the one row became one PATCH.
    QCOMPARE(m_f->view->undoHistory().stack().count(), 1);
    QCOMPARE(m_f->view->undoHistory().stack().undoText(), TaskEditorActions::editActionName);
    QCOMPARE(rows(PendingTaskKind::patch).size(), 1);
    QVERIFY(!m_f->view->taskEditor().editor());
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::taskEditorSheet));
    drainQueue();
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 1);
    QCOMPARE(m_f->fake->tasks(CalendarEditFixture::accountA)
                 .task(task->taskListID(), task->remoteID())
                 .title,
             std::optional(u"買い物に行く"_s));
}

// A null string in the table means that the step is left out: null storedNotes sets nothing on the
// record, and null typedNotes leaves the field in the sheet untouched.
void tst_TaskActionsEditor::unchangedSaveKeepsNotesAsTheyAre_data()
{
    QTest::addColumn<QString>("storedNotes");
    QTest::addColumn<QString>("typedNotes");
    QTest::addColumn<bool>("sendsNotes");
    QTest::newRow("absent notes stay absent") << QString() << QString() << false;
    QTest::newRow("empty notes stay as they are") << u""_s << QString() << false;
    QTest::newRow("typed notes are sent") << QString() << u"卵も"_s << true;
}

// Follows the notes through the record, the queued row, the request body and the undo. What the
// sheet shows for missing notes must not come back as an edit.
void tst_TaskActionsEditor::unchangedSaveKeepsNotesAsTheyAre()
{
    QFETCH(QString, storedNotes);
    QFETCH(QString, typedNotes);
    QFETCH(bool, sendsNotes);
    auto task = addSyncedTask();
    if (!storedNotes.isNull())
        task->setNotes(storedNotes);
    m_f->context->save();
    // Taken from the record and not from the table, so the comparisons below hold whatever the
    // record makes of the stored value.
    const std::optional<QString> notesBefore = task->notes();
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    if (!typedNotes.isNull())
        sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s)->setPlainText(typedNotes);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);

    const auto patches = rows(PendingTaskKind::patch);
    // A save with nothing changed still queues one patch and sends it. What differs between the
    // rows of the table is whether that patch carries notes.
    QCOMPARE(patches.size(), 1);
    QCOMPARE(patches.first()->notes().has_value(), sendsNotes);
    QCOMPARE(task->notes(), sendsNotes ? std::optional(typedNotes) : notesBefore);
    drainQueue();
    const auto sent = m_f->fake->requests(u"tasks.tasks.patch"_s);
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body()).object();
    // A notes key in the body would be an instruction to Google, whatever its value; leaving the
    // key out is what keeps Google's notes alone.
    QCOMPARE(body.contains(u"notes"_s), sendsNotes);

    // Undo puts back only what the save changed.
    pressUndo();
    QCOMPARE(task->notes(), sendsNotes ? std::optional(u""_s) : notesBefore);
    const auto undoPatches = rows(PendingTaskKind::patch);
    QCOMPARE(undoPatches.size(), 1);
    // The undo's patch has to mirror the save's: it names the notes just when the save named them.
    QCOMPARE(undoPatches.first()->notes().has_value(), sendsNotes);
}

// When a save changes both the list and the parent, the list wins: one move row, no reparent row,
// and the task arrives in the new list at the top level.
void tst_TaskActionsEditor::newListAndParentMoveToTheListOnly()
{
    auto task = addSyncedTask();
    m_f->fake->tasks(CalendarEditFixture::accountA).insertList(u"仕事"_s, u"list-2"_s);
    m_f->context->insert(
        std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true, std::nullopt, std::nullopt));
    m_f->context->save();
    // Built by hand and passed straight to the save, since the case needs a pair of values, not
    // the clicks that lead to them.
    TaskEditorDraft draft;
    draft.task = task;
    TaskEditorSave values;
    values.opening.title = task->title();
    values.opening.taskListID = task->taskListID();
    values.opening.dueDateKey = task->dueDateKey();
    // What differs between opening and edited is what the user changed. Copying first and then
    // setting two fields makes the list and the parent the whole edit.
    values.edited = values.opening;
    values.edited.taskListID = u"list-2"_s;
    values.edited.parentTaskID = u"parent-on-list-2"_s;
    m_f->view->taskEditorActions().saveTaskEditor(draft, values);

    const auto moves = rows(PendingTaskKind::move);
    QCOMPARE(moves.size(), 1);
    // The row names the destination list, and the chosen parent is dropped, as the empty reparent
    // queue and the task's missing parent after the drain show.
    QCOMPARE(moves.first()->destinationTaskListID(), std::optional(u"list-2"_s));
    QVERIFY(rows(PendingTaskKind::reparent).isEmpty());
    drainQueue();
    QCOMPARE(task->taskListID(), u"list-2"_s);
    QVERIFY(!task->parentTaskID());
    // The task counts on Google too: list-2 was created empty, so its one entry is the moved task.
    QCOMPARE(m_f->fake->tasks(CalendarEditFixture::accountA).tasks(u"list-2"_s).size(), 1);

    // By now the move has reached Google, so the undo cannot simply drop a queued row. It queues a
    // second move, from list-2 back to list-1, which is then sent like the first.
    pressUndo();
    const auto back = rows(PendingTaskKind::move);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first()->destinationTaskListID(), std::optional(u"list-1"_s));
    QVERIFY(rows(PendingTaskKind::reparent).isEmpty());
    drainQueue();
    QCOMPARE(task->taskListID(), u"list-1"_s);
    QVERIFY(!task->parentTaskID());
}

// The cached values go into the local record. The title also goes to Google as it is, while
// Google's day is 2026-12-21 in both rows, so in the first row the two sides disagree about the
// day on purpose.
void tst_TaskActionsEditor::saveSendsOnlyWhatTheUserChanged_data()
{
    QTest::addColumn<QString>("cachedTitle");
    QTest::addColumn<QString>("cachedDue");
    QTest::addColumn<QString>("edited"); // the one field the user changes
    QTest::newRow("title; a day the editor cannot read")
        << u"買い物"_s << u"<a href=\"j"_s << u"title"_s;
    // Here the risk is a form that trims its text: 買い物 without the blanks would look like a new
    // title and be sent along with the notes.
    QTest::newRow("notes; a title with blanks at its ends")
        << u" 買い物 "_s << u"2026-12-21"_s << u"notes"_s;
}

// A field the user left alone is neither sent nor written here, whatever
// the form made of it: Google keeps its day, title and notes.
void tst_TaskActionsEditor::saveSendsOnlyWhatTheUserChanged()
{
    QFETCH(QString, cachedTitle);
    QFETCH(QString, cachedDue);
    QFETCH(QString, edited);
    auto task = addSyncedTask();
    const QString list = task->taskListID();
    // Keeps the task as Google holds it after the patch. The checks at the end compare with this
    // copy and not with the literals, so they do not depend on how the fake stores a day or a
    // title.
    const FakeTask before = google().patchTask(list, task->remoteID(),
                                               {{u"title"_s, cachedTitle},
                                                {u"due"_s, u"2026-12-21T00:00:00.000Z"_s},
                                                {u"notes"_s, u"メモ"_s}});
    task->setTitle(cachedTitle);
    task->setDueDateKey(cachedDue);
    task->setNotes(u"メモ"_s);
    m_f->context->save();
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    if (edited == u"title")
        sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"買い物に行く"_s);
    else
        sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s)->setPlainText(u"卵も"_s);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);

    // The list and the parent were left alone too, so the save must not queue a row for either.
    QVERIFY(rows(PendingTaskKind::move).isEmpty() && rows(PendingTaskKind::reparent).isEmpty());
    // The stored text stays exactly as it was, even where it is no day at all. Replacing it with
    // the form's empty or default day would lose Google's day at the next send.
    QCOMPARE(task->dueDateKey(), std::optional(cachedDue));
    QCOMPARE(task->title(), edited == u"title" ? u"買い物に行く"_s : cachedTitle);
    drainQueue();
    // The edited column doubles as the JSON key, so this one comparison shows both that the field
    // was sent and that nothing went with it.
    QCOMPARE(lastPatchedKeys(), QStringList{edited});
    const FakeTask after = google().task(list, task->remoteID());
    QCOMPARE(after.due, before.due);
    QCOMPARE(after.title, edited == u"title" ? std::optional(u"買い物に行く"_s) : before.title);
    QCOMPARE(after.notes, edited == u"notes" ? std::optional(u"卵も"_s) : before.notes);
}

// A move to another list and a move under a parent are queued and undone separately elsewhere in
// these cases, so the stale editor is tried with both.
void tst_TaskActionsEditor::confirmedMoveIsNotSentBack_data()
{
    QTest::addColumn<bool>("toList");
    QTest::newRow("to another list") << true;
    QTest::newRow("under a parent") << false;
}

// The editor opened while a move was queued shows the old place; Google
// confirming the move meanwhile must not make a rename send it back.
void tst_TaskActionsEditor::confirmedMoveIsNotSentBack()
{
    QFETCH(bool, toList);
    auto task = addSyncedTask();
    // From here on, list and parent hold the place where the task should end up; each branch
    // changes one of them, and the checks below serve both.
    QString list = task->taskListID();
    std::optional<QString> parent;
    if (toList) {
        list = google().insertList(u"仕事"_s, u"list-2"_s).id;
        m_f->context->insert(
            std::make_shared<TaskListRecord>(list, u"仕事"_s, true, std::nullopt, std::nullopt));
    } else {
        // The parent exists on Google and, under the same ID, in the local store, so that the
        // sheet can choose it and Google can accept it.
        parent = google().seedTask(list, {{u"title"_s, u"週末"_s}}).id;
        auto record = std::make_shared<TaskRecord>(
            *parent, list, u"週末"_s, std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
            u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
        record->setOrganizationMetadataSynced(true);
        m_f->context->insert(record);
    }
    m_f->context->save();
    // The fake keeps the move request unanswered until releaseHeld, which leaves time to open a
    // second editor while the move is on its way.
    m_f->fake->injectFault(u"tasks.tasks.move"_s, FakeFault::hold());

    QPointer<TaskEditorSheet> moving = openEditor(task);
    QVERIFY(moving);
    if (toList)
        moving->chooseList(list);
    else
        moving->chooseParent(parent);
    QTest::mouseClick(moving->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);
    // Waits until the request has really reached the fake. Opening the second editor earlier would
    // test a queued row, not a move in flight.
    QTRY_COMPARE(m_f->fake->heldCount(), 1);
    QPointer<TaskEditorSheet> renaming = openEditor(task);
    QVERIFY(renaming);
    // The case depends on this state: the form says list-1 and no parent. If it already showed the
    // new place, the rename could not send anything back.
    QCOMPARE(renaming->form().selectedListID, u"list-1"_s);
    QCOMPARE(renaming->form().selectedParentID, std::nullopt);
    m_f->fake->releaseHeld();
    // The answer has arrived and the record has its new place, while the open form still holds the
    // old one.
    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(task->taskListID(), list);
    QCOMPARE(task->parentTaskID(), parent);

    // Only the title differs from what this form opened with. A save that compared the form with
    // the record instead would find list-1 against list-2 and queue a move back.
    renaming->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"買い物に行く"_s);
    QTest::mouseClick(renaming->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);
    QVERIFY(rows(PendingTaskKind::move).isEmpty() && rows(PendingTaskKind::reparent).isEmpty());
    drainQueue();
    // The one move counted is the first editor's; the rename has added none.
    QCOMPARE(m_f->requests(u"tasks.tasks.move"_s), 1);
    QCOMPARE(task->taskListID(), list);
    QCOMPARE(task->parentTaskID(), parent);
    const FakeTask onGoogle = google().task(list, task->remoteID());
    QCOMPARE(onGoogle.title, std::optional(u"買い物に行く"_s));
    // The fake gives a task without a parent an empty string where the record has no value, hence
    // the conversion.
    QCOMPARE(onGoogle.parent, parent.value_or(QString()));
    QVERIFY(!onGoogle.deleted);
}

// The text is the JSON key expected in the PATCH, which is why the row called day holds due.
void tst_TaskActionsEditor::undoPutsBackOnlyWhatTheSaveChanged_data()
{
    QTest::addColumn<QString>("edited");
    QTest::newRow("day") << u"due"_s;
    QTest::newRow("notes") << u"notes"_s;
}

// A title that another client gave the task after the edit survives the
// edit's undo, here and on Google; the edited field goes back.
void tst_TaskActionsEditor::undoPutsBackOnlyWhatTheSaveChanged()
{
    QFETCH(QString, edited);
    auto task = addSyncedTask();
    const QString list = task->taskListID();
    // Gives Google the same day and notes as the local record, so that both sides start equal and
    // the undo has a known value to return to.
    google().patchTask(list, task->remoteID(),
                       {{u"due"_s, u"2025-03-10T00:00:00.000Z"_s}, {u"notes"_s, u"メモ"_s}});
    task->setNotes(u"メモ"_s);
    m_f->context->save();
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    if (edited == u"due")
        sheet->chooseDay(QDate(2025, 3, 12));
    else
        sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s)->setPlainText(u"卵も"_s);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);
    // The save must be confirmed before the other client's change comes in; a row still waiting
    // would mix with the pull, and the case is about the undo alone.
    drainQueue();
    QCOMPARE(lastPatchedKeys(), QStringList{edited});
    changeOnGoogle(*task, {{u"title"_s, u"買い物（週末）"_s}});
    QCOMPARE(task->title(), u"買い物（週末）"_s);

    pressUndo();
    QCOMPARE(task->title(), u"買い物（週末）"_s);
    // Both fields are checked in both rows: the edited one went back to its old value, and the
    // other one was never touched.
    QCOMPARE(task->dueDateKey(), std::optional(u"2025-03-10"_s));
    QCOMPARE(task->notes(), std::optional(u"メモ"_s));
    drainQueue();
    // The undo names one field, like the save. A PATCH with the whole old task would put the old
    // title over the other client's.
    QCOMPARE(lastPatchedKeys(), QStringList{edited});
    const FakeTask onGoogle = google().task(list, task->remoteID());
    QCOMPARE(onGoogle.title, std::optional(u"買い物（週末）"_s));
    QCOMPARE(onGoogle.due, std::optional(QDate(2025, 3, 10)));
    QCOMPARE(onGoogle.notes, std::optional(u"メモ"_s));
}

void tst_TaskActionsEditor::newTaskAndSubtaskOpenTheSheetAndCreateOnce_data()
{
    QTest::addColumn<bool>("subtask");
    QTest::newRow("new task") << false;
    QTest::newRow("subtask") << true;
}

// Both ways to a new task share the capture panel's slot and must give one create row; they differ
// in the list and the parent that the task gets.
void tst_TaskActionsEditor::newTaskAndSubtaskOpenTheSheetAndCreateOnce()
{
    QFETCH(bool, subtask);
    auto parent = addSyncedTask();
    if (subtask)
        m_f->view->taskEditor().openSubtaskCapture(parent);
    // openEditor with a null task opens the sheet itself; for the subtask the sheet is already
    // open and is only picked up.
    QPointer<TaskEditorSheet> sheet = subtask ? m_f->view->taskEditor().sheet() : openEditor({});
    QVERIFY(sheet);
    // The sheet is of the same type as for an edit, but the slot differs, and the edit's slot must
    // stay empty.
    QVERIFY(m_f->view->presentations().presentedIdentity(PresentationSlot::newTaskCapturePanel));
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::taskEditorSheet));
    QCOMPARE(sheet->headerTitle(), u"タスク"_s);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *save = sheet->findChild<QPushButton *>(u"taskEditorSave"_s);
    QCOMPARE(save->text(), u"追加"_s);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    title->setText(u"牛乳"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);

    QCOMPARE(rows(PendingTaskKind::create).size(), 1);
    // Looked up by title, because the test does not know the ID that the new task was given. The
    // size is checked before the first one is taken.
    FetchDescriptor<TaskRecord> created;
    created.predicate = [](const TaskRecord &task) { return task.title() == u"牛乳"_s; };
    const auto tasks = m_f->context->fetch(created);
    QCOMPARE(tasks.size(), 1);
    const auto task = tasks.first();
    // A new task goes to the first list; a subtask to its parent's.
    QCOMPARE(task->taskListID(),
             subtask ? parent->taskListID() : m_f->view->queries().taskLists().first()->remoteID());
    QCOMPARE(task->parentTaskID(), subtask ? std::optional(parent->remoteID()) : std::nullopt);
    QCOMPARE(m_f->view->undoHistory().stack().undoText(), TaskEditorActions::createActionName);
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::newTaskCapturePanel));
    // The sheet may be hidden first and destroyed later; the null test comes first so that a
    // destroyed sheet is not asked anything.
    QTRY_VERIFY(!sheet || !sheet->isVisible());

    pressUndo();
    // The undo of a create does not erase the record: it marks it as deleted here and adds its ID
    // to those the view hides.
    QVERIFY(task->localDeletedAt());
    QVERIFY(m_f->view->state().locallyHiddenTaskIDs().contains(task->remoteID()));
}

// Opening a second draft must close the first sheet without the late closing taking the new editor
// down with it.
void tst_TaskActionsEditor::aNewDraftReplacesTheOpenSheet()
{
    auto task = addSyncedTask();
    QPointer<TaskEditorSheet> editing = openEditor(task);
    QVERIFY(editing);
    QPointer<TaskEditorSheet> adding = openEditor({});
    QVERIFY(adding && adding != editing);
    // The old sheet goes away through the event loop, so its end is waited for and not expected at
    // once.
    QTRY_VERIFY(!editing);
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::taskEditorSheet));
    // The state must now name the new draft. If the closing of the old sheet cleared it, this
    // identity would be missing or wrong.
    QCOMPARE(m_f->view->presentations().presentedIdentity(PresentationSlot::newTaskCapturePanel),
             std::optional(m_f->view->taskEditor().editor()->identity()));
    // Cancel writes the state back.
    QTest::mouseClick(adding->findChild<QPushButton *>(u"taskEditorCancel"_s), Qt::LeftButton);
    QVERIFY(!m_f->view->taskEditor().editor());
    QVERIFY(!m_f->view->presentations().isEditorOpen());
    // A cancelled draft leaves nothing behind to send.
    QCOMPARE(m_f->taskRowCount(), 0);
}

// The manager is reached through the same object as the task editor, but it is no draft: its flag
// is set while the editor stays empty.
void tst_TaskActionsEditor::taskListManagerOpensItsSheet()
{
    m_f->view->taskEditor().openTaskListManager();
    QVERIFY(m_f->view->taskEditor().showingTaskListManager());
    QVERIFY(!m_f->view->taskEditor().editor());
    QVERIFY(m_f->view->presentations().presentedIdentity(PresentationSlot::taskListManagerSheet));
    // Closing the sheet, however it closes, ends the request.
    m_f->view->presentations().dismiss(
        PresentationSlot::taskListManagerSheet,
        *m_f->view->presentations().presentedIdentity(PresentationSlot::taskListManagerSheet));
    QTRY_VERIFY(!m_f->view->taskEditor().showingTaskListManager());
}

// Google refuses the edit for good: the editor offers to drop it, and
// Google's copy comes back with the next pull.
void tst_TaskActionsEditor::refusedEditIsDiscardedFromTheEditor()
{
    auto task = addSyncedTask();
    // Set before the save, so that the first PATCH meets it. A 400 is final, unlike the 503 used
    // further down, which is tried again.
    m_f->fake->injectFault(u"tasks.tasks.patch"_s,
                           FakeFault::googleError(400, u"invalid"_s, u"Invalid task"_s));
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"買い物に行く"_s);
    sheet->submit();
    // The emptiness check guards first() while the row does not exist yet; then the wait lasts
    // until the refusal has marked the row as needing attention.
    QTRY_VERIFY_WITH_TIMEOUT(!rows(PendingTaskKind::patch).isEmpty() &&
                                 rows(PendingTaskKind::patch).first()->requiresAttention(),
                             10'000);
    // A refusal alone does not roll the record back: the typed title stays until the user decides.
    QCOMPARE(task->title(), u"買い物に行く"_s);

    sheet = openEditor(task);
    QVERIFY(sheet);
    // Visibility is checked next, and a child widget counts as visible only when its window is
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *discard = sheet->findChild<QPushButton *>(u"taskEditorDiscardStopped"_s);
    QVERIFY(discard->isVisible());
    discard->click();
    QVERIFY(sheet->discardQuestion());
    // The button is found by its role, so the case does not depend on the wording of its label.
    for (QAbstractButton *button : sheet->discardQuestion()->buttons()) {
        if (sheet->discardQuestion()->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    }

    QVERIFY(!m_f->view->taskEditor().editor());
    // Discarding removes the stopped row at once, but the old title needs a pull, so the next
    // check waits for it.
    QCOMPARE(m_f->taskRowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(task->title(), u"買い物"_s, 10'000);
    // Still the one PATCH that was refused: the discard sent nothing and the edit was not tried
    // again.
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 1);
}

// The stored number counts from Sunday: 1 is Sunday, 2 is Monday and 7 is Saturday. With 2 stored
// the first heading is 月; 9 names no weekday and gives the same result as no value, Sunday.
void tst_TaskActionsEditor::datePickerStartsOnTheStoredFirstWeekday_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("firstTitle");
    QTest::newRow("nothing stored") << QVariant() << u"日"_s;
    QTest::newRow("Sunday") << QVariant(1) << u"日"_s;
    QTest::newRow("Monday") << QVariant(2) << u"月"_s;
    QTest::newRow("Saturday") << QVariant(7) << u"土"_s;
    QTest::newRow("out of range") << QVariant(9) << u"日"_s;
}

// The picker must line up with the calendar beside it, whatever the
// system locale's week says.
void tst_TaskActionsEditor::datePickerStartsOnTheStoredFirstWeekday()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, firstTitle);
    // An invalid QVariant means that the setting is left unset, which is not the same as storing
    // an empty value.
    if (stored.isValid())
        m_f->settings->setValue(SettingsKeys::firstWeekday, stored);
    QPointer<TaskEditorSheet> sheet = openEditor(addSyncedTask());
    QVERIFY(sheet);
    sheet->openDatePicker();
    QVERIFY(sheet->datePicker());
    QCOMPARE(sheet->datePicker()->weekdayTitles().first(), firstTitle);
    // Heard as it opens by what it sets, as the date button is.
    QAccessibleInterface *popup =
        QAccessible::queryAccessibleInterface(sheet->datePicker()->window());
    // The role and the name are asked of the picker's window, since that is what a screen reader
    // announces when the popup opens.
    QCOMPARE(popup->role(), QAccessible::Dialog);
    QCOMPARE(popup->text(QAccessible::Name), u"タスクの日付"_s);
}

// Ctrl+Z after a create that was not saved would take back the step
// before it instead, or nothing at all.
void tst_TaskActionsEditor::newTaskTheStoreRefusedLeavesNothingToUndo()
{
    QPointer<TaskEditorSheet> sheet = openEditor({});
    QVERIFY(sheet);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    title->setText(u"牛乳"_s);
    // Set after the typing and right before Return, so that the save of the new task is the one
    // that fails. The failure is used up by that one save.
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QTest::keyClick(title, Qt::Key_Return);

    // The failed save must leave neither a row nor an undo step, and the message is how the user
    // learns of it.
    QVERIFY(rows(PendingTaskKind::create).isEmpty());
    QCOMPARE(m_f->view->undoHistory().stack().count(), 0);
    QCOMPARE(m_f->taskMutations->errorMessage(), TaskMutationController::localSaveFailureMessage);
}

// The list row takes a different path from the others, as it asks for a move and not a patch; the
// refusal has to look the same for all four.
void tst_TaskActionsEditor::editTheStoreRefusedStaysInTheEditor_data()
{
    QTest::addColumn<QString>("edited");
    QTest::newRow("title") << u"title"_s;
    QTest::newRow("notes") << u"notes"_s;
    QTest::newRow("day") << u"day"_s;
    QTest::newRow("list") << u"list"_s;
}

// An edit the store refused never happened: the editor keeps what was
// typed and says why, nothing is queued or sent, and no undo step offers
// to take it back (which would write the old values over newer ones). The
// next Return saves it once the store takes it.
void tst_TaskActionsEditor::editTheStoreRefusedStaysInTheEditor()
{
    QFETCH(QString, edited);
    auto task = addSyncedTask();
    m_f->context->insert(
        std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true, std::nullopt, std::nullopt));
    m_f->context->save();
    const QString title = task->title();
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // Plain pointers are enough here because the sheet is meant to stay open; the check after the
    // Return comes before they are used again.
    auto *titleField = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    auto *notesField = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    if (edited == u"title")
        titleField->setText(u"買い物に行く"_s);
    else if (edited == u"notes")
        notesField->setPlainText(u"卵も"_s);
    else if (edited == u"day")
        sheet->chooseDay(QDate(2025, 3, 12));
    else
        sheet->chooseList(u"list-2"_s);
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QTest::keyClick(titleField, Qt::Key_Return);

    QVERIFY(sheet);
    // The same sheet object must still be there; a fresh one with the old values would have lost
    // what was typed.
    QCOMPARE(m_f->view->taskEditor().sheet(), sheet.data());
    QCOMPARE(sheet->refusal(), std::optional(TaskMutationController::localSaveFailureMessage));
    auto *reason = sheet->findChild<QLabel *>(u"taskEditorRefusal"_s);
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(), TaskMutationController::localSaveFailureMessage);
    QCOMPARE(titleField->text(), edited == u"title" ? u"買い物に行く"_s : title);
    QCOMPARE(notesField->toPlainText(), edited == u"notes" ? u"卵も"_s : QString());
    // The form must still differ from its opening values. If the refused values had become the new
    // opening, the next Return would find nothing to save.
    QVERIFY(!sheet->formEqualsOpening());
    // The record is back at its stored values, so the calendar does not show an edit that was
    // never kept.
    QCOMPARE(task->title(), title);
    QCOMPARE(task->dueDateKey(), std::optional(u"2025-03-10"_s));
    QCOMPARE(task->taskListID(), u"list-1"_s);
    QCOMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(m_f->view->undoHistory().stack().count(), 0);
    // Pushes the queue by hand and gives it a moment. That nothing is sent cannot be waited for
    // with a condition, hence the fixed time.
    m_f->view->taskActions().retryTaskMutations();
    QTest::qWait(200);
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 0);
    QCOMPARE(m_f->requests(u"tasks.tasks.move"_s), 0);

    // The forced failure applied to one save, so this Return goes through with the same form and
    // leaves its single undo step.
    QTest::keyClick(titleField, Qt::Key_Return);
    QTRY_VERIFY(!sheet);
    QCOMPARE(m_f->view->undoHistory().stack().count(), 1);
    QCOMPARE(m_f->view->undoHistory().stack().undoText(), TaskEditorActions::editActionName);
    // Not an exact count or kind, because the list row queues something other than the title,
    // notes and day rows.
    QVERIFY(m_f->taskRowCount() > 0);
}

// With the title edited, one half of the save succeeds and the other is refused; with the list
// alone, nothing succeeds.
void tst_TaskActionsEditor::refusedMoveKeepsTheEditorAndUndoesOnlyTheTitle_data()
{
    QTest::addColumn<bool>("titleEdited");
    QTest::newRow("title and list") << true;
    QTest::newRow("list only") << false;
}

// A move the queue refuses after the title was saved: the editor hears
// why, and the undo step takes back the title only; its redo brings the
// title again and never makes the refused move. A save of which nothing was
// made leaves no step at all.
void tst_TaskActionsEditor::refusedMoveKeepsTheEditorAndUndoesOnlyTheTitle()
{
    QFETCH(bool, titleEdited);
    auto task = addSyncedTask();
    m_f->context->insert(
        std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true, std::nullopt, std::nullopt));
    // A reparent waiting for its time: a move must wait behind it.
    auto reparent = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::reparent, task->remoteID(), task->taskListID(), std::nullopt, std::nullopt,
        std::nullopt, false, std::nullopt, std::nullopt, m_f->clock->now());
    // A day ahead on the fixture's clock, which this case does not advance, so the reparent stays
    // in the queue until it is removed by hand.
    reparent->setNotBefore(m_f->clock->now().addDays(1));
    m_f->context->insert(reparent);
    m_f->context->save();
    const QString title = task->title();
    const QString listID = task->taskListID();
    TaskEditorDraft draft;
    draft.task = task;
    TaskEditorSave values;
    values.opening.title = title;
    values.opening.taskListID = listID;
    values.opening.dueDateKey = task->dueDateKey();
    // Starts from equal values, so the list is always a change and the title only in the first
    // row.
    values.edited = values.opening;
    if (titleEdited)
        values.edited.title = u"買い物に行く"_s;
    values.edited.taskListID = u"list-2"_s;

    // The return value is what the editor would show as the reason. It must be present in both
    // rows, even where the title was saved.
    const std::optional<QString> refusal =
        m_f->view->taskEditorActions().saveTaskEditor(draft, values);
    QVERIFY(refusal);
    QCOMPARE(refusal, m_f->taskMutations->errorMessage());
    // In the row without a title edit this is the opening title, so the check also shows that the
    // refused move left the title alone.
    QCOMPARE(task->title(), values.edited.title);
    QVERIFY(rows(PendingTaskKind::move).isEmpty());
    // The stack is used directly: no sheet was opened, so there is no key press to route through
    // the window.
    QUndoStack &undo = m_f->view->undoHistory().stack();
    QCOMPARE(undo.count(), titleEdited ? 1 : 0);
    if (!titleEdited)
        return;
    undo.undo();
    QCOMPARE(task->title(), title);
    QVERIFY(rows(PendingTaskKind::move).isEmpty());
    // Nothing stands in a move's way any more; the redo still makes none.
    m_f->context->remove(reparent);
    m_f->context->save();
    undo.redo();
    QCOMPARE(task->title(), u"買い物に行く"_s);
    QCOMPARE(task->taskListID(), listID);
    // With the reparent gone, a move made by the redo would be accepted and show up here; before
    // that it would have been refused and gone unnoticed.
    QVERIFY(rows(PendingTaskKind::move).isEmpty());
}

void tst_TaskActionsEditor::saveLeavingRepeatAloneKeepsTheSeries_data()
{
    QTest::addColumn<QString>("edited"); // the one field the user changes
    QTest::addColumn<QString>("anchor"); // of the rule after the save
    QTest::newRow("title") << u"title"_s << u"2025-02-24"_s;
    QTest::newRow("notes") << u"notes"_s << u"2025-02-24"_s;
    // The new day becomes the anchor: a weekly series counted from Monday 2025-02-24 now counts
    // from Wednesday 2025-03-12.
    QTest::newRow("day: the series goes on from it") << u"day"_s << u"2025-03-12"_s;
}

// The series a repeating task belongs to, and how often it repeats, stay as
// they were when the save leaves the repeat setting alone; Google's notes
// keep naming the series.
void tst_TaskActionsEditor::saveLeavingRepeatAloneKeepsTheSeries()
{
    QFETCH(QString, edited);
    QFETCH(QString, anchor);
    auto task = addSyncedTask();
    // The anchor lies two weeks before the task's own day on purpose. A save that rebuilt the rule
    // from the form would give 2025-03-10, and the comparison below would show it.
    const TaskRepeatRule rule(TaskRepeatRule::Frequency::weekly, u"2025-02-24"_s);
    m_f->taskMutations->setRepeatRule(rule, task, *m_f->context);
    QCOMPARE(task->repeatRule(), std::optional(rule));

    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    if (edited == u"title")
        sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"買い物に行く"_s);
    else if (edited == u"notes")
        sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s)->setPlainText(u"卵も"_s);
    else
        sheet->chooseDay(QDate(2025, 3, 12));
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);
    QTRY_VERIFY(!sheet);

    const std::optional<TaskRepeatRule> kept = task->repeatRule();
    QVERIFY(kept);
    // The series ID ties the occurrences together, so it must survive even the row in which the
    // anchor moves.
    QCOMPARE(kept->seriesID(), rule.seriesID());
    QCOMPARE(kept->frequency(), rule.frequency());
    QCOMPARE(kept->anchor(), anchor);
    drainQueue();
    // The day row has its own name in this table, while Google calls the field due, hence the
    // mapping.
    QCOMPARE(lastPatchedKeys(), QStringList{edited == u"day" ? u"due"_s : edited});
    if (edited == u"notes") {
        const FakeTask remote = google().task(task->taskListID(), task->remoteID());
        // The user typed only the text; the save adds the series marker for the task's day.
        // Without it, the new notes would overwrite the marker on Google.
        QCOMPARE(remote.notes, kept->appendMarker(u"卵も"_s, *task->dueDateKey()));
    }
    // Google's confirmation must not change the rule either, so it is compared once more after the
    // drain.
    QCOMPARE(task->repeatRule(), kept);
}

void tst_TaskActionsEditor::dueDaySavedFromTheListShowsInItsRow_data()
{
    QTest::addColumn<QString>("listShown"); // empty: every list
    QTest::newRow("every list") << QString();
    QTest::newRow("its own list") << u"list-1"_s;
}

// Closing the editor starts a task pull at once, while the save's PATCH is
// on its way; the pull reads the task before Google has the day and is
// applied after Google confirmed it. The row keeps saying the saved day.
void tst_TaskActionsEditor::dueDaySavedFromTheListShowsInItsRow()
{
    QFETCH(QString, listShown);
    auto task = addSyncedTask();
    // Starts without a day, so the day shown later can only come from the save.
    task->setDueDateKey(std::nullopt);
    m_f->context->save();
    google().insertList(u"仕事"_s); // listed after the task's list
    // Stored before the section is opened, so that the board comes up as a list and has rows to
    // look at.
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, TaskBoardSettings::listMode);
    m_f->view->setSelectedSection(AppSection::tasks);
    if (!listShown.isEmpty()) {
        QTRY_VERIFY(m_f->find<QAbstractButton>(u"taskListRow:"_s + listShown));
        QTest::mouseClick(m_f->find<QAbstractButton>(u"taskListRow:"_s + listShown),
                          Qt::LeftButton);
    }
    PaintedItemList *list = nullptr;
    QTRY_VERIFY((list = m_f->find<PaintedItemList>(u"taskRows"_s)) && list->isVisible());
    // Rows are painted, not widgets, so they are found through the accessibility tree. The lookup
    // runs afresh at each call, because an interface kept from before could belong to a row that
    // has since been replaced.
    const auto row = [list]() -> QAccessibleInterface * {
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
        for (int index = 0; tree && index < tree->childCount(); ++index) {
            if (tree->child(index)->text(QAccessible::Name) == u"買い物")
                return tree->child(index);
        }
        return nullptr;
    };
    QTRY_VERIFY(row());
    QCOMPARE(row()->text(QAccessible::Description), u"日付なし"_s);
    // A sync still running from the start would send list requests of its own and upset the fault
    // and the held request set up below.
    QTRY_VERIFY(!m_f->view->syncScheduler().taskSync().isSynchronizing());

    // Its edit button, clicked where it is painted.
    QAccessibleInterface *edit = nullptr;
    for (int part = 0; part < row()->childCount(); ++part) {
        if (row()->child(part)->text(QAccessible::Name) == u"買い物を編集")
            edit = row()->child(part);
    }
    QVERIFY(edit);
    QWidget *viewport = list->viewport();
    // QAccessibleInterface::rect is in screen coordinates, while mouseClick wants a point inside
    // the widget, hence the mapping.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(edit->rect().center()));
    QPointer<TaskEditorSheet> sheet;
    QTRY_VERIFY((sheet = m_f->view->taskEditor().sheet()));
    // Ticking the box without choosing a day gives the task today's date, as the checks below
    // expect.
    QTest::mouseClick(sheet->findChild<QCheckBox *>(u"taskEditorHasDueDate"_s), Qt::LeftButton);
    // The first send fails and waits its turn.
    m_f->fake->injectFault(u"tasks.tasks.patch"_s, FakeFault::googleError(503));
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);
    QTRY_VERIFY(!sheet);
    // Today is taken from the fixture's clock in local time, not from the machine. At 20:00 UTC on
    // 10 March it is already 05:00 on 11 March in Tokyo, so the UTC date would be a day behind.
    const QString today = m_f->clock->now().toLocalTime().date().toString(Qt::ISODate);
    QCOMPARE(task->dueDateKey(), std::optional(today));
    QTRY_COMPARE(row()->text(QAccessible::Description), today);
    QTRY_COMPARE(m_f->fake->requestCount(u"tasks.tasks.patch"_s), 1);
    // The back-off counts from when the failure is heard, not from when Google
    // saw the request; moving the clock before that would push the retry out.
    QTRY_VERIFY(m_f->taskMutations->hasRetryTimer());

    // A pull reads the task, and stops at the list after the task's.
    m_f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold(), 3);
    m_f->clock->advance(std::chrono::seconds(3));
    QCoro::Task<> sync = m_f->view->syncScheduler().runManualSync();
    // The pull now stands halfway: it has read the task without a day and cannot be applied yet.
    QTRY_COMPARE(m_f->fake->heldCount(), 1);
    // Meanwhile the PATCH goes again, and Google confirms the day.
    m_f->clock->advance(std::chrono::seconds(3));
    // The queue must run empty while the pull is still held. This order, confirmation first and
    // stale copy second, is what the case is about.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->taskRowCount(), 0, 10'000);
    QCOMPARE(google().task(task->taskListID(), task->remoteID()).due,
             QDate::fromString(today, Qt::ISODate));
    // Lets the pull end and bring in its old reading; the saved day has to survive that.
    m_f->fake->releaseHeld();
    QTRY_VERIFY(!m_f->view->syncScheduler().isManualSyncing());
    // A pull that had failed would leave the row alone as well, and the last two checks would then
    // prove nothing.
    QVERIFY(!m_f->view->syncScheduler().taskSync().errorMessage());
    QCOMPARE(task->dueDateKey(), std::optional(today));
    QCOMPARE(row()->text(QAccessible::Description), today);
}

// Supplies main with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TaskActionsEditor)
#include "tst_TaskActionsEditor.moc"
