#include "CalendarEditFixture.h"

#include "fakegoogle/FakeTaskStore.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/TaskActions.h"
#include "ui/window/TaskEditorActions.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;

// The task editor in the window: how it opens, what a save queues and
// sends to Google, and what undo takes back.
class tst_TaskActionsEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void returnReturnAndClickSaveOnce();
    void unchangedSaveKeepsNotesAsTheyAre_data();
    void unchangedSaveKeepsNotesAsTheyAre();
    void newListAndParentMoveToTheListOnly();
    void newTaskAndSubtaskOpenTheSheetAndCreateOnce_data();
    void newTaskAndSubtaskOpenTheSheetAndCreateOnce();
    void aNewDraftReplacesTheOpenSheet();
    void taskListManagerOpensItsSheet();
    void newTaskTheStoreRefusedLeavesNothingToUndo();

private:
    // The task on FakeGoogle too, so that its PATCH reaches a task.
    std::shared_ptr<TaskRecord> addSyncedTask();
    TaskEditorSheet *openEditor(const std::shared_ptr<TaskRecord> &task);
    QList<std::shared_ptr<PendingTaskMutation>> rows(const QString &kind) const;
    void drainQueue();
    // Ctrl+Z in the window, active again now that the sheet has gone.
    void pressUndo();

    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_TaskActionsEditor::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_TaskActionsEditor::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
    // Writes go through here; each case drains the queue when it wants them sent.
    m_f->fake->clearFaults();
}

void tst_TaskActionsEditor::cleanup()
{
    m_f.reset();
}

std::shared_ptr<TaskRecord> tst_TaskActionsEditor::addSyncedTask()
{
    auto task = m_f->addTask(u"2025-03-10"_s);
    task->setOrganizationMetadataSynced(true);
    m_f->context->save();
    m_f->fake->tasks(CalendarEditFixture::accountA)
        .seedTask(task->taskListID(), {{u"id"_s, task->remoteID()},
                                       {u"title"_s, task->title()},
                                       {u"status"_s, u"needsAction"_s}});
    return task;
}

TaskEditorSheet *tst_TaskActionsEditor::openEditor(const std::shared_ptr<TaskRecord> &task)
{
    WeekCalendarView *screen = m_f->view->weekCalendarView();
    if (!screen)
        return nullptr;
    if (task)
        screen->inputs().edit(task);
    else
        screen->inputs().createTask();
    return m_f->view->taskEditor().sheet();
}

QList<std::shared_ptr<PendingTaskMutation>> tst_TaskActionsEditor::rows(const QString &kind) const
{
    QList<std::shared_ptr<PendingTaskMutation>> found;
    for (const auto &row : m_f->context->fetch<PendingTaskMutation>()) {
        if (row->kind() == kind)
            found.append(row);
    }
    return found;
}

void tst_TaskActionsEditor::drainQueue()
{
    m_f->view->taskActions().retryTaskMutations();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->taskRowCount(), 0, 10'000);
}

void tst_TaskActionsEditor::pressUndo()
{
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    m_f->pressUndo();
}

void tst_TaskActionsEditor::returnReturnAndClickSaveOnce()
{
    auto task = addSyncedTask();
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    QCOMPARE(m_f->view->presentedIdentity(PresentationSlot::taskEditorSheet),
             std::optional(m_f->view->taskEditor().editor()->identity()));
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    auto *save = sheet->findChild<QPushButton *>(u"taskEditorSave"_s);
    QCOMPARE(save->text(), u"保存"_s);
    title->setText(u"買い物に行く"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);

    QCOMPARE(m_f->view->undoStack().count(), 1);
    QCOMPARE(m_f->view->undoStack().undoText(), TaskEditorActions::editActionName);
    QCOMPARE(rows(PendingTaskKind::patch).size(), 1);
    QVERIFY(!m_f->view->taskEditor().editor());
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::taskEditorSheet));
    drainQueue();
    QCOMPARE(m_f->requests(u"tasks.tasks.patch"_s), 1);
    QCOMPARE(m_f->fake->tasks(CalendarEditFixture::accountA)
                 .task(task->taskListID(), task->remoteID())
                 .title,
             std::optional(u"買い物に行く"_s));
}

void tst_TaskActionsEditor::unchangedSaveKeepsNotesAsTheyAre_data()
{
    QTest::addColumn<QString>("storedNotes");
    QTest::addColumn<QString>("typedNotes");
    QTest::addColumn<bool>("sendsNotes");
    QTest::newRow("absent notes stay absent") << QString() << QString() << false;
    QTest::newRow("empty notes stay as they are") << u""_s << QString() << false;
    QTest::newRow("typed notes are sent") << QString() << u"卵も"_s << true;
}

void tst_TaskActionsEditor::unchangedSaveKeepsNotesAsTheyAre()
{
    QFETCH(QString, storedNotes);
    QFETCH(QString, typedNotes);
    QFETCH(bool, sendsNotes);
    auto task = addSyncedTask();
    if (!storedNotes.isNull())
        task->setNotes(storedNotes);
    m_f->context->save();
    const std::optional<QString> notesBefore = task->notes();
    QPointer<TaskEditorSheet> sheet = openEditor(task);
    QVERIFY(sheet);
    if (!typedNotes.isNull())
        sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s)->setPlainText(typedNotes);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);

    const auto patches = rows(PendingTaskKind::patch);
    QCOMPARE(patches.size(), 1);
    QCOMPARE(patches.first()->notes().has_value(), sendsNotes);
    QCOMPARE(task->notes(), sendsNotes ? std::optional(typedNotes) : notesBefore);
    drainQueue();
    const auto sent = m_f->fake->requests(u"tasks.tasks.patch"_s);
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body()).object();
    QCOMPARE(body.contains(u"notes"_s), sendsNotes);

    // Undo puts back only what the save changed.
    pressUndo();
    QCOMPARE(task->notes(), sendsNotes ? std::optional(u""_s) : notesBefore);
    const auto undoPatches = rows(PendingTaskKind::patch);
    QCOMPARE(undoPatches.size(), 1);
    QCOMPARE(undoPatches.first()->notes().has_value(), sendsNotes);
}

void tst_TaskActionsEditor::newListAndParentMoveToTheListOnly()
{
    auto task = addSyncedTask();
    m_f->fake->tasks(CalendarEditFixture::accountA).insertList(u"仕事"_s, u"list-2"_s);
    m_f->context->insert(
        std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true, std::nullopt, std::nullopt));
    m_f->context->save();
    TaskEditorDraft draft;
    draft.task = task;
    TaskEditorSave values;
    values.title = task->title();
    values.taskListID = u"list-2"_s;
    values.dueDateKey = task->dueDateKey();
    values.parentTaskID = u"parent-on-list-2"_s;
    m_f->view->taskEditorActions().saveTaskEditor(draft, values);

    const auto moves = rows(PendingTaskKind::move);
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.first()->destinationTaskListID(), std::optional(u"list-2"_s));
    QVERIFY(rows(PendingTaskKind::reparent).isEmpty());
    drainQueue();
    QCOMPARE(task->taskListID(), u"list-2"_s);
    QVERIFY(!task->parentTaskID());
    QCOMPARE(m_f->fake->tasks(CalendarEditFixture::accountA).tasks(u"list-2"_s).size(), 1);

    pressUndo();
    const auto back = rows(PendingTaskKind::move);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first()->destinationTaskListID(), std::optional(u"list-1"_s));
    QVERIFY(rows(PendingTaskKind::reparent).isEmpty());
    drainQueue();
    QCOMPARE(task->taskListID(), u"list-1"_s);
    QVERIFY(!task->parentTaskID());
}

void tst_TaskActionsEditor::newTaskAndSubtaskOpenTheSheetAndCreateOnce_data()
{
    QTest::addColumn<bool>("subtask");
    QTest::newRow("new task") << false;
    QTest::newRow("subtask") << true;
}

void tst_TaskActionsEditor::newTaskAndSubtaskOpenTheSheetAndCreateOnce()
{
    QFETCH(bool, subtask);
    auto parent = addSyncedTask();
    if (subtask)
        m_f->view->taskEditor().openSubtaskCapture(parent);
    QPointer<TaskEditorSheet> sheet = subtask ? m_f->view->taskEditor().sheet() : openEditor({});
    QVERIFY(sheet);
    QVERIFY(m_f->view->presentedIdentity(PresentationSlot::newTaskCapturePanel));
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::taskEditorSheet));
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
    FetchDescriptor<TaskRecord> created;
    created.predicate = [](const TaskRecord &task) { return task.title() == u"牛乳"_s; };
    const auto tasks = m_f->context->fetch(created);
    QCOMPARE(tasks.size(), 1);
    const auto task = tasks.first();
    // A new task goes to the first list; a subtask to its parent's.
    QCOMPARE(task->taskListID(),
             subtask ? parent->taskListID() : m_f->view->taskLists().first()->remoteID());
    QCOMPARE(task->parentTaskID(), subtask ? std::optional(parent->remoteID()) : std::nullopt);
    QCOMPARE(m_f->view->undoStack().undoText(), TaskEditorActions::createActionName);
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::newTaskCapturePanel));
    QTRY_VERIFY(!sheet || !sheet->isVisible());

    pressUndo();
    QVERIFY(task->localDeletedAt());
    QVERIFY(m_f->view->locallyHiddenTaskIDs().contains(task->remoteID()));
}

void tst_TaskActionsEditor::aNewDraftReplacesTheOpenSheet()
{
    auto task = addSyncedTask();
    QPointer<TaskEditorSheet> editing = openEditor(task);
    QVERIFY(editing);
    QPointer<TaskEditorSheet> adding = openEditor({});
    QVERIFY(adding && adding != editing);
    QTRY_VERIFY(!editing);
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::taskEditorSheet));
    QCOMPARE(m_f->view->presentedIdentity(PresentationSlot::newTaskCapturePanel),
             std::optional(m_f->view->taskEditor().editor()->identity()));
    // Cancel writes the state back.
    QTest::mouseClick(adding->findChild<QPushButton *>(u"taskEditorCancel"_s), Qt::LeftButton);
    QVERIFY(!m_f->view->taskEditor().editor());
    QVERIFY(!m_f->view->isEditorOpen());
    QCOMPARE(m_f->taskRowCount(), 0);
}

void tst_TaskActionsEditor::taskListManagerOpensItsSheet()
{
    m_f->view->taskEditor().openTaskListManager();
    QVERIFY(m_f->view->taskEditor().showingTaskListManager());
    QVERIFY(!m_f->view->taskEditor().editor());
    QVERIFY(m_f->view->presentedIdentity(PresentationSlot::taskListManagerSheet));
    // Closing the sheet, however it closes, ends the request.
    m_f->view->dismiss(PresentationSlot::taskListManagerSheet,
                       *m_f->view->presentedIdentity(PresentationSlot::taskListManagerSheet));
    QTRY_VERIFY(!m_f->view->taskEditor().showingTaskListManager());
}

// Ctrl+Z after a create that was not saved would take back the step
// before it instead, or nothing at all.
void tst_TaskActionsEditor::newTaskTheStoreRefusedLeavesNothingToUndo()
{
    QPointer<TaskEditorSheet> sheet = openEditor({});
    QVERIFY(sheet);
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    title->setText(u"牛乳"_s);
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QTest::keyClick(title, Qt::Key_Return);

    QVERIFY(rows(PendingTaskKind::create).isEmpty());
    QCOMPARE(m_f->view->undoStack().count(), 0);
    QCOMPARE(m_f->taskMutations->errorMessage(), TaskMutationController::localSaveFailureMessage);
}

QTEST_MAIN(tst_TaskActionsEditor)
#include "tst_TaskActionsEditor.moc"
