/*
 * Drives the task-list manager sheet with clicks and key presses against a fake Google backend,
 * then checks widgets, local records and the number of requests the fake received. Each test works
 * on a new fixture whose board is already open, and begins by pressing the board's button to get
 * the sheet. Widgets are looked up by object name, so renaming one in the UI breaks these tests.
 * Create, delete and refresh finish later, so tests wait for the controller to stop being busy
 * before they look at results.
 */
#include "TaskBoardFixture.h"

#include "fakegoogle/FakeFault.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "ui/tasks/CompletedCleanupSheet.h"
#include "ui/tasks/TaskListManagerRow.h"
#include "ui/tasks/TaskListManagerSheet.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/TaskListManagerPresenter.h"
#include "ui/window/WindowPresentations.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The sheet as the task board opens it, in a signed-in window.
class tst_TaskListManagerSheetWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void boardButtonOpensTheSheetAndClosingClearsTheRequest();
    void deletionThroughTheSheet();
    void unknownCreateStaysBlockedAcrossOpenings();
    void cleanupSheetLeavesTheManagerInSight();
    void closingTheCleanupSheetGivesFocusBack();

private:
    TaskListManagerSheet *openFromTheBoard();
    TaskListManagerRow *rowTitled(const QString &title) const;
    void closeSheet();

    // Rebuilt by init() and destroyed by cleanup(), so no records, faults or request counts carry
    // over between tests.
    std::unique_ptr<TaskBoardFixture> m_f;
};

void tst_TaskListManagerSheetWindow::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_TaskListManagerSheetWindow::init()
{
    // The zone is set before the fixture exists, so whatever the fixture works out in local time
    // already uses it.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<TaskBoardFixture>();
    m_f->openBoard();
    // A failure here makes Qt Test skip the test function, which is why the tests use the board
    // without checking it again.
    QVERIFY(m_f->board);
}

void tst_TaskListManagerSheetWindow::cleanup()
{
    m_f.reset();
}

// Returns null when the board has no manage button or no sheet came up. The sheet is read right
// after the click, so opening has to happen within the click itself.
TaskListManagerSheet *tst_TaskListManagerSheetWindow::openFromTheBoard()
{
    auto *button = m_f->board->findChild<QToolButton *>(u"taskListManageButton"_s);
    if (!button)
        return nullptr;
    button->click();
    return m_f->view->taskListManager().sheet();
}

// Searches the sheet that is open now, so one must be open. Returns the first exact title match,
// or null, which tests also use to prove that a row is gone.
TaskListManagerRow *tst_TaskListManagerSheetWindow::rowTitled(const QString &title) const
{
    for (TaskListManagerRow *row : m_f->view->taskListManager().sheet()->rows()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

void tst_TaskListManagerSheetWindow::closeSheet()
{
    TaskListManagerSheet *sheet = m_f->view->taskListManager().sheet();
    sheet->findChild<QToolButton *>(u"closeSheetButton"_s)->click();
    // Waits for the presenter to drop the sheet; otherwise a following openFromTheBoard() could
    // meet the one still closing.
    QTRY_VERIFY(!m_f->view->taskListManager().sheet());
}

void tst_TaskListManagerSheetWindow::boardButtonOpensTheSheetAndClosingClearsTheRequest()
{
    TaskListManagerSheet *sheet = openFromTheBoard();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QVERIFY(m_f->view->taskEditor().showingTaskListManager());
    QVERIFY(m_f->view->presentations().presentedIdentity(PresentationSlot::taskListManagerSheet));
    QVERIFY(rowTitled(u"個人"_s));

    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!m_f->view->taskEditor().showingTaskListManager());
    // Checked without waiting: the window's slot must already be empty once the request is
    // cleared.
    QVERIFY(!m_f->view->presentations().presentedIdentity(PresentationSlot::taskListManagerSheet));
}

void tst_TaskListManagerSheetWindow::deletionThroughTheSheet()
{
    // The fake and the local store share one id, so the delete request names a list the backend
    // knows.
    const QString work = m_f->fake->tasks(TaskBoardFixture::accountA).insertList(u"仕事"_s).id;
    m_f->context->insert(
        std::make_shared<TaskListRecord>(work, u"仕事"_s, true, std::nullopt, std::nullopt));
    m_f->context->save();
    const QString taskID =
        m_f->fake->tasks(TaskBoardFixture::accountA).seedTask(work, {{u"title"_s, u"報告書"_s}}).id;
    // The pointer is kept so the test can read the deletion marks on this same record at the end.
    auto task = std::make_shared<TaskRecord>(taskID, work, u"報告書"_s, std::nullopt,
                                             TaskRecord::statusNeedsAction, std::nullopt,
                                             std::nullopt, false, std::nullopt, std::nullopt);
    m_f->context->insert(task);
    m_f->context->save();
    m_f->board->setSelectedListID(work);
    m_f->settle();
    // Proves the task is on the board first; without this, its absence at the end would show
    // nothing.
    QCOMPARE(m_f->shownTitles(), QStringList{u"報告書"_s});

    TaskListManagerSheet *sheet = openFromTheBoard();
    QVERIFY(sheet);
    TaskListManagerRow *row = rowTitled(u"仕事"_s);
    QVERIFY(row);
    row->findChild<QToolButton *>(u"deleteListButton"_s)->click();
    QTRY_VERIFY(sheet->findChild<QWidget *>(u"deletionConfirmation"_s)->isVisible());
    QCOMPARE(sheet->findChild<QLabel *>(u"deletionTitle"_s)->text(), u"「仕事」を削除しますか？"_s);
    // One open task was seeded and none completed, hence 1 and 0. Only the start of the text is
    // fixed.
    QVERIFY(sheet->findChild<QLabel *>(u"deletionCounts"_s)
                ->text()
                .startsWith(u"未完了 1件・完了済み 0件を含むリスト"_s));

    auto *confirm = sheet->findChild<QPushButton *>(u"confirmDeletionButton"_s);
    // Confirming stays off until the list's name has been typed in.
    QVERIFY(!confirm->isEnabled());
    sheet->findChild<QLineEdit *>(u"confirmNameField"_s)->insert(u"仕事"_s);
    QVERIFY(confirm->isEnabled());
    const int deletesBefore = m_f->requests(u"tasks.tasklists.delete"_s);
    confirm->click();
    QTRY_VERIFY(!m_f->view->taskListManager().controller().isBusy());
    QCOMPARE(m_f->requests(u"tasks.tasklists.delete"_s), deletesBefore + 1);

    QVERIFY(!rowTitled(u"仕事"_s));
    QVERIFY(rowTitled(u"個人"_s));
    QVERIFY(!sheet->findChild<QWidget *>(u"deletionConfirmation"_s)->isVisible());
    // Deletion leaves the record in place: it can still be fetched by key, but is hidden and
    // stamped, and its task is marked as well.
    const auto list = m_f->context->fetchByKey<TaskListRecord>(work);
    QVERIFY(!list->isVisible());
    QVERIFY(list->localDeletedAt());
    QVERIFY(list->lastLocalChangeAt());
    QVERIFY(task->isDeleted());
    QVERIFY(task->localDeletedAt());
    m_f->settle();
    QVERIFY(!m_f->shownTitles().contains(u"報告書"_s));
}

void tst_TaskListManagerSheetWindow::unknownCreateStaysBlockedAcrossOpenings()
{
    TaskListManagerSheet *sheet = openFromTheBoard();
    QVERIFY(sheet);
    // The fake creates the list but the reply is lost, so the client cannot tell whether a retry
    // would make a duplicate.
    m_f->fake->injectFault(u"tasks.tasklists.insert"_s, FakeFault::applyThenDrop());
    auto *name = sheet->findChild<QLineEdit *>(u"listNameField"_s);
    auto *create = sheet->findChild<QPushButton *>(u"saveListButton"_s);
    name->insert(u"買い物"_s);
    create->click();
    QTRY_VERIFY(!m_f->view->taskListManager().controller().isBusy());
    QVERIFY(
        sheet->findChild<QLabel *>(u"errorLine"_s)
            ->text()
            .startsWith(
                u"作成結果を確認できませんでした。重複を防ぐため、一覧を更新して作成済みでないか確認してください。\n"_s));
    QCOMPARE(name->text(), u"買い物"_s);
    QVERIFY(!create->isEnabled());

    // The block has to outlive the sheet. The field and button are looked up again because the old
    // pointers belong to the closed one.
    closeSheet();
    sheet = openFromTheBoard();
    QVERIFY(sheet);
    name = sheet->findChild<QLineEdit *>(u"listNameField"_s);
    create = sheet->findChild<QPushButton *>(u"saveListButton"_s);
    name->insert(u"買い物"_s);
    QVERIFY(!create->isEnabled());
    const int createsBefore = m_f->requests(u"tasks.tasklists.insert"_s);
    // Tries both ways to submit, the button and Return in the field; neither may send a request.
    create->click();
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(m_f->requests(u"tasks.tasklists.insert"_s), createsBefore);

    sheet->findChild<QToolButton *>(u"refreshListsButton"_s)->click();
    QTRY_VERIFY(!m_f->view->taskListManager().controller().isBusy());
    QVERIFY(rowTitled(u"買い物"_s));
    QVERIFY(create->isEnabled());
    // Two earlier lists plus the one from the dropped reply make 3; a repeated create would have
    // made 4.
    QCOMPARE(m_f->fake->tasks(TaskBoardFixture::accountA).taskLists().size(), 3);
}

// The clean-up sheet opens under the row that asked for it: the manager's
// heading and that row stay in sight behind it.
void tst_TaskListManagerSheetWindow::cleanupSheetLeavesTheManagerInSight()
{
    TaskListManagerSheet *sheet = openFromTheBoard();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    TaskListManagerRow *row = rowTitled(u"個人"_s);
    QVERIFY(row);
    row->findChild<QToolButton *>(u"cleanupListButton"_s)->click();
    QPointer<CompletedCleanupSheet> cleanup = sheet->cleanupSheet();
    QVERIFY(cleanup);
    QVERIFY(QTest::qWaitForWindowExposed(cleanup));
    QTRY_VERIFY(!cleanup->isLocked());

    // Child positions are relative to their parent, so they are mapped to screen coordinates to
    // compare with the window's frame.
    const auto onScreen = [](const QWidget *widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    const QRect covered = cleanup->frameGeometry();
    QVERIFY(sheet->isVisible());
    QVERIFY(!covered.intersects(onScreen(sheet->findChild<QLabel *>(u"sheetTitle"_s))));
    QVERIFY(!covered.intersects(onScreen(row)));
    // QRect::bottom() is top + height - 1: a row at 100 with height 40 ends at 139, so a sheet
    // starting at 140 passes and one at 139 fails.
    QVERIFY(covered.top() > onScreen(row).bottom());
    QCOMPARE(covered.left(), sheet->frameGeometry().left());
}

// By keys alone: the row's clean-up button opens the sheet, and closing it
// puts the focus back on that button.
void tst_TaskListManagerSheetWindow::closingTheCleanupSheetGivesFocusBack()
{
    TaskListManagerSheet *sheet = openFromTheBoard();
    QVERIFY(sheet);
    // Keyboard focus needs an active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto *button = rowTitled(u"個人"_s)->findChild<QToolButton *>(u"cleanupListButton"_s);
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    QPointer<CompletedCleanupSheet> cleanup = sheet->cleanupSheet();
    QVERIFY(cleanup);
    QVERIFY(QTest::qWaitForWindowActive(cleanup));
    QTRY_VERIFY(!cleanup->isLocked());

    // Sent to whichever widget has focus, as a real key press would be, so Escape must work from
    // there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The QPointer turns null only when the sheet is destroyed, so hiding it would not pass.
    QTRY_VERIFY(!cleanup);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QVERIFY(sheet->isVisible());
}

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_TaskListManagerSheetWindow)
#include "tst_TaskListManagerSheetWindow.moc"
