/*
 * Exercises the task editor in three layers: TaskEditorForm, which turns a draft into field
 * values; TaskEditorRules, which decides from the task, the store and the form what may be changed
 * or saved; and TaskEditorSheet, the window that ties them together. Each row starts with a fresh
 * store file, two lists and a clock standing at one moment. A test first puts tasks and queued
 * changes into the store, then has makeSheet() build the sheet from a draft. The sheet's save and
 * discard callbacks end in m_saves and m_discards, and m_refusal sets the save's answer. Many
 * cases also compare what a screen reader is told with where the keyboard focus goes.
 */
#include "HeardEvents.h"

#include "model/DayKey.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DetailLinkButton.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/EditorPopup.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/SeriesNotesField.h"
#include "ui/tasks/TaskEditorFieldButton.h"
#include "ui/tasks/TaskEditorForm.h"
#include "ui/tasks/TaskEditorRules.h"
#include "ui/tasks/TaskEditorSheet.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

// The task editor on its own, over a real store file: what it allows, what
// it shows and what it hands its save.
class tst_TaskEditorSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these three by name: initTestCase() once before all tests, init() and
    // cleanup() around each data row, so no row sees the store or the saves of another.
    void initTestCase();
    void init();
    void cleanup();

    void localDateIsLenient_data();
    void localDateIsLenient();
    void initialFormFollowsTheDraft_data();
    void initialFormFollowsTheDraft();
    void canChangeList_data();
    void canChangeList();
    void canRepeat_data();
    void canRepeat();
    void canSave_data();
    void canSave();
    void canChooseParent_data();
    void canChooseParent();
    void repeatRuleForSave_data();
    void repeatRuleForSave();
    void repeatingTaskThatCannotRepeatNowSaves_data();
    void repeatingTaskThatCannotRepeatNowSaves();
    void parentCandidates();
    void choosingAnotherListClearsTheParent();
    void parentIsChosenByKeys_data();
    void parentIsChosenByKeys();
    void submitRunsOnce();
    void theSaveButtonKeepsTheKeys_data();
    void theSaveButtonKeepsTheKeys();
    void downGoesFromTheParentSearchToItsRows_data();
    void downGoesFromTheParentSearchToItsRows();
    void aChooserButtonIsHeardOnceWithItsChoice_data();
    void aChooserButtonIsHeardOnceWithItsChoice();
    void theParentChooserGivesTheKeysBack_data();
    void theParentChooserGivesTheKeysBack();
    void repeatFrequencyIsChosenFromAMenu();
    void assignedTaskHasReadOnlyNotesAndOnlyATrustedLink_data();
    void assignedTaskHasReadOnlyNotesAndOnlyATrustedLink();
    void listNoteTellsWhyTheListIsFixed_data();
    void listNoteTellsWhyTheListIsFixed();
    void stoppedChangeOffersItsDiscard_data();
    void stoppedChangeOffersItsDiscard();
    void returnKeepsTheStoppedChange();
    void carriedOutMoveShowsWhereTheTaskIsNow_data();
    void carriedOutMoveShowsWhereTheTaskIsNow();
    void datePickerTakesAndGivesBackTheKeys_data();
    void datePickerTakesAndGivesBackTheKeys();
    void dateButtonIsHeardWithTheDayItHolds_data();
    void dateButtonIsHeardWithTheDayItHolds();
    void notesEditKeepsWhatWasNotTyped_data();
    void notesEditKeepsWhatWasNotTyped();
    void notesTakeThePastedPlainText();
    void tabLeavesTheNotes();
    void notesAreLaidOutAsAnEventsNotes();
    void escapeClosesOnlyAnUntouchedForm_data();
    void escapeClosesOnlyAnUntouchedForm();

private:
    // The edited task, made with the traits named: "unsynced", "assigned",
    // "subtask", "completed", "child" (an open child), "googleDeletedChild"
    // (a child Google deleted, still here), "localDeletedChild", and the
    // queued kinds "move", "reparent", "delete"; "none" makes no task.
    std::shared_ptr<TaskRecord> editedTask(const QStringList &traits);
    // Adds an open, synced task without a due date and stores it at once. A caller that changes
    // the returned record has to save the context again.
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &title,
                                        const QString &listID = u"list-1"_s);
    void queue(const QString &kind, const QString &taskID);
    // The sheet belongs to m_sheet. The returned pointer holds until the next makeSheet() or
    // cleanup().
    TaskEditorSheet *makeSheet(const TaskEditorDraft &draft);
    static QWidget *showWithKeysOn(TaskEditorSheet &sheet, const QString &name);
    TaskEditorSheet *showParentChooser();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<ManualClock> m_clock;
    QList<std::shared_ptr<TaskListRecord>> m_lists;
    // The saves in the order they came. Tests check its size as well as its content, since a
    // second save would be as wrong as a missing one.
    QList<TaskEditorSave> m_saves;
    // What the save answers: none for a stored change.
    std::optional<QString> m_refusal;
    int m_discards = 0;
    // Declared last, so that it is also destroyed first, before the store and the clock it was
    // built with.
    std::unique_ptr<TaskEditorSheet> m_sheet;
};

void tst_TaskEditorSheet::initTestCase()
{
    // Set before any date is worked out: the expected labels and the meaning of "today" depend on
    // the zone, and the C library takes up a changed TZ at tzset().
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    // The expected texts contain Japanese dates such as 3月1日(土), which would differ under the
    // machine's own locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    DorvikTheme::installApplicationLook();
}

void tst_TaskEditorSheet::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_context = ModelContext::openFile(m_folder->filePath(u"store.sqlite"_s));
    // 09:00 UTC is 18:00 in Tokyo, so it is Saturday, 1 March 2025 in both zones. Rows that expect
    // "today" rely on this day.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    m_lists.clear();
    // The order matters: list-1 is what a draft without a list gets, and list-2 is the second row
    // of the list chooser.
    for (const auto &[id, title] : {std::pair(u"list-1"_s, u"個人"_s), {u"list-2"_s, u"仕事"_s}}) {
        auto list = std::make_shared<TaskListRecord>(id, title, true, std::nullopt, std::nullopt);
        m_context->insert(list);
        m_lists.append(list);
    }
    m_context->save();
    m_saves.clear();
    m_refusal.reset();
    m_discards = 0;
}

// Runs after a failed row too. The order is needed: the sheet was built on the context, and the
// context has its store file open in the folder, which is deleted with its QTemporaryDir.
void tst_TaskEditorSheet::cleanup()
{
    m_sheet.reset();
    m_context.reset();
    m_folder.reset();
}

std::shared_ptr<TaskRecord> tst_TaskEditorSheet::addTask(const QString &id, const QString &title,
                                                         const QString &listID)
{
    auto task = std::make_shared<TaskRecord>(
        id, listID, title, std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
    // Without this mark the rules would treat the task as the "unsynced" rows do, where neither
    // the list nor the parent may be changed.
    task->setOrganizationMetadataSynced(true);
    m_context->insert(task);
    m_context->save();
    return task;
}

// Queues a change of the given kind for a task of list-1, with no other values filled in. The
// rules tests need only its kind and its task.
void tst_TaskEditorSheet::queue(const QString &kind, const QString &taskID)
{
    m_context->insert(std::make_shared<PendingTaskMutation>(kind, taskID, u"list-1"_s, std::nullopt,
                                                            std::nullopt, std::nullopt, false,
                                                            std::nullopt, std::nullopt));
    m_context->save();
}

// Builds the record in two steps: addTask() makes a plain open task, task-1 in list-1, and the
// traits then change it or add records around it. Traits combine, as "completed" with "subtask"
// does, and an empty list gives the plain task.
std::shared_ptr<TaskRecord> tst_TaskEditorSheet::editedTask(const QStringList &traits)
{
    if (traits.contains(u"none"_s))
        return nullptr;
    auto task = addTask(u"task-1"_s, u"買い物"_s);
    // Written for each task, so this overrides the synced mark that addTask() has just set.
    task->setOrganizationMetadataSynced(!traits.contains(u"unsynced"_s));
    task->setAssigned(traits.contains(u"assigned"_s));
    if (traits.contains(u"subtask"_s)) {
        // The parent is a real record too, so that a sheet can show its title and not just hold
        // its id.
        addTask(u"parent-1"_s, u"週末の準備"_s);
        task->setParentTaskID(u"parent-1"_s);
    }
    if (traits.contains(u"completed"_s))
        task->setStatus(TaskRecord::statusCompleted);
    if (traits.contains(u"child"_s))
        addTask(u"child-1"_s, u"牛乳"_s)->setParentTaskID(task->remoteID());
    if (traits.contains(u"googleDeletedChild"_s)) {
        auto child = addTask(u"child-2"_s, u"卵"_s);
        child->setParentTaskID(task->remoteID());
        // The two kinds of deletion are kept apart because the rules judge them differently: a
        // child deleted on Google still bars choosing a parent, one deleted here does not. Neither
        // bars changing the list.
        child->setDeleted(true);
    }
    if (traits.contains(u"localDeletedChild"_s)) {
        auto child = addTask(u"child-3"_s, u"パン"_s);
        child->setParentTaskID(task->remoteID());
        child->setLocalDeletedAt(m_clock->now());
    }
    // A trait is compared with the constant itself, so "delete" in a row works only as long as it
    // is the value behind PendingTaskKind::remove. A word that matches no trait is passed over
    // without a failure.
    for (const QString &kind :
         {PendingTaskKind::move, PendingTaskKind::reparent, PendingTaskKind::remove}) {
        if (traits.contains(kind))
            queue(kind, task->remoteID());
    }
    // The traits were set after addTask() had saved, so they need a save of their own.
    m_context->save();
    return task;
}

// Shows the sheet and puts the keys on its part `name`, as Tab would; none
// when the sheet or the part never took them.
// A new task's sheet in list-1, shown, with its parent chooser open.
TaskEditorSheet *tst_TaskEditorSheet::showParentChooser()
{
    TaskEditorDraft draft;
    draft.initialTaskListID = u"list-1"_s;
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    // Keys reach a widget only in an active window. The helper returns null instead of using
    // QVERIFY, which cannot be used in a function that returns a value; callers check the pointer.
    if (!QTest::qWaitForWindowActive(sheet))
        return nullptr;
    sheet->openParentChooser();
    return sheet;
}

// Gives back the part only once it really has the focus, so a caller's QVERIFY on the result
// covers a missing part, an inactive window and a part that refuses the focus.
QWidget *tst_TaskEditorSheet::showWithKeysOn(TaskEditorSheet &sheet, const QString &name)
{
    sheet.show();
    auto *part = sheet.findChild<QWidget *>(name);
    if (!QTest::qWaitForWindowActive(&sheet) || !part)
        return nullptr;
    // The Tab reason makes the part react as it would to keyboard use, which can differ from focus
    // taken by a click or by code.
    part->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([part] { return part->hasFocus(); }) ? part : nullptr;
}

// Wires the sheet to the test's own members. The callbacks read m_refusal and count at the moment
// they are called, so a test may set the refusal before or after this.
TaskEditorSheet *tst_TaskEditorSheet::makeSheet(const TaskEditorDraft &draft)
{
    TaskEditorSheet::Inputs inputs;
    inputs.draft = draft;
    inputs.taskLists = m_lists;
    inputs.save = [this](const TaskEditorSave &values) {
        // The values are recorded before the answer is given, so a refused save is counted as
        // well: a test with a refusal set still expects one entry.
        m_saves.append(values);
        return m_refusal;
    };
    inputs.discardStoppedChanges = [this] {
        ++m_discards;
        return true;
    };
    m_sheet = std::make_unique<TaskEditorSheet>(std::move(inputs), *m_context, *m_clock);
    return m_sheet.get();
}

// --- The form ---------------------------------------------------------------------

void tst_TaskEditorSheet::localDateIsLenient_data()
{
    QTest::addColumn<QString>("key");
    // An invalid QDate stands for "no day could be read".
    QTest::addColumn<QDate>("expected");
    QTest::newRow("canonical") << u"2025-03-14"_s << QDate(2025, 3, 14);
    QTest::newRow("no leading zeros") << u"2025-3-4"_s << QDate(2025, 3, 4);
    // The thirteenth month of 2025 is January 2026.
    QTest::newRow("month 13 rolls over") << u"2025-13-01"_s << QDate(2026, 1, 1);
    // February 2025 has 28 days, so day 30 lies two days past its end: 2 March.
    QTest::newRow("day 30 of February rolls over") << u"2025-02-30"_s << QDate(2025, 3, 2);
    QTest::newRow("empty pieces dropped") << u"2025--03--14"_s << QDate(2025, 3, 14);
    // Pieces that are no number are dropped before the count, and the three left make a day.
    // Exactly three are needed: the rows below with two and with four give none.
    QTest::newRow("a word among three numbers") << u"2025-x-03-14"_s << QDate(2025, 3, 14);
    QTest::newRow("two numbers") << u"2025-03"_s << QDate();
    QTest::newRow("a word") << u"tomorrow"_s << QDate();
    QTest::newRow("four numbers") << u"2025-03-14-1"_s << QDate();
}

void tst_TaskEditorSheet::localDateIsLenient()
{
    QFETCH(QString, key);
    QFETCH(QDate, expected);
    // value_or() turns a missing result into the invalid QDate that the rows use, so one
    // comparison covers both outcomes.
    QCOMPARE(TaskEditorForm::localDate(key).value_or(QDate()), expected);
}

void tst_TaskEditorSheet::initialFormFollowsTheDraft_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("taskDue");
    QTest::addColumn<QString>("draftDue");
    QTest::addColumn<bool>("hasDueDate");
    QTest::addColumn<QDate>("dueDate");
    // The draft's day is there to be ignored: the task's own day wins.
    QTest::newRow("task's own day")
        << true << u"2025-03-10"_s << u"2025-04-01"_s << true << QDate(2025, 3, 10);
    QTest::newRow("undated task takes the draft's day")
        << true << QString() << u"2025-04-01"_s << true << QDate(2025, 4, 1);
    // The date switch follows the key's presence and the day follows its meaning. A key that is
    // there but cannot be read therefore turns the switch on and leaves the day empty.
    QTest::newRow("malformed key: on, no day")
        << false << QString() << u"2025-04"_s << true << QDate();
    QTest::newRow("no day at all") << false << QString() << QString() << false << QDate();
}

void tst_TaskEditorSheet::initialFormFollowsTheDraft()
{
    QFETCH(bool, existing);
    QFETCH(QString, taskDue);
    QFETCH(QString, draftDue);
    QFETCH(bool, hasDueDate);
    QFETCH(QDate, dueDate);
    TaskEditorDraft draft;
    if (existing) {
        draft.task = editedTask({});
        // A null string in a row means the task has no due date, which the record holds as no
        // value and not as an empty text.
        draft.task->setDueDateKey(taskDue.isNull() ? std::nullopt : std::optional(taskDue));
    }
    if (!draftDue.isNull())
        draft.initialDueDateKey = draftDue;
    const TaskEditorForm form = TaskEditorForm::initial(draft, m_lists);
    QCOMPARE(form.hasDueDate, hasDueDate);
    QCOMPARE(form.dueDate.value_or(QDate()), dueDate);
    // list-1 is the list of the existing task and also the first one offered, so it is expected of
    // the new-task rows as well, whose draft names no list.
    QCOMPARE(form.selectedListID, u"list-1"_s);
    // A malformed day still shows and saves today.
    TaskEditorSheet *sheet = makeSheet(draft);
    // Only the row with the malformed key gets here: date switched on, no valid day. The label
    // then shows the clock's day, a Saturday.
    if (hasDueDate && !dueDate.isValid())
        QCOMPARE(sheet->dateLabel(), u"3月1日(土)"_s);
}

// --- The guards -------------------------------------------------------------------

void tst_TaskEditorSheet::canChangeList_data()
{
    // The edited task is described by the words editedTask() knows; "none" means a new task.
    QTest::addColumn<QStringList>("traits");
    QTest::addColumn<bool>("parentChosen");
    QTest::addColumn<bool>("expected");
    QTest::newRow("new task") << QStringList{u"none"_s} << false << true;
    QTest::newRow("new subtask") << QStringList{u"none"_s} << true << false;
    QTest::newRow("synced task") << QStringList{} << false << true;
    QTest::newRow("parent chosen") << QStringList{} << true << false;
    QTest::newRow("not synced") << QStringList{u"unsynced"_s} << false << false;
    QTest::newRow("assigned") << QStringList{u"assigned"_s} << false << false;
    QTest::newRow("queued move") << QStringList{u"move"_s} << false << false;
    // Only an undeleted child fixes the list. The two rows after this one have a child as well,
    // but a deleted one.
    QTest::newRow("open child") << QStringList{u"child"_s} << false << false;
    QTest::newRow("child deleted on Google")
        << QStringList{u"googleDeletedChild"_s} << false << true;
    QTest::newRow("child deleted here") << QStringList{u"localDeletedChild"_s} << false << true;
}

void tst_TaskEditorSheet::canChangeList()
{
    QFETCH(QStringList, traits);
    QFETCH(bool, parentChosen);
    QFETCH(bool, expected);
    TaskEditorDraft draft;
    draft.task = editedTask(traits);
    TaskEditorForm form = TaskEditorForm::initial(draft, m_lists);
    // No task has this id: the rule turns on a parent being chosen, not on its record being found.
    if (parentChosen)
        form.selectedParentID = u"parent-9"_s;
    // Rules are made after the traits are stored, as they look up children and queued changes in
    // the context.
    QCOMPARE(TaskEditorRules(draft.task, *m_context).canChangeList(form), expected);
}

void tst_TaskEditorSheet::listNoteTellsWhyTheListIsFixed_data()
{
    QTest::addColumn<QStringList>("traits");
    QTest::addColumn<bool>("failedSend");
    QTest::addColumn<QString>("note");
    QTest::newRow("free") << QStringList{} << false << QString();
    QTest::newRow("queued move") << QStringList{u"move"_s} << false
                                 << TaskEditorRules::pendingMoveNote;
    // Both reasons apply here, the queued move and the error, and the error's text is the one
    // expected.
    QTest::newRow("failed send beats the queued move")
        << QStringList{u"move"_s} << true << u"送信に失敗しました"_s;
    QTest::newRow("subtask") << QStringList{u"subtask"_s} << false
                             << TaskEditorRules::fixedListNote;
    QTest::newRow("new task") << QStringList{u"none"_s} << false << QString();
}

void tst_TaskEditorSheet::listNoteTellsWhyTheListIsFixed()
{
    QFETCH(QStringList, traits);
    QFETCH(bool, failedSend);
    QFETCH(QString, note);
    TaskEditorDraft draft;
    draft.task = editedTask(traits);
    // The expected note doubles as the error text put on the task, so the label must repeat it
    // word for word.
    if (failedSend)
        draft.task->setPendingError(note);
    TaskEditorSheet *sheet = makeSheet(draft);
    auto *label = sheet->findChild<QLabel *>(u"taskEditorListNote"_s);
    QVERIFY(label);
    // The sheet is never shown in this test, so isVisible() would be false for every part of it.
    // isVisibleTo() tells whether the label would appear along with the sheet.
    QCOMPARE(label->isVisibleTo(sheet), !note.isNull());
    if (!note.isNull())
        QCOMPARE(label->text(), note);
    auto *button = sheet->findChild<TaskEditorFieldButton *>(u"taskEditorListButton"_s);
    // A note and a disabled button go together: whenever the list is fixed the user is told why,
    // and no note appears beside a button that works.
    QCOMPARE(button->isEnabled(), note.isNull());
    // The accessible name joins the field's purpose with the list it holds, so a reader hears
    // both.
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
             u"タスクリスト、"_s + button->fieldText());
}

void tst_TaskEditorSheet::stoppedChangeOffersItsDiscard_data()
{
    QTest::addColumn<QString>("stoppedTask");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("the task's edit stopped") << u"task-1"_s << false << true << true;
    // What was typed would go with the discard.
    QTest::newRow("stopped, title typed") << u"task-1"_s << true << true << false;
    // A null id matches neither task, so both changes stay merely queued and there is nothing to
    // discard.
    QTest::newRow("only queued") << QString() << false << false << false;
    QTest::newRow("another task's edit stopped") << u"task-2"_s << false << false << false;
}

void tst_TaskEditorSheet::stoppedChangeOffersItsDiscard()
{
    QFETCH(QString, stoppedTask);
    QFETCH(bool, typed);
    QFETCH(bool, offered);
    QFETCH(bool, enabled);
    TaskEditorDraft draft;
    draft.task = editedTask({});
    addTask(u"task-2"_s, u"掃除"_s);
    // Each task gets a queued edit in every row, and at most one of them is marked as stopped. The
    // rows thus differ only in which task stopped, and the button must look at the edited task's
    // own change.
    for (const QString &taskID : {u"task-1"_s, u"task-2"_s}) {
        auto row = std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, taskID, u"list-1"_s, u"新しい題"_s, std::nullopt, std::nullopt,
            false, std::nullopt, std::nullopt);
        if (taskID == stoppedTask)
            row->setStopReason(PendingTaskStop::refused);
        m_context->insert(row);
    }
    // Saved before the sheet is made, so that the sheet finds the stopped change as it opens.
    m_context->save();
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    if (typed)
        sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"買い物と郵便"_s);
    // Tried repeatedly, since the button's state may settle only after the window is exposed.
    QTRY_COMPARE(sheet->findChild<QPushButton *>(u"taskEditorDiscardStopped"_s)->isVisible(),
                 offered);
    auto *discard = sheet->findChild<QPushButton *>(u"taskEditorDiscardStopped"_s);
    if (!offered)
        return;
    QCOMPARE(discard->isEnabled(), enabled);
    if (!enabled)
        return;

    discard->click();
    QMessageBox *question = sheet->discardQuestion();
    QVERIFY(question);
    // The click only asks. Nothing may be discarded until the question is answered.
    QCOMPARE(m_discards, 0);
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        // The confirming button is found by its role, so the test does not depend on its wording
        // or on the order of the buttons.
        if (question->buttonRole(button) == QMessageBox::DestructiveRole)
            confirm = button;
    }
    QVERIFY(confirm);
    confirm->click();
    QCOMPARE(m_discards, 1);
    // Discarding closes the editor without a save: the form still holds the values it opened with,
    // and storing them is not part of giving up the change.
    QVERIFY(!sheet->isVisible());
    QVERIFY(m_saves.isEmpty());
}

// The question opens on the answer that keeps the changes, so that Return
// (or Escape) keeps them; throwing unsent edits away takes a deliberate choice.
void tst_TaskEditorSheet::returnKeepsTheStoppedChange()
{
    TaskEditorDraft draft;
    draft.task = editedTask({});
    auto row = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, u"task-1"_s, u"list-1"_s, u"新しい題"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt);
    // A stop reason is what makes the discard button appear; an edit that is only queued would not
    // show it.
    row->setStopReason(PendingTaskStop::refused);
    m_context->insert(row);
    m_context->save();
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *discard = sheet->findChild<QPushButton *>(u"taskEditorDiscardStopped"_s);
    QTRY_VERIFY(discard->isVisible());
    discard->click();
    QMessageBox *question = sheet->discardQuestion();
    QVERIFY(question);
    QVERIFY(QTest::qWaitForWindowExposed(question));
    // Asks the question window for its own focus widget, which is set even if the application's
    // focus is elsewhere at that moment.
    auto *focused = qobject_cast<QPushButton *>(question->focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->text(), u"入力を残す"_s);
    // The key goes to the button that has the focus by default, as when a user presses Return
    // without looking.
    QTest::keyClick(focused, Qt::Key_Return);
    QTRY_VERIFY(!question->isVisible());
    // Return must end the question and nothing more: no discard, no save, and the editor still
    // open.
    QCOMPARE(m_discards, 0);
    QVERIFY(sheet->isVisible());
    QVERIFY(m_saves.isEmpty());
}

void tst_TaskEditorSheet::datePickerTakesAndGivesBackTheKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("dueDate");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QDate(2025, 3, 5);
    // The test presses Right once before Return, so the 5th becomes the 6th.
    QTest::newRow("Return on the next day") << int(Qt::Key_Return) << QDate(2025, 3, 6);
}

// The date button opens the month with the keys on the day shown; closing
// it, by Escape or by choosing a day, gives them back to the button.
void tst_TaskEditorSheet::datePickerTakesAndGivesBackTheKeys()
{
    QFETCH(int, key);
    QFETCH(QDate, dueDate);
    TaskEditorDraft draft;
    draft.initialDueDateKey = u"2025-03-05"_s;
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto *button = sheet->findChild<QWidget *>(u"taskEditorDateButton"_s);
    // Walks there by Tab to show that the button can be reached by keys alone. The limit of 20
    // keeps a button outside the tab order from looping forever; the comparison after the loop
    // then fails.
    for (int tab = 0; tab < 20 && QApplication::focusWidget() != button; ++tab)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet,
                        Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);

    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(sheet->datePicker() && sheet->datePicker()->isVisible());
    // The focus must be on a day of the calendar and on the day the form holds, not on today,
    // which is 1 March here.
    auto *day = qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget());
    QVERIFY(day);
    QCOMPARE(day->date(), QDate(2025, 3, 5));
    if (key == Qt::Key_Return)
        QTest::keyClick(day, Qt::Key_Right);
    // The focus is asked for again, because Right has moved it to another day's widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!sheet->datePicker());
    // Escape has to leave the day that was there, Return has to take the one under the focus.
    QCOMPARE(sheet->form().dueDate, std::optional(dueDate));
    // The sheet's own focus widget is checked first, as it is right even while the sheet is not
    // the active window. The application's focus is checked once the sheet is active again.
    QCOMPARE(sheet->focusWidget(), button);
    // A reader hears the day the button holds, not its purpose alone.
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
             u"タスクの日付、"_s +
                 QLocale(QLocale::Japanese, QLocale::Japan).toString(dueDate, u"M月d日(ddd)"_s));
    // No window manager gives the sheet back the activation the popup took.
    if (!QApplication::activeWindow())
        sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    QCOMPARE(QApplication::focusWidget(), button);
}

void tst_TaskEditorSheet::escapeClosesOnlyAnUntouchedForm_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("closes");
    QTest::newRow("untouched") << QString() << true;
    QTest::newRow("title typed") << u"title"_s << false;
    QTest::newRow("notes typed") << u"notes"_s << false;
    QTest::newRow("day chosen") << u"day"_s << false;
    // Judged by content and not by whether a key was ever pressed: text that is back to its
    // opening value counts as untouched.
    QTest::newRow("title typed and taken back") << u"title back"_s << true;
}

// Escape would drop what was typed: as in the event editor, it closes
// only a form that is as it opened, and the typing stays with the keys.
void tst_TaskEditorSheet::escapeClosesOnlyAnUntouchedForm()
{
    QFETCH(QString, edit);
    QFETCH(bool, closes);
    // Listens from before the sheet is shown, so the count below covers all that was told about
    // it.
    HeardEvents heard;
    TaskEditorDraft draft;
    draft.task = editedTask({});
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    auto *notes = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    QWidget *typedIn = title;
    title->setFocus();
    // Moves the cursor to the end without selecting. Otherwise the typed text could land elsewhere
    // or replace a selection, and 買い物 would not become "買い物 run".
    title->end(false);
    // Covers both title rows. " run" is four characters, which the four Backspaces below take away
    // again exactly.
    if (edit.startsWith(u"title"_s))
        QTest::keyClicks(title, u" run"_s);
    if (edit == u"title back")
        for (int key = 0; key < 4; ++key)
            QTest::keyClick(title, Qt::Key_Backspace);
    if (edit == u"notes") {
        notes->setFocus();
        QTest::keyClicks(notes, u"eggs"_s);
        typedIn = notes;
    }
    // The day is set by a call, so the focus stays in the title and Escape is sent there.
    if (edit == u"day")
        sheet->chooseDay(QDate(2025, 3, 12));
    QTest::keyClick(typedIn, Qt::Key_Escape);

    QCOMPARE(sheet->isVisible(), !closes);
    QVERIFY(m_saves.isEmpty());
    // The refusal is told as an ObjectShow event on the sheet: one when Escape is turned down,
    // none when it closes the form.
    const auto told = heard.about(sheet, QAccessible::ObjectShow);
    QCOMPARE(told.size(), closes ? 0 : 1);
    if (closes)
        return;
    // A reader hears why nothing closed.
    QCOMPARE(told.first().name, EditorEscape::refusedText);
    QCOMPARE(sheet->result(), 0);
    // The focus stays where the typing was, so the user can go on at once.
    QCOMPARE(QApplication::focusWidget(), typedIn);
    // Escape must not touch the fields. In the "notes typed" and "day chosen" rows the title is
    // still the task's own.
    QCOMPARE(title->text(), edit == u"title"_s ? u"買い物 run"_s : u"買い物"_s);
    QCOMPARE(notes->toPlainText(), edit == u"notes"_s ? u"eggs"_s : QString());
}

void tst_TaskEditorSheet::carriedOutMoveShowsWhereTheTaskIsNow_data()
{
    QTest::addColumn<QString>("queuedKind");
    QTest::addColumn<QString>("listID");
    QTest::addColumn<QString>("parentID");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<QString>("parentText");
    // The null parent id becomes "no value" on the record, and the button must then show the title
    // for no parent.
    QTest::newRow("move to another list") << PendingTaskKind::move << u"list-2"_s << QString()
                                          << u"仕事"_s << TaskEditorRules::noParentTitle;
    QTest::newRow("move under a parent") << PendingTaskKind::reparent << u"list-1"_s
                                         << u"parent-1"_s << u"個人"_s << u"週末の準備"_s;
}

// Google carries out the queued move while the editor is open: the form shows
// the task's new place, and a save of another field leaves it there.
void tst_TaskEditorSheet::carriedOutMoveShowsWhereTheTaskIsNow()
{
    QFETCH(QString, queuedKind);
    QFETCH(QString, listID);
    QFETCH(QString, parentID);
    QFETCH(QString, listText);
    QFETCH(QString, parentText);
    // Stored in both rows, though only the second moves the task under it, so that its title can
    // be found.
    addTask(u"parent-1"_s, u"週末の準備"_s);
    TaskEditorDraft draft;
    draft.task = editedTask({queuedKind});
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));

    // Acts out what a sync does when the move has gone through: the queued row disappears, the
    // task gets its new place, and one save covers both. The draft's task is the very object the
    // sheet was given.
    for (const auto &row : m_context->fetch<PendingTaskMutation>())
        m_context->remove(row);
    draft.task->setTaskListID(listID);
    draft.task->setParentTaskID(parentID.isEmpty() ? std::nullopt
                                                   : std::optional<QString>(parentID));
    m_context->save();

    auto *listButton = sheet->findChild<TaskEditorFieldButton *>(u"taskEditorListButton"_s);
    auto *parentButton = sheet->findChild<TaskEditorFieldButton *>(u"taskEditorParentButton"_s);
    // The sheet follows the store in a later turn of the event loop, so the texts are awaited.
    QTRY_COMPARE(listButton->fieldText(), listText);
    QTRY_COMPARE(parentButton->fieldText(), parentText);
    sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"買い物と郵便"_s);
    sheet->submit();
    QCOMPARE(m_saves.size(), 1);
    const TaskEditorSave &saved = m_saves.constFirst();
    QCOMPARE(saved.edited.taskListID, listID);
    // The opening values must have moved along with the edited ones. Were the opening left at
    // list-1 while the edited value is list-2, the difference would look like a move made by the
    // user. Only the title may differ between the two.
    QCOMPARE(saved.opening.taskListID, saved.edited.taskListID);
    QCOMPARE(saved.opening.parentTaskID, saved.edited.parentTaskID);
    QCOMPARE(saved.opening.title, u"買い物"_s);
    QCOMPARE(saved.edited.title, u"買い物と郵便"_s);
}

void tst_TaskEditorSheet::canRepeat_data()
{
    QTest::addColumn<QStringList>("traits");
    // A parent chosen in the form, as opposed to the "subtask" trait, which is a parent the task
    // already has.
    QTest::addColumn<bool>("parentChosen");
    QTest::addColumn<bool>("expected");
    QTest::newRow("new task") << QStringList{u"none"_s} << false << true;
    QTest::newRow("new subtask") << QStringList{u"none"_s} << true << false;
    QTest::newRow("open task") << QStringList{} << false << true;
    QTest::newRow("assigned") << QStringList{u"assigned"_s} << false << false;
    // Completing a task bars repeating but does not stop its other fields from being saved;
    // repeatingTaskThatCannotRepeatNowSaves() covers that side.
    QTest::newRow("completed") << QStringList{u"completed"_s} << false << false;
    QTest::newRow("subtask") << QStringList{u"subtask"_s} << false << false;
    // As with changing the list, a child counts only while it is not deleted, which the next row
    // shows.
    QTest::newRow("open child") << QStringList{u"child"_s} << false << false;
    QTest::newRow("child deleted here") << QStringList{u"localDeletedChild"_s} << false << true;
}

void tst_TaskEditorSheet::canRepeat()
{
    QFETCH(QStringList, traits);
    QFETCH(bool, parentChosen);
    QFETCH(bool, expected);
    TaskEditorDraft draft;
    draft.task = editedTask(traits);
    TaskEditorForm form = TaskEditorForm::initial(draft, m_lists);
    if (parentChosen)
        form.selectedParentID = u"parent-9"_s;
    // The form comes from the draft, so the "subtask" row already has its parent in it without one
    // being chosen here.
    QCOMPARE(TaskEditorRules(draft.task, *m_context).canRepeat(form), expected);
}

void tst_TaskEditorSheet::canSave_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("listID");
    QTest::addColumn<bool>("repeats");
    // Whether the date switch is on. The form's actual day stays unset in all rows, and the repeat
    // row still saves with just the switch.
    QTest::addColumn<bool>("hasDueDate");
    QTest::addColumn<bool>("parentChosen");
    QTest::addColumn<bool>("expected");
    QTest::newRow("title and list")
        << u"買い物"_s << u"list-1"_s << false << false << false << true;
    QTest::newRow("empty title") << QString() << u"list-1"_s << false << false << false << false;
    // The title is judged without its surrounding white space, newlines and tabs included, so this
    // one counts as empty.
    QTest::newRow("only spaces and newlines")
        << u" \n\t "_s << u"list-1"_s << false << false << false << false;
    QTest::newRow("no list chosen") << u"買い物"_s << QString() << false << false << false << false;
    // An id is not enough, it has to be among the lists offered: only list-1 and list-2 are.
    QTest::newRow("list not offered")
        << u"買い物"_s << u"list-9"_s << false << false << false << false;
    QTest::newRow("repeat with a day")
        << u"買い物"_s << u"list-1"_s << true << true << false << true;
    QTest::newRow("repeat without a day")
        << u"買い物"_s << u"list-1"_s << true << false << false << false;
    // The day is there, so it is the parent alone that rules this out: a subtask cannot repeat,
    // and the form still asks for it.
    QTest::newRow("repeat hidden by a parent")
        << u"買い物"_s << u"list-1"_s << true << true << true << false;
}

void tst_TaskEditorSheet::canSave()
{
    QFETCH(QString, title);
    QFETCH(QString, listID);
    QFETCH(bool, repeats);
    QFETCH(bool, hasDueDate);
    QFETCH(bool, parentChosen);
    QFETCH(bool, expected);
    // Filled in by hand, not from a draft, so that each row sets just the fields the rule looks
    // at.
    TaskEditorForm form;
    form.title = title;
    form.selectedListID = listID;
    form.repeats = repeats;
    form.hasDueDate = hasDueDate;
    if (parentChosen)
        form.selectedParentID = u"parent-9"_s;
    // A null task makes these the rules for a new task.
    QCOMPARE(TaskEditorRules(nullptr, *m_context).canSave(form, m_lists), expected);
}

void tst_TaskEditorSheet::canChooseParent_data()
{
    QTest::addColumn<QStringList>("traits");
    QTest::addColumn<QString>("listID");
    QTest::addColumn<bool>("expected");
    QTest::newRow("new task") << QStringList{u"none"_s} << u"list-1"_s << true;
    QTest::newRow("open task") << QStringList{} << u"list-1"_s << true;
    QTest::newRow("assigned") << QStringList{u"assigned"_s} << u"list-1"_s << false;
    // For a completed task it matters whether it already has a parent: a root may not get one,
    // while a subtask may still have its parent changed.
    QTest::newRow("completed root") << QStringList{u"completed"_s} << u"list-1"_s << false;
    QTest::newRow("completed subtask")
        << QStringList{u"completed"_s, u"subtask"_s} << u"list-1"_s << true;
    QTest::newRow("not synced") << QStringList{u"unsynced"_s} << u"list-1"_s << false;
    // The task itself is in list-1. With another list chosen in the form it is about to leave, and
    // no parent can be picked.
    QTest::newRow("another list chosen") << QStringList{} << u"list-2"_s << false;
    QTest::newRow("queued move") << QStringList{u"move"_s} << u"list-1"_s << false;
    // Any of the three queued kinds bars the choice: move, reparent and delete each have a row.
    QTest::newRow("queued reparent") << QStringList{u"reparent"_s} << u"list-1"_s << false;
    QTest::newRow("queued delete") << QStringList{u"delete"_s} << u"list-1"_s << false;
    QTest::newRow("open child") << QStringList{u"child"_s} << u"list-1"_s << false;
    // Stricter than changing the list, which a child deleted on Google does not prevent.
    QTest::newRow("child deleted on Google")
        << QStringList{u"googleDeletedChild"_s} << u"list-1"_s << false;
    QTest::newRow("child deleted here")
        << QStringList{u"localDeletedChild"_s} << u"list-1"_s << true;
}

void tst_TaskEditorSheet::canChooseParent()
{
    QFETCH(QStringList, traits);
    QFETCH(QString, listID);
    QFETCH(bool, expected);
    TaskEditorDraft draft;
    draft.task = editedTask(traits);
    TaskEditorForm form = TaskEditorForm::initial(draft, m_lists);
    // Replaces the list the draft gave, so the "another list chosen" row differs from the task's
    // own list only in the form.
    form.selectedListID = listID;
    QCOMPARE(TaskEditorRules(draft.task, *m_context).canChooseParent(form), expected);
}

void tst_TaskEditorSheet::repeatRuleForSave_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<bool>("hasDueDate");
    QTest::addColumn<QDate>("dueDate");
    QTest::addColumn<int>("frequency");
    // Expected: no rule, or its series (stored / new), frequency and anchor.
    QTest::addColumn<bool>("expectsRule");
    QTest::addColumn<bool>("keepsSeries");
    QTest::addColumn<QString>("anchor");

    // Frequencies travel through the table as plain integers and are cast back to the enum in the
    // test.
    const int weekly = int(TaskRepeatRule::Frequency::weekly);
    const int monthly = int(TaskRepeatRule::Frequency::monthly);
    // A Monday, two weeks after the stored anchor of 24 February, so the stored weekly rule really
    // falls on it.
    const QDate due(2025, 3, 10);
    QTest::newRow("off") << true << false << true << due << weekly << false << false << QString();
    QTest::newRow("no day") << true << true << false << due << weekly << false << false
                            << QString();
    // Neither day nor frequency changed, so the anchor stays at 24 February although the task is
    // now due on 10 March. Re-anchoring here would alter the rule on every save of another field.
    QTest::newRow("unchanged keeps the stored rule")
        << true << true << true << due << weekly << true << true << u"2025-02-24"_s;
    // The series keeps its identity while its anchor moves to the new day, a Wednesday.
    QTest::newRow("new day re-anchors the series")
        << true << true << true << QDate(2025, 3, 12) << weekly << true << true << u"2025-03-12"_s;
    QTest::newRow("new frequency re-anchors at the day")
        << true << true << true << due << monthly << true << true << u"2025-03-10"_s;
    QTest::newRow("switched on starts a series") << false << true << true << QDate(2025, 3, 12)
                                                 << weekly << true << false << u"2025-03-12"_s;
    // The anchor is the "today" handed to the rule, 1 March.
    QTest::newRow("missing day anchors today")
        << false << true << true << QDate() << weekly << true << false << u"2025-03-01"_s;
}

void tst_TaskEditorSheet::repeatRuleForSave()
{
    QFETCH(bool, stored);
    QFETCH(bool, repeats);
    QFETCH(bool, hasDueDate);
    QFETCH(QDate, dueDate);
    QFETCH(int, frequency);
    QFETCH(bool, expectsRule);
    QFETCH(bool, keepsSeries);
    QFETCH(QString, anchor);
    auto task = editedTask({});
    // The task's day is what the form's day is compared with: 10 March counts as unchanged, 12
    // March as a new day.
    task->setDueDateKey(u"2025-03-10"_s);
    const TaskRepeatRule storedRule(TaskRepeatRule::Frequency::weekly, u"2025-02-24"_s);
    if (stored)
        task->setRepeatRuleJSON(storedRule.jsonString());
    TaskEditorForm form;
    form.repeats = repeats;
    form.hasDueDate = hasDueDate;
    if (dueDate.isValid())
        form.dueDate = dueDate;
    form.repeatFrequency = TaskRepeatRule::Frequency(frequency);
    // Today is passed in as a plain date and not read from a clock, so the last row's result is
    // fixed.
    const auto rule = TaskEditorRules(task, *m_context).repeatRuleForSave(form, QDate(2025, 3, 1));
    QCOMPARE(rule.has_value(), expectsRule);
    // Rows that expect no rule end here, as there is nothing more to look at.
    if (!rule)
        return;
    // Each new rule has a series id of its own, so an equal id shows that the stored series was
    // carried on.
    QCOMPARE(rule->seriesID() == storedRule.seriesID(), keepsSeries);
    QCOMPARE(int(rule->frequency()), frequency);
    QCOMPARE(rule->anchor(), anchor);
}

void tst_TaskEditorSheet::repeatingTaskThatCannotRepeatNowSaves_data()
{
    QTest::addColumn<QStringList>("traits");
    QTest::newRow("completed") << QStringList{u"completed"_s};
    QTest::newRow("with an open subtask") << QStringList{u"child"_s};
}

// A completed repeating task, or one with open subtasks, offers no repeat
// choice; its other fields still save, and its rule stays as stored.
void tst_TaskEditorSheet::repeatingTaskThatCannotRepeatNowSaves()
{
    QFETCH(QStringList, traits);
    TaskEditorDraft draft;
    draft.task = editedTask(traits);
    draft.task->setDueDateKey(u"2025-03-10"_s);
    const TaskRepeatRule storedRule(TaskRepeatRule::Frequency::weekly, u"2025-02-24"_s);
    // Set after the task was made and before the form is read from it, so the form opens with the
    // stored repeat in it.
    draft.task->setRepeatRuleJSON(storedRule.jsonString());
    TaskEditorForm form = TaskEditorForm::initial(draft, m_lists);
    form.title = u"新しい名前"_s;
    const TaskEditorRules rules(draft.task, *m_context);
    QVERIFY(!rules.canRepeat(form));
    // The counterpart of the canSave() row "repeat hidden by a parent". There a repeat asked for
    // on a new subtask blocks the save; here the repeat was stored before, so it must not keep the
    // user from renaming the task.
    QVERIFY(rules.canSave(form, m_lists));
    const auto rule = rules.repeatRuleForSave(form, QDate(2025, 3, 1));
    QVERIFY(rule);
    // Comparing the whole JSON text covers series, frequency and anchor together.
    QCOMPARE(rule->jsonString(), storedRule.jsonString());
}

void tst_TaskEditorSheet::parentCandidates()
{
    auto task = editedTask({});
    // The only two that qualify, with titles in mixed case and added in the wrong order, so both
    // the sorting and the search have something to do.
    addTask(u"p-b"_s, u"Beta 10"_s);
    addTask(u"p-a"_s, u"beta 9"_s);
    // From here on each task matches the search but is left out for one reason: another list, an
    // id beginning with "local-", a parent of its own, being assigned, or a queued move.
    addTask(u"p-other-list"_s, u"Beta list2"_s, u"list-2"_s);
    addTask(u"local-1"_s, u"Beta local"_s);
    addTask(u"p-sub"_s, u"Beta sub"_s)->setParentTaskID(u"p-a"_s);
    addTask(u"p-assigned"_s, u"Beta assigned"_s)->setAssigned(true);
    addTask(u"p-moving"_s, u"Beta moving"_s);
    queue(PendingTaskKind::move, u"p-moving"_s);
    // The parent and the assigned mark were set after addTask() had saved, so they are stored here
    // before the rules look.
    m_context->save();
    const TaskEditorRules rules(task, *m_context);
    const TaskEditorForm form = TaskEditorForm::initial(TaskEditorDraft{{}, task}, m_lists);
    QStringList titles;
    for (const auto &candidate : rules.parentCandidates(form, u"BETA"_s))
        titles.append(candidate->title());
    // Numbers in titles order by value; the search ignores letter case.
    QCOMPARE(titles, (QStringList{u"beta 9"_s, u"Beta 10"_s}));
    // A search of blanks counts as no search and gives the same two. The edited task is not among
    // them: a task is not offered as its own parent.
    QVERIFY(rules.parentCandidates(form, u" "_s).size() == 2);
    // No title here contains the word, so the result is empty and not the full list.
    QVERIFY(rules.parentCandidates(form, u"週末"_s).isEmpty());
}

// --- The sheet ----------------------------------------------------------------------

void tst_TaskEditorSheet::choosingAnotherListClearsTheParent()
{
    addTask(u"parent-1"_s, u"週末の準備"_s);
    TaskEditorDraft draft;
    draft.initialParentTaskID = u"parent-1"_s;
    draft.initialTaskListID = u"list-1"_s;
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    auto *parentButton = sheet->findChild<TaskEditorFieldButton *>(u"taskEditorParentButton"_s);
    QVERIFY(parentButton && parentButton->isVisible());
    QCOMPARE(parentButton->fieldText(), u"週末の準備"_s);
    // A preset parent fixes the list; leaving the parent frees it.
    auto *listButton = sheet->findChild<TaskEditorFieldButton *>(u"taskEditorListButton"_s);
    // Here the list is fixed by the parent in the draft, without any task in the editor.
    QVERIFY(!listButton->isEnabled());
    sheet->chooseParent(std::nullopt);
    QVERIFY(listButton->isEnabled());
    // The parent is put back, so that the change of list below has one to clear.
    sheet->chooseParent(u"parent-1"_s);

    // Opened by a call, as the parent just chosen fixes the list again and a click on the button
    // would do nothing.
    sheet->openListChooser();
    QListWidget *options = sheet->listOptions();
    QVERIFY(options);
    QCOMPARE(options->count(), 2);
    // Row 1 is the second list, list-2. The click goes to the viewport, because item rectangles
    // are given in its coordinates.
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {},
                      options->visualItemRect(options->item(1)).center());
    QCOMPARE(sheet->form().selectedListID, u"list-2"_s);
    // A parent has to be in the same list as its subtask, so it cannot stay once the list changes.
    // The button's text is checked as well, for it must follow the form.
    QVERIFY(!sheet->form().selectedParentID);
    QCOMPARE(parentButton->fieldText(), TaskEditorRules::noParentTitle);
    QCOMPARE(listButton->fieldText(), u"仕事"_s);
}

void tst_TaskEditorSheet::parentIsChosenByKeys_data()
{
    QTest::addColumn<int>("key");
    // Return and the keypad's Enter are separate key codes in Qt, and a handler for one does not
    // get the other.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// A parent is chosen by keys as a list is: ↓ onto the row, then Return.
void tst_TaskEditorSheet::parentIsChosenByKeys()
{
    QFETCH(int, key);
    addTask(u"parent-1"_s, u"週末の準備"_s);
    TaskEditorSheet *sheet = showParentChooser();
    QVERIFY(sheet);
    QListWidget *options = sheet->parentOptions();
    QVERIFY(options);
    // Puts the focus on the rows directly. The way there from the search field has its own test.
    options->setFocus();
    QTest::keyClick(options, Qt::Key_Down);
    QCOMPARE(options->currentItem()->text(), u"週末の準備"_s);
    QTest::keyClick(options, Qt::Key(key));
    QCOMPARE(sheet->form().selectedParentID, std::optional(u"parent-1"_s));
    // The form has the choice at once, while the popup may go only in a later turn. The options
    // pointer must not be used after this.
    QTRY_VERIFY(!sheet->parentOptions());
    QCOMPARE(sheet->findChild<TaskEditorFieldButton *>(u"taskEditorParentButton"_s)->fieldText(),
             u"週末の準備"_s);
}

void tst_TaskEditorSheet::submitRunsOnce()
{
    // An empty draft means a new task, with the first list chosen for it.
    TaskEditorSheet *sheet = makeSheet(TaskEditorDraft{});
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *title = sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    title->setText(u"  牛乳を買う  "_s);
    auto *notes = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    // The blanks and the newline are there on purpose: the title is stored trimmed, the notes
    // exactly as typed.
    notes->setPlainText(u" 低脂肪 \n"_s);
    title->setFocus();
    auto *save = sheet->findChild<QPushButton *>(u"taskEditorSave"_s);
    QVERIFY(save->isEnabled());
    // Two presses of Return and a click on the button, with no wait between them, as an impatient
    // user would do. Just the first may reach the save, or the task would be added several times.
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_saves.size(), 1);
    QCOMPARE(m_saves.first().edited.title, u"牛乳を買う"_s);
    QCOMPARE(m_saves.first().edited.notes, u" 低脂肪 \n"_s);
    QCOMPARE(m_saves.first().edited.taskListID, u"list-1"_s);
    QVERIFY(!m_saves.first().edited.dueDateKey);
    // After a stored change the button stays disabled and the sheet is closed, which is what turns
    // away the later attempts.
    QVERIFY(!save->isEnabled());
    QVERIFY(!sheet->isVisible());
}

void tst_TaskEditorSheet::theSaveButtonKeepsTheKeys_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("stored") << false;
    QTest::newRow("refused") << true;
}

// Space on 追加: a reader hears no other stop of the form take the keys on
// the way, neither before the form closes nor when the save is refused and
// the keys are wanted for another try.
void tst_TaskEditorSheet::theSaveButtonKeepsTheKeys()
{
    QFETCH(bool, refused);
    if (refused)
        m_refusal = u"このリストには追加できません。"_s;
    TaskEditorSheet *sheet = makeSheet(TaskEditorDraft{});
    // A title is needed for the save button to be enabled, and a disabled button cannot take the
    // focus.
    sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"牛乳を買う"_s);
    QWidget *save = showWithKeysOn(*sheet, u"taskEditorSave"_s);
    QVERIFY(save);

    // Made after the focus has been placed, so that getting there is not counted among the stops.
    HeardEvents reader(HeardEvents::Source::qtToo);
    // If the listener missed Qt's own events, the empty list expected below would prove nothing.
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(save, Qt::Key_Space);

    QCOMPARE(m_saves.size(), 1);
    // A stored change closes the form, a refused one leaves it open.
    QCOMPARE(sheet->isVisible(), refused);
    QStringList stops;
    for (const HeardEvents::Event &event : reader.about(sheet, QAccessible::Focus))
        stops.append(event.name);
    // Compared with an empty list and not by size, so that a failure prints the names of the stops
    // that were heard.
    QCOMPARE(stops, QStringList());
    // The button may have been disabled while the save ran, and a disabled widget loses the focus.
    // After a refusal both have to be back, so that Space can be pressed again.
    if (refused) {
        QCOMPARE(QApplication::focusWidget(), save);
        QVERIFY(save->isEnabled());
    }
}

void tst_TaskEditorSheet::downGoesFromTheParentSearchToItsRows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("firstRow");
    QTest::newRow("nothing typed") << QString() << u"週末の準備"_s;
    // 買 is in 買い出し but not in 週末の準備, so the first row is a different one than without a search.
    QTest::newRow("a search") << u"買"_s << u"買い出し"_s;
}

// ↓ in the parent chooser's search goes to its first row, as it does in the
// other choice lists, and a reader hears that row.
void tst_TaskEditorSheet::downGoesFromTheParentSearchToItsRows()
{
    QFETCH(QString, typed);
    QFETCH(QString, firstRow);
    addTask(u"parent-1"_s, u"週末の準備"_s);
    addTask(u"parent-2"_s, u"買い出し"_s);
    TaskEditorSheet *sheet = showParentChooser();
    QVERIFY(sheet);
    // The chooser opens with the focus in its search field, so the application's focus widget has
    // to be a line edit.
    auto *search = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(search);
    // Puts the text in at once at the cursor; in the row with nothing typed it adds nothing.
    search->insert(typed);

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(search, Qt::Key_Down);

    QListWidget *options = sheet->parentOptions();
    QVERIFY(options);
    // A single key press both moves the focus and selects the first row, with no second press
    // needed to get onto it.
    QCOMPARE(QApplication::focusWidget(), options);
    QCOMPARE(options->currentItem()->text(), firstRow);
    // The list tells it took the keys, and reads as the row they are on.
    QVERIFY(!reader.about(options, QAccessible::Focus).isEmpty());
    // The focus event names the list, not the row, so the row is asked for as a reader would do
    // it, through the list's focused child.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(options)->focusChild();
    QVERIFY(row);
    QCOMPARE(row->text(QAccessible::Name), firstRow);
    // Choosing the row confirms that what is shown as current is also what Return takes.
    QTest::keyClick(options, Qt::Key_Return);
    QCOMPARE(sheet->form().selectedParentID,
             std::optional(firstRow == u"買い出し"_s ? u"parent-2"_s : u"parent-1"_s));
}

void tst_TaskEditorSheet::aChooserButtonIsHeardOnceWithItsChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("shown");
    QTest::newRow("parent") << u"taskEditorParentButton"_s << u"親タスクを選択、週末の準備"_s
                            << u"週末の準備"_s;
    // The name expected is the field's purpose, a comma and the value: タスクリスト plus 仕事.
    QTest::newRow("list") << u"taskEditorListButton"_s << u"タスクリスト、仕事"_s << u"仕事"_s;
}

// Chosen by keys, a chooser button takes the keys back as its chooser
// closes: it must hold the choice by then, and be renamed once, so that a
// reader hears it once, with the new choice, not the old value and then a
// new name, nor the new name twice.
void tst_TaskEditorSheet::aChooserButtonIsHeardOnceWithItsChoice()
{
    QFETCH(QString, button);
    QFETCH(QString, heard);
    QFETCH(QString, shown);
    addTask(u"parent-1"_s, u"週末の準備"_s);
    TaskEditorDraft draft;
    draft.initialTaskListID = u"list-1"_s;
    TaskEditorSheet *sheet = makeSheet(draft);
    QVERIFY(showWithKeysOn(*sheet, button));
    auto *chooser = sheet->findChild<TaskEditorFieldButton *>(button);

    // Listening starts after the button has the focus, so only what opening, choosing and closing
    // cause is heard.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(chooser, Qt::Key_Space);
    QListWidget *options =
        button == u"taskEditorParentButton" ? sheet->parentOptions() : sheet->listOptions();
    QVERIFY(options);
    // Filled in by the popup's closed signal. The name must be right at that very moment; looking
    // at it later would miss a button that is renamed too late.
    QString readAtClose;
    connect(qobject_cast<EditorPopup *>(options->window()), &EditorPopup::closed, chooser, [&] {
        readAtClose = QAccessible::queryAccessibleInterface(chooser)->text(QAccessible::Name);
    });
    options->setFocus();
    // One step down lands on the choice in both rows: the first parent, or list-2 below the
    // current list-1.
    QTest::keyClick(options, Qt::Key_Down);
    QTest::keyClick(options, Qt::Key_Return);
    // Both accessors are checked, so the line serves either chooser. The options pointer is gone
    // by now.
    QTRY_VERIFY(!sheet->parentOptions() && !sheet->listOptions());

    QCOMPARE(readAtClose, heard);
    // Exactly one name change may be told about the button. A list with the name twice, or with an
    // old name before it, fails the comparison.
    QCOMPARE(reader.namesTold(chooser), QStringList{heard});
    QCOMPARE(chooser->fieldText(), shown);
}

void tst_TaskEditorSheet::theParentChooserGivesTheKeysBack_data()
{
    QTest::addColumn<QString>("close");
    QTest::addColumn<std::optional<QString>>("parentID");
    QTest::newRow("a row chosen by Return") << u"row"_s << std::optional(u"parent-1"_s);
    // Choosing none and escaping leave the same form, but by different ways through the popup, so
    // each gets its own row.
    QTest::newRow("none chosen by Space") << u"none"_s << std::optional<QString>();
    QTest::newRow("Escape") << u"escape"_s << std::optional<QString>();
}

// However the parent chooser closes, the keys go back to the parent button,
// where they were when it opened, and not on to the next stop.
void tst_TaskEditorSheet::theParentChooserGivesTheKeysBack()
{
    QFETCH(QString, close);
    QFETCH(std::optional<QString>, parentID);
    addTask(u"parent-1"_s, u"週末の準備"_s);
    TaskEditorDraft draft;
    draft.initialTaskListID = u"list-1"_s;
    TaskEditorSheet *sheet = makeSheet(draft);
    // Opened explicitly, so that the button can be seen whatever state the group starts in.
    sheet->findChild<DisclosureGroup *>(u"taskEditorParentGroup"_s)->setExpanded(true);
    QWidget *button = showWithKeysOn(*sheet, u"taskEditorParentButton"_s);
    QVERIFY(button && button->isVisible());

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // What a reader knows of the button before the chooser opens; the replay at the end starts
    // from this.
    const QString helpRead =
        QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
    QTest::keyClick(button, Qt::Key_Space);
    QListWidget *options = sheet->parentOptions();
    QVERIFY(options);
    auto *search = sheet->findChild<QLineEdit *>(u"taskEditorParentSearch"_s);
    QTRY_COMPARE(QApplication::focusWidget(), search);
    // Remembers how many events had been heard when the popup closed, which splits the log into
    // before and after. It stays -1 if the signal never came, and that is checked below.
    qsizetype toldAtClose = -1;
    connect(qobject_cast<EditorPopup *>(options->window()), &EditorPopup::closed, button,
            [&] { toldAtClose = HeardEvents::events().size(); });
    if (close == u"row") {
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(options, Qt::Key_Return);
    } else if (close == u"none") {
        // Tab leads from the search field to the control for no parent, which Space then presses.
        QTest::keyClick(search, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else {
        QTest::keyClick(search, Qt::Key_Escape);
    }
    QTRY_VERIFY(!sheet->parentOptions());
    QCOMPARE(sheet->form().selectedParentID, parentID);
    // Holds already while the sheet is inactive. The application-wide focus is compared after the
    // sheet has been activated again.
    QCOMPARE(sheet->focusWidget(), button);
    if (!QApplication::activeWindow())
        sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    QCOMPARE(QApplication::focusWidget(), button);
    // From the chooser's close on, a reader hears the button alone.
    QVERIFY(toldAtClose >= 0);
    QStringList stops;
    // Goes through everything heard from the close on, not only the events of the sheet, so a
    // focus that passes through some other window is caught too.
    for (auto event = HeardEvents::events().cbegin() + toldAtClose;
         event != HeardEvents::events().cend(); ++event) {
        if (event->type == QAccessible::Focus)
            stops.append(event->name);
    }
    // One stop only, named as the button is named now. A pass over the next field on the way back
    // would show up as an extra entry.
    QCOMPARE(stops,
             QStringList{QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name)});
    // A reader keeps the help it read until told of another: as the keys come
    // back it must know the help of the parent now held.
    const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(button));
    QString known = helpRead;
    QString atFocus = helpRead;
    // Replays the log in order. `known` is the latest description told, and each focus on the
    // button copies it to `atFocus`. If the new parent's description were told only after the last
    // focus, `atFocus` would keep the older text and the comparison below would fail.
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.id == id && event.type == QAccessible::DescriptionChanged)
            known = event.description;
        else if (event.id == id && event.type == QAccessible::Focus)
            atFocus = known;
    }
    QCOMPARE(atFocus,
             sheet->findChild<TaskEditorFieldButton *>(u"taskEditorParentButton"_s)->fieldText());
}

// The frequency is a chooser field like the list's, opening a menu of the
// four frequencies; the choice reaches the save.
void tst_TaskEditorSheet::repeatFrequencyIsChosenFromAMenu()
{
    TaskEditorSheet *sheet = makeSheet(TaskEditorDraft{});
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"週報"_s);
    // The date comes first: a repeat needs a day, and without one the form could not be saved.
    sheet->findChild<QCheckBox *>(u"taskEditorHasDueDate"_s)->setChecked(true);
    sheet->findChild<QCheckBox *>(u"taskEditorRepeats"_s)->setChecked(true);
    // The frequency must be a field button with a menu, so no combo box may be left anywhere in
    // the sheet.
    QVERIFY(sheet->findChildren<QComboBox *>().isEmpty());
    auto *field = sheet->findChild<TaskEditorFieldButton *>(u"taskEditorRepeatFrequency"_s);
    QVERIFY(field && field->isVisible());
    QCOMPARE(field->fieldText(), u"毎月"_s);
    // The same pattern as the other fields: purpose, comma, value.
    QCOMPARE(field->accessibleName(), u"繰り返し、毎月"_s);
    // Pictures are made only if this variable names a folder. In an ordinary run the block is
    // skipped and the test checks behaviour alone.
    if (const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        for (const auto scheme :
             {DorvikTheme::ColorScheme::dark, DorvikTheme::ColorScheme::light}) {
            DorvikTheme::applyColorScheme(scheme);
            const bool dark = scheme == DorvikTheme::ColorScheme::dark;
            QVERIFY(sheet->grab().save(folder + u"/task-editor-repeat-"_s +
                                       (dark ? u"dark.png"_s : u"light.png"_s)));
        }
    }

    QTest::mouseClick(field, Qt::LeftButton);
    auto *menu = sheet->findChild<QMenu *>(u"taskEditorRepeatMenu"_s);
    QVERIFY(menu && menu->isVisible());
    QStringList labels;
    QString checked;
    for (const QAction *action : menu->actions()) {
        labels.append(action->text());
        // The checked entry has to agree with the field, which shows 毎月 before a choice is made.
        if (action->isChecked())
            checked = action->text();
    }
    QCOMPARE(labels, (QStringList{u"毎日"_s, u"毎週"_s, u"毎月"_s, u"毎年"_s}));
    QCOMPARE(checked, u"毎月"_s);
    // Entry 1 is the second, 毎週. The click uses the action's rectangle inside the menu, so it goes
    // through real mouse handling and not through a direct trigger.
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().at(1)).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(field->fieldText(), u"毎週"_s);

    QTest::mouseClick(sheet->findChild<QPushButton *>(u"taskEditorSave"_s), Qt::LeftButton);
    QCOMPARE(m_saves.size(), 1);
    // The rule must be present before its frequency is read; it is built from the form during the
    // save.
    QVERIFY(m_saves.first().edited.repeatRule);
    QCOMPARE(m_saves.first().edited.repeatRule->frequency(), TaskRepeatRule::Frequency::weekly);
}

void tst_TaskEditorSheet::assignedTaskHasReadOnlyNotesAndOnlyATrustedLink_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("sourceLink");
    QTest::addColumn<bool>("offersSource");
    QTest::newRow("document link")
        << u"共有メモ"_s << u"https://docs.google.com/document/d/1"_s << true;
    // The link is judged by its parts: this host is not accepted, and the next two rows have an
    // accepted host but add a port or a user name and password.
    QTest::newRow("another host") << u"共有メモ"_s << u"https://docs.example.com/d/1"_s << false;
    QTest::newRow("another port") << u"共有メモ"_s << u"https://docs.google.com:8443/d/1"_s
                                  << false;
    QTest::newRow("with credentials")
        << u"共有メモ"_s << u"https://a:b@docs.google.com/d/1"_s << false;
    // Without notes an assigned task shows no notes field at all, and the link is offered
    // independently of that. The host here is another one that is accepted.
    QTest::newRow("no notes, no notes section")
        << QString() << u"https://chat.google.com/x"_s << true;
}

void tst_TaskEditorSheet::assignedTaskHasReadOnlyNotesAndOnlyATrustedLink()
{
    QFETCH(QString, notes);
    QFETCH(QString, sourceLink);
    QFETCH(bool, offersSource);
    auto task = editedTask({u"assigned"_s});
    if (!notes.isNull())
        task->setNotes(notes);
    task->setAssignmentLink(sourceLink);
    task->setAssignmentSurface(u"DOCUMENT"_s);
    // An http address, so the check below that there is no such link in the sheet has something to
    // refuse.
    task->setWebViewLink(u"http://tasks.google.com/task/1"_s);
    TaskEditorDraft draft;
    draft.task = task;
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();

    auto *field = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    if (notes.isNull()) {
        QVERIFY(!field);
    } else {
        QVERIFY(field);
        QVERIFY(field->isReadOnly());
        // Read-only and disabled as well: the text can be neither edited nor reached by the focus.
        QVERIFY(!field->isEnabled());
        QCOMPARE(field->toPlainText(), notes);
        QCOMPARE(sheet->findChild<QLabel *>(u"taskEditorNotesHeader"_s)->text(),
                 u"メモ（読み取り専用）"_s);
        QVERIFY(sheet->findChild<QLabel *>(u"taskEditorAssignedNotesNote"_s));
    }
    // Compares the link's presence with the row, so the same line covers links that must appear
    // and links that must not.
    QCOMPARE(sheet->findChild<QWidget *>(u"assignmentSourceLink"_s) != nullptr, offersSource);
    // Assigned tasks keep their hierarchy, and an http page is never offered.
    QVERIFY(!sheet->findChild<QWidget *>(u"taskEditorParentGroup"_s));
    QVERIFY(!sheet->findChild<QWidget *>(u"taskEditorTasksLink"_s));
    // Unlike the parent group, the repeat section exists for an assigned task and is merely
    // hidden, so its visibility is checked and not its absence.
    QVERIFY(!sheet->findChild<QWidget *>(u"taskEditorRepeatSection"_s)->isVisibleTo(sheet));
}

// --- The notes ----------------------------------------------------------------

void tst_TaskEditorSheet::dateButtonIsHeardWithTheDayItHolds_data()
{
    // Takes over the columns and rows of the date picker test: Escape keeps 5 March, Return after
    // one step right gives 6 March.
    datePickerTakesAndGivesBackTheKeys_data();
}

// As the keys come back to the date button, a reader hears the day it now
// holds: told the old day, it went on reading it after Return.
void tst_TaskEditorSheet::dateButtonIsHeardWithTheDayItHolds()
{
    QFETCH(int, key);
    QFETCH(QDate, dueDate);
    TaskEditorDraft draft;
    draft.initialDueDateKey = u"2025-03-05"_s;
    TaskEditorSheet *sheet = makeSheet(draft);
    // Focuses the button directly, as reaching it by Tab is covered by the other date test.
    QWidget *button = showWithKeysOn(*sheet, u"taskEditorDateButton"_s);
    QVERIFY(button);

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(sheet->datePicker() && sheet->datePicker()->isVisible());
    if (key == Qt::Key_Return)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!sheet->datePicker());
    QTRY_COMPARE(sheet->focusWidget(), button);
    // By its id: the day buttons that heard the keys before are gone.
    const auto back = reader.about(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(button)), QAccessible::Focus);
    QVERIFY(!back.isEmpty());
    // The last focus event counts. Its name was taken when the event was sent, so a button renamed
    // only afterwards would still show the old day here.
    QCOMPARE(back.last().name,
             u"タスクの日付、"_s +
                 QLocale(QLocale::Japanese, QLocale::Japan).toString(dueDate, u"M月d日(ddd)"_s));
    if (!QApplication::activeWindow())
        sheet->activateWindow();
}

void tst_TaskEditorSheet::notesEditKeepsWhatWasNotTyped_data()
{
    QTest::addColumn<bool>("undo");
    QTest::newRow("a key") << false;
    QTest::newRow("a key, undone") << true;
}

// Notes written elsewhere keep their line breaks, separators and no-break
// spaces through an edit; an undone key leaves the form as it opened.
void tst_TaskEditorSheet::notesEditKeepsWhatWasNotTyped()
{
    QFETCH(bool, undo);
    // A mix of Windows and old Mac line ends, the Unicode line and paragraph separators and a
    // no-break space. A QPlainTextEdit gives all of these back as plain newlines and spaces, so
    // text simply read from the field would not equal what was stored.
    const QString notes = u"牛乳\r\n卵\rパン\u2028バター\u2029チーズ\u00a02個\r\n"_s;
    TaskEditorDraft draft;
    draft.task = editedTask({});
    draft.task->setNotes(notes);
    m_context->save();
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // Showing the notes must not count as an edit, or Escape would refuse to close a form nobody
    // touched.
    QVERIFY(sheet->formEqualsOpening());
    auto *field = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    field->setFocus();
    // The cursor goes behind the final line break, so the typed letter is expected right after the
    // whole original text.
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, u"x"_s);
    QCOMPARE(sheet->form().notes, notes + u"x"_s);
    QVERIFY(!sheet->formEqualsOpening());
    if (undo) {
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // Undo has to bring back the original characters and not just a text that looks the same,
        // since the form is compared with its opening values.
        QCOMPARE(sheet->form().notes, notes);
        QVERIFY(sheet->formEqualsOpening());
    }
    // submit() hands over the form even when nothing differs, so a save is expected in the undone
    // row as well.
    sheet->submit();
    QCOMPARE(m_saves.size(), 1);
    // The opening notes go along unchanged, so whoever stores the save can tell an edit from an
    // untouched text.
    QCOMPARE(m_saves.first().opening.notes, notes);
    QCOMPARE(m_saves.first().edited.notes, undo ? notes : notes + u"x"_s);
}

// A clipboard that offers Markdown first gives the notes its plain text.
void tst_TaskEditorSheet::notesTakeThePastedPlainText()
{
    TaskEditorSheet *sheet = makeSheet(TaskEditorDraft{});
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    const QString markdown = u"# 議題\n\n- [資料](https://example.com/a)"_s;
    auto *mime = new QMimeData;
    // Set before the plain text, so that Markdown is the first format offered.
    mime->setData(u"text/markdown"_s, markdown.toUtf8());
    mime->setText(markdown);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    auto *field = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The heading mark, the dash and the link syntax must arrive as typed characters, without
    // being turned into formatting.
    QCOMPARE(sheet->form().notes, markdown);
}

// Tab and Shift+Tab move through the form; no tab reaches the notes.
void tst_TaskEditorSheet::tabLeavesTheNotes()
{
    TaskEditorSheet *sheet = makeSheet(TaskEditorDraft{});
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheet->activateWindow();
    // hasFocus() is true only in an active window, so the checks below need this first.
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto *field = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    field->setFocus();
    QVERIFY(field->hasFocus());
    // By default a QPlainTextEdit takes Tab as a character, so leaving the field is something the
    // editor has to arrange.
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(!field->hasFocus());
    field->setFocus();
    // Going back arrives as Key_Backtab together with Shift, not as Key_Tab, so it has to be
    // tested on its own.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!field->hasFocus());
    // Neither key may leave a tab character behind, which would also make the form count as
    // changed.
    QCOMPARE(sheet->form().notes, QString());
    QVERIFY(sheet->formEqualsOpening());
}

// The task's notes are the same field as an event's, set up the same way:
// the font, the margin and the scroller, and a key in a long paragraph
// that lays it out once, without shaping, as in the event editor.
void tst_TaskEditorSheet::notesAreLaidOutAsAnEventsNotes()
{
    // The event editor's field is built only for comparison. Reading the expected values from it,
    // and not writing them down here, makes the test fail when one of the two is changed alone.
    SeriesNotesField eventNotes(100, u"予定のメモ"_s);
    const auto *eventField = eventNotes.findChild<QPlainTextEdit *>(u"notesSource"_s);
    TaskEditorDraft draft;
    draft.task = editedTask({});
    // One paragraph of 3000 characters and a short one after it.
    draft.task->setNotes(QString(3000, u'メ') + u"\n準備"_s);
    TaskEditorSheet *sheet = makeSheet(draft);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    auto *field = sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);

    QVERIFY(field->font().styleStrategy() & QFont::PreferNoShaping);
    QCOMPARE(field->font(), eventField->font());
    QCOMPARE(field->document()->documentMargin(), eventField->document()->documentMargin());
    QCOMPARE(field->frameShape(), eventField->frameShape());
    // The cast gives null for an ordinary scroll bar, so it checks the type before the width is
    // compared.
    auto *scroller = qobject_cast<DorvikTaskScroller *>(field->verticalScrollBar());
    QVERIFY(scroller);
    QCOMPARE(scroller->scrollerWidth(),
             qobject_cast<DorvikTaskScroller *>(eventField->verticalScrollBar())->scrollerWidth());

    field->setFocus();
    // Typing at the start touches the long paragraph, and Return splits it after the x, leaving
    // three: "x", the 3000 characters and 準備.
    field->moveCursor(QTextCursor::Start);
    QTest::keyClicks(field, u"x"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(sheet->form().notes, u"x\n"_s + QString(3000, u'メ') + u"\n準備"_s);
    // Looks at each paragraph after the edit, including the one the split has just made, since a
    // new block gets a layout of its own that must have the cache switched on too.
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
        QVERIFY(block.layout()->cacheEnabled());
}

// Starts a full QApplication, which widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TaskEditorSheet)
#include "tst_TaskEditorSheet.moc"
