/*
 * Drives the manager sheet through its widgets' object names and compares what it shows, tells a
 * screen reader and sends with what the test expects. A fresh fake and controller are built before
 * each test, open() puts a sheet over them, and cleanup takes them down again, sheet first. Tests
 * mostly seed lists, open the sheet, press a row's button or send a key, wait for the controller
 * to go idle and then look at the error line, the form, the focus and the fake's requests. Tests
 * that ask which widget has the focus need the window active before they send keys.
 */
#include "HeardEvents.h"
#include "TabStopRings.h"
#include "TaskListsFakeGoogle.h"

#include "fakegoogle/FakeFault.h"
#include "model/ModelContext.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "sync/tasks/TaskListManagementError.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/CompletedCleanupSheet.h"
#include "ui/tasks/TaskListManagerRow.h"
#include "ui/tasks/TaskListManagerSheet.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <QToolButton>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using Case = TaskListManagementError::Case;

// Expected reasons come from the error type itself, so these tests pin which case is shown and
// where, not the wording of each description.
QString textOf(Case errorCase)
{
    return TaskListManagementError(errorCase).description();
}

// Stands before the reason when a confirmed deletion fails. It ends with a line break, so the
// error line reads as this text with the reason below it. A refusal of the preview shows the
// reason alone.
const QString deletePrefix =
    u"削除結果を確認できません。自動再試行はしません。一覧を更新して状態をご確認ください。\n"_s;

} // namespace

// The manager sheet on its own, over a cache and FakeGoogle.
class tst_TaskListManagerSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFollowTheCache();
    void listAreaHeight_data();
    void listAreaHeight();
    void deletionRefusedAfterAChange_data();
    void deletionRefusedAfterAChange();
    void previewRefusalsShowTheBareReason_data();
    void previewRefusalsShowTheBareReason();
    void typedNameMustMatchTheTitle_data();
    void typedNameMustMatchTheTitle();
    void namesOfTheForm_data();
    void namesOfTheForm();
    void renameReturnsToTheCreateForm();
    void renameByKeyboardTypesInTheNameField();
    void escapeInTheNameField_data();
    void escapeInTheNameField();
    void renameWhoseTokenFailsShowsTheRenamePrefix();
    void busySheetCannotBeClosed();
    void rowsAreOneNamedTabStop();
    void tabGoesDownTheSheet_data();
    void tabGoesDownTheSheet();
    void arrowsWalkTheRowsAndTheirButtons();
    void keysActOnTheRowTheyAreOn_data();
    void keysActOnTheRowTheyAreOn();
    void keysStayOnTheirListWhenTheRowsReload();
    void rowKeysReadTheirModifiers_data();
    void rowKeysReadTheirModifiers();
    void returnInTheNameFieldSaves_data();
    void returnInTheNameFieldSaves();
    void everyStopIsRinged_data();
    void everyStopIsRinged();
    void screenshots();

private:
    TaskListManagerSheet &open(GoogleSignInService *signIn = nullptr);
    // Null when no row has that title. Look the row up again after a change of the cache, because
    // the rows are rebuilt and a kept pointer may belong to the old set.
    TaskListManagerRow *rowTitled(const QString &title) const;
    void click(const QString &objectName) const;
    void press(TaskListManagerRow *row, const QString &button) const;
    // Empty while the line is hidden, whatever text the label still holds.
    QString errorLine() const;
    bool confirmationShows() const;
    void waitUntilIdle() const;
    // The sheet open and active over マイタスク, 仕事 and 個人, in that order.
    void openWithThreeLists();
    QToolButton *button(const QString &title, const QString &name) const;
    template<typename W> W *find(const QString &name) const
    {
        return m_sheet->findChild<W *>(name);
    }

    // The declaration order gives the same teardown as cleanup(): members are destroyed from the
    // last to the first, so the sheet goes before the controller it was given.
    std::unique_ptr<TaskListsFakeGoogle> f;
    std::shared_ptr<TaskListManagementController> m_controller;
    std::unique_ptr<TaskListManagerSheet> m_sheet;
};

// Runs once for the whole program, so the look is in place before any sheet is made. Tests that
// switch the colour scheme have to put it back themselves.
void tst_TaskListManagerSheet::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_TaskListManagerSheet::init()
{
    // Has to come first: the controller below takes its clock and its root from here.
    f = std::make_unique<TaskListsFakeGoogle>();
    m_controller = std::make_shared<TaskListManagementController>(*f->clock, f->root(), false);
}

void tst_TaskListManagerSheet::cleanup()
{
    // The sheet was built over the controller and the fake's context, so it goes first and the
    // fake last.
    m_sheet.reset();
    m_controller.reset();
    f.reset();
}

// Without an argument the sheet uses the fake's own sign-in service. Lists seeded before this call
// are there when the rows are first made; those added later have to arrive through the cache.
TaskListManagerSheet &tst_TaskListManagerSheet::open(GoogleSignInService *signIn)
{
    // A second call in one test makes the new sheet before the assignment destroys the old one, so
    // both exist for a moment over the same controller.
    m_sheet = std::make_unique<TaskListManagerSheet>(TaskListManagerSheet::Services{
        m_controller, signIn ? *signIn : *f->signIn, *f->context, *f->clock, f->root()});
    m_sheet->show();
    return *m_sheet;
}

TaskListManagerRow *tst_TaskListManagerSheet::rowTitled(const QString &title) const
{
    // Compares the whole title and returns the first match in row order, so a test that needs a
    // certain row gives its list a title of its own.
    for (TaskListManagerRow *row : m_sheet->rows()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

void tst_TaskListManagerSheet::click(const QString &objectName) const
{
    auto *button = find<QAbstractButton>(objectName);
    // A failed check in a helper returns from the helper only. The test is marked as failed but
    // its next statement still runs.
    QVERIFY2(button, qPrintable(objectName));
    // click() does nothing on a disabled button, so a test may call it to show that a disabled
    // button has no effect.
    button->click();
}

void tst_TaskListManagerSheet::press(TaskListManagerRow *row, const QString &button) const
{
    QVERIFY(row);
    row->findChild<QToolButton *>(button)->click();
}

QString tst_TaskListManagerSheet::errorLine() const
{
    const auto *line = find<QLabel>(u"errorLine"_s);
    // isVisibleTo asks whether the label would show if the sheet did, so the answer depends on the
    // label's own state and not on the window being on screen.
    return line->isVisibleTo(m_sheet.get()) ? line->text() : QString();
}

bool tst_TaskListManagerSheet::confirmationShows() const
{
    return find<QWidget>(u"deletionConfirmation"_s)->isVisibleTo(m_sheet.get());
}

void tst_TaskListManagerSheet::waitUntilIdle() const
{
    // Turns the event loop until the controller is done or the time runs out. It passes at once if
    // nothing is running, so the action before it must already have made the controller busy.
    QTRY_VERIFY(!m_controller->isBusy());
}

void tst_TaskListManagerSheet::rowsFollowTheCache()
{
    const QString hidden = f->addList(u"非表示のリスト"_s);
    // Two flags with different results: a list that is merely not visible still gets a row, with a
    // badge, while one marked as deleted locally gets none. Both changes reach the sheet through
    // the one save below.
    f->context->fetchByKey<TaskListRecord>(hidden)->setVisible(false);
    const QString gone = f->addList(u"削除済み"_s);
    f->context->fetchByKey<TaskListRecord>(gone)->setLocalDeletedAt(f->clock->now());
    f->context->save();
    open();
    QStringList titles;
    for (TaskListManagerRow *row : m_sheet->rows())
        titles.append(row->title());
    // Compares the whole list, so the deleted list is shown to be absent and the order is checked
    // as well.
    QCOMPARE(titles, (QStringList{u"マイタスク"_s, u"非表示のリスト"_s}));
    QVERIFY(rowTitled(u"非表示のリスト"_s)->findChild<QLabel *>(u"hiddenListBadge"_s));
    QVERIFY(!rowTitled(u"マイタスク"_s)->findChild<QLabel *>(u"hiddenListBadge"_s));
    // A reader hears it of the hidden list, and of no other.
    const auto heard = [this](const QString &title) {
        return QAccessible::queryAccessibleInterface(rowTitled(title))
            ->text(QAccessible::Description);
    };
    QCOMPARE(heard(u"非表示のリスト"_s), u"非表示"_s);
    QCOMPARE(heard(u"マイタスク"_s), QString());
    // The button's accessible name carries the list's title, since the same button repeats in
    // every row and would otherwise sound alike.
    QCOMPARE(rowTitled(u"マイタスク"_s)
                 ->findChild<QToolButton *>(u"deleteListButton"_s)
                 ->accessibleName(),
             u"マイタスクの削除を確認"_s);

    // Added with the sheet already open, so this row can only come from the sheet following the
    // cache. The check waits because the change arrives through the event loop.
    f->addList(u"あとから"_s);
    QTRY_VERIFY(rowTitled(u"あとから"_s));
}

void tst_TaskListManagerSheet::listAreaHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    // The heights fit 44 pixels a row, held between 80 and 240. One row would need 44 and gets 80,
    // two get 88, five get 220, and six would need 264 but stop at 240.
    QTest::newRow("none") << 0 << 80;
    QTest::newRow("one") << 1 << 80;
    QTest::newRow("two") << 2 << 88;
    QTest::newRow("five") << 5 << 220;
    QTest::newRow("six") << 6 << 240;
    QTest::newRow("twenty") << 20 << 240;
}

void tst_TaskListManagerSheet::listAreaHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QCOMPARE(TaskListManagerSheet::listAreaHeight(rows), height);
}

void tst_TaskListManagerSheet::deletionRefusedAfterAChange_data()
{
    QTest::addColumn<bool>("queueAMove");
    QTest::addColumn<QString>("reason");
    // The two rows change different sides after the preview: the first adds a task on the server,
    // the second queues a move locally. Each has its own reason, and both must stop the deletion.
    QTest::newRow("task added on Google") << false << textOf(Case::changedSincePreview);
    QTest::newRow("move queued after the preview") << true << textOf(Case::pendingWrites);
}

void tst_TaskListManagerSheet::deletionRefusedAfterAChange()
{
    QFETCH(bool, queueAMove);
    QFETCH(QString, reason);
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"報告書"_s);
    open();
    press(rowTitled(u"仕事"_s), u"deleteListButton"_s);
    // The change below must come after the preview has arrived. Made earlier, it would be part of
    // what the preview saw, and the test would no longer cover a change between preview and
    // confirmation.
    QTRY_VERIFY(confirmationShows());
    if (queueAMove)
        f->queueMove(f->defaultListID, work);
    else
        f->store().seedTask(work, {{u"title"_s, u"別端末で追加"_s}});
    // The confirm button is enabled only once the list's name is typed, and the click on the next
    // line would do nothing without it.
    find<QLineEdit>(u"confirmNameField"_s)->insert(u"仕事"_s);
    click(u"confirmDeletionButton"_s);
    waitUntilIdle();

    QCOMPARE(errorLine(), deletePrefix + reason);
    QVERIFY(!confirmationShows());
    // Counts requests by method name: the refusal is decided before any delete is sent, not taken
    // from the server's answer to one.
    QCOMPARE(f->fake->requestCount(u"tasks.tasklists.delete"_s), 0);
    QVERIFY(rowTitled(u"仕事"_s));
}

void tst_TaskListManagerSheet::previewRefusalsShowTheBareReason_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason");
    // With no other list, マイタスク is both the last list and the default one, and the last-list
    // reason is the one shown. The default-list row adds 仕事 and 家, so the same target is then
    // refused for being the default.
    QTest::newRow("last list") << u"last"_s << textOf(Case::lastList);
    QTest::newRow("default list") << u"default"_s << textOf(Case::defaultList);
    QTest::newRow("assigned task") << u"assigned"_s << textOf(Case::assignedTasks);
    QTest::newRow("queued move into it") << u"queued"_s << textOf(Case::pendingWrites);
    QTest::newRow("missing on Google") << u"missing"_s << textOf(Case::listMissing);
}

void tst_TaskListManagerSheet::previewRefusalsShowTheBareReason()
{
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    QString target = u"マイタスク"_s;
    if (refusal != u"last") {
        const QString work = f->addList(u"仕事"_s);
        f->addList(u"家"_s);
        if (refusal != u"default")
            target = u"仕事"_s;
        if (refusal == u"assigned")
            f->addTask(work, u"ドキュメントから"_s, {.assigned = true});
        if (refusal == u"queued")
            f->queueMove(f->defaultListID, work);
        // Deletes on the server only. The cache still has the list, so its row is there to be
        // pressed and the preview is what finds the list gone.
        if (refusal == u"missing")
            f->store().deleteList(work);
    }
    open();
    // Made after the sheet opened and before the press, so it hears the refusal but not the
    // widgets shown while opening.
    HeardEvents heard;
    press(rowTitled(target), u"deleteListButton"_s);
    waitUntilIdle();
    QCOMPARE(errorLine(), reason);
    // The keys stay on the row: a reader hears the refusal as a message.
    const auto told = heard.about(m_sheet.get(), QAccessible::ObjectShow);
    // Exactly one: the same refusal must not be read out twice.
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, reason);
    QVERIFY(!confirmationShows());
    QVERIFY(find<QWidget>(u"nameForm"_s)->isVisibleTo(m_sheet.get()));
    // A refused preview may read from the server but must not write to it.
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagerSheet::typedNameMustMatchTheTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    // Composed, が is one character; decomposed, it is か followed by a combining voiced mark. So
    // this word has four characters in form C and five in form D, and a plain comparison of the
    // two would fail.
    const QString school = u"がっこう"_s.normalized(QString::NormalizationForm_C);
    QTest::newRow("exact") << u"Work"_s << u"Work"_s << true;
    QTest::newRow("trailing space") << u"Work"_s << u"Work "_s << false;
    QTest::newRow("leading space") << u"Work"_s << u" Work"_s << false;
    QTest::newRow("other letter case") << u"Work"_s << u"work"_s << false;
    QTest::newRow("exact kana") << school << school << true;
    // The two forms look the same to the person typing and count as the same name. Letter case and
    // surrounding spaces do make a difference, as the rows above show.
    QTest::newRow("decomposed kana")
        << school << school.normalized(QString::NormalizationForm_D) << true;
}

void tst_TaskListManagerSheet::typedNameMustMatchTheTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    f->addList(title);
    open();
    press(rowTitled(title), u"deleteListButton"_s);
    QTRY_VERIFY(confirmationShows());
    auto *confirm = find<QPushButton>(u"confirmDeletionButton"_s);
    // With nothing typed yet the deletion cannot be confirmed, so opening the confirmation is
    // never enough by itself.
    QVERIFY(!confirm->isEnabled());
    find<QLineEdit>(u"confirmNameField"_s)->insert(typed);
    QCOMPARE(confirm->isEnabled(), enabled);

    // "削除しない" sends nothing and brings the form back.
    click(u"cancelDeletionButton"_s);
    QVERIFY(!confirmationShows());
    // The preview is dropped as well as hidden, so a later deletion has to start from a new one.
    QVERIFY(!m_controller->deletionPreview());
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagerSheet::namesOfTheForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("stored"); // empty: refused
    const QString longest(1024, u'あ');
    QTest::newRow("1,024 characters") << longest << true << longest;
    // One character over the limit leaves the button enabled; the name is refused only on saving.
    // The field must not cut the text short either, because the test expects all 1,025 characters
    // to be there afterwards.
    QTest::newRow("1,025 characters") << QString(1025, u'あ') << true << QString();
    // Trimming leaves nothing here, so the button stays disabled, unlike for the name that is too
    // long.
    QTest::newRow("blanks only") << u"  \n "_s << false << QString();
    QTest::newRow("blanks around a name") << u" 買い物 "_s << true << u"買い物"_s;
}

void tst_TaskListManagerSheet::namesOfTheForm()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(QString, stored);
    open();
    auto *name = find<QLineEdit>(u"listNameField"_s);
    auto *save = find<QPushButton>(u"saveListButton"_s);
    QCOMPARE(save->text(), u"作成"_s);
    name->insert(typed);
    QCOMPARE(save->isEnabled(), enabled);
    // For the row of blanks this click falls on a disabled button, so no error is expected below;
    // for the name that is too long it does reach the check.
    save->click();
    waitUntilIdle();
    if (stored.isEmpty()) {
        QCOMPARE(errorLine(), enabled ? textOf(Case::invalidName) : QString());
        // A refused name stays in the field just as it was typed, so it can be corrected.
        QCOMPARE(name->text(), typed);
        QCOMPARE(f->writeCount(), 0);
        return;
    }
    QCOMPARE(errorLine(), QString());
    QCOMPARE(name->text(), QString());
    QCOMPARE(f->writeCount(), 1);
    // The row carries the stored name, which for " 買い物 " is 買い物 without the blanks.
    QTRY_VERIFY(rowTitled(stored));
}

void tst_TaskListManagerSheet::renameReturnsToTheCreateForm()
{
    const QString work = f->addList(u"仕事"_s);
    open();
    press(rowTitled(u"仕事"_s), u"renameListButton"_s);
    // Checked with no wait in between: the form turns to renaming during the press itself, without
    // asking the server.
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), u"リスト名を変更"_s);
    auto *name = find<QLineEdit>(u"listNameField"_s);
    QCOMPARE(name->text(), u"仕事"_s);
    QCOMPARE(find<QPushButton>(u"saveListButton"_s)->text(), u"変更"_s);
    QVERIFY(find<QPushButton>(u"cancelRenameButton"_s)->isVisibleTo(m_sheet.get()));
    name->setText(u"仕事（共有）"_s);
    click(u"saveListButton"_s);
    waitUntilIdle();
    // Looked up by the ID the list had before, which shows that the same list got a new title and
    // not that another list was made.
    QCOMPARE(f->store().taskList(work).title, u"仕事（共有）"_s);
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), u"新しいリスト"_s);
    QCOMPARE(name->text(), QString());
    QTRY_VERIFY(rowTitled(u"仕事（共有）"_s));
}

// The row's pencil pressed with Space leaves the keys in the name field,
// where typing replaces the old name.
void tst_TaskListManagerSheet::renameByKeyboardTypesInTheNameField()
{
    f->addList(u"仕事"_s);
    open();
    m_sheet->activateWindow();
    // Focus checks need an active window: until the sheet is active, QApplication::focusWidget()
    // does not report its widgets.
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    auto *pencil = rowTitled(u"仕事"_s)->findChild<QToolButton *>(u"renameListButton"_s);
    QVERIFY(pencil);
    pencil->setFocus(Qt::TabFocusReason);
    // A button clicks when Space is released, and keyClick sends both the press and the release.
    QTest::keyClick(pencil, Qt::Key_Space);
    auto *name = find<QLineEdit>(u"listNameField"_s);
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClicks(name, u"Work"_s);
    // Holds only if the old name was selected when the field got the keys. With the cursor merely
    // at its end, the text would now be 仕事Work.
    QCOMPARE(name->text(), u"Work"_s);
}

void tst_TaskListManagerSheet::escapeInTheNameField_data()
{
    QTest::addColumn<bool>("renaming");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("kept");
    // The last three columns are the state after one Escape: whether the sheet closed, which
    // heading the form has and which text is left in it. An empty typed value means the field was
    // not touched, even where it holds the old name.
    QTest::newRow("untouched rename")
        << true << QString() << false << u"新しいリスト"_s << QString();
    QTest::newRow("typed rename") << true << u"Work"_s << false << u"リスト名を変更"_s << u"Work"_s;
    QTest::newRow("typed new name")
        << false << u"Work"_s << false << u"新しいリスト"_s << u"Work"_s;
    QTest::newRow("untouched new name")
        << false << QString() << true << u"新しいリスト"_s << QString();
}

// Escape leaves an untouched rename for the row it came from, and only a
// second Escape closes the sheet; a typed name stays, as in the editors.
void tst_TaskListManagerSheet::escapeInTheNameField()
{
    QFETCH(bool, renaming);
    QFETCH(QString, typed);
    QFETCH(bool, closes);
    QFETCH(QString, heading);
    QFETCH(QString, kept);
    f->addList(u"仕事"_s);
    open();
    m_sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    auto *name = find<QLineEdit>(u"listNameField"_s);
    QToolButton *pencil = button(u"仕事"_s, u"renameListButton"_s);
    QVERIFY(pencil);
    // Both ways end in the name field, but a rename remembers a row to go back to and a new list
    // does not.
    if (renaming) {
        pencil->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pencil, Qt::Key_Space);
    } else {
        name->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(QApplication::focusWidget(), name);
    if (!typed.isEmpty())
        QTest::keyClicks(name, typed);

    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(m_sheet->isVisible(), !closes);
    if (closes)
        return;
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), heading);
    QCOMPARE(name->text(), kept);
    // With something typed, Escape changed neither the text nor the focus, so there is no second
    // step to check.
    if (!typed.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), name);
        return;
    }
    // Back on the pencil the rename began from, and no longer in the form, so the next Escape is
    // the sheet's own and closes it.
    QCOMPARE(QApplication::focusWidget(), pencil);
    QTest::keyClick(pencil, Qt::Key_Escape);
    QVERIFY(!m_sheet->isVisible());
}

void tst_TaskListManagerSheet::renameWhoseTokenFailsShowsTheRenamePrefix()
{
    GatedTokenSignInClient gated(
        {TaskListsFakeGoogle::account, f->fake->issueAccessToken(TaskListsFakeGoogle::account)});
    GoogleSignInService signIn(gated, {QJsonValue(u"test.apps.googleusercontent.com"_s), u"s"_s});
    open(&signIn);
    press(rowTitled(u"マイタスク"_s), u"renameListButton"_s);
    find<QLineEdit>(u"listNameField"_s)->setText(u"受信箱"_s);
    click(u"saveListButton"_s);
    // Waits until the save has asked for a token. Ending the refreshes any sooner would find none
    // to end, and the save would then stay waiting.
    QTRY_COMPARE(gated.refreshes.size(), 1);
    gated.endRefreshes(true);
    waitUntilIdle();
    // Only the start is compared, as the reason for the failure follows after the line break.
    QVERIFY(errorLine().startsWith(u"変更結果を確認できません。一覧を更新してください。\n"_s));
    QCOMPARE(find<QLineEdit>(u"listNameField"_s)->text(), u"受信箱"_s);
    // The save stopped at the token, so nothing at all reached the server.
    QCOMPARE(f->fake->requests().size(), 0);
    // The sign-in service and its client are locals of this test and end with it, before cleanup()
    // runs. The sheet that was opened with them has to go first.
    m_sheet.reset();
}

void tst_TaskListManagerSheet::busySheetCannotBeClosed()
{
    // Holds the answer to the next listing, which keeps the sheet busy for as long as the checks
    // below need. It has to be in place before the refresh is clicked.
    f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    open();
    click(u"refreshListsButton"_s);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    QVERIFY(find<QWidget>(u"busyLine"_s)->isVisibleTo(m_sheet.get()));
    for (const QString &name :
         {u"closeSheetButton"_s, u"refreshListsButton"_s, u"saveListButton"_s, u"listNameField"_s})
        QVERIFY2(!find<QWidget>(name)->isEnabled(), qPrintable(name));
    QVERIFY(!rowTitled(u"マイタスク"_s)->isEnabled());

    // Three ways to close are tried in turn: the Escape key, the dialog's reject() and the
    // window's close(), which returns false when the sheet turns the request down.
    QTest::keyClick(m_sheet.get(), Qt::Key_Escape);
    m_sheet->reject();
    QVERIFY(!m_sheet->close());
    QVERIFY(m_sheet->isVisible());

    f->fake->releaseHeld();
    waitUntilIdle();
    QVERIFY(!find<QWidget>(u"busyLine"_s)->isVisibleTo(m_sheet.get()));
    // Shows that the lock ends with the work: the same button that was disabled a moment ago now
    // closes the sheet.
    QVERIFY(find<QWidget>(u"closeSheetButton"_s)->isEnabled());
    click(u"closeSheetButton"_s);
    QVERIFY(!m_sheet->isVisible());
}

void tst_TaskListManagerSheet::openWithThreeLists()
{
    f->addList(u"仕事"_s);
    f->addList(u"個人"_s);
    open();
    m_sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    QStringList titles;
    for (TaskListManagerRow *row : m_sheet->rows())
        titles.append(row->title());
    // The arrow tests name the row they expect after each key, so their expectations hold only in
    // this order.
    QCOMPARE(titles, (QStringList{u"マイタスク"_s, u"仕事"_s, u"個人"_s}));
}

// Null if either the row or the button is missing, so a caller may compare the result without
// checking the row first.
QToolButton *tst_TaskListManagerSheet::button(const QString &title, const QString &name) const
{
    TaskListManagerRow *row = rowTitled(title);
    return row ? row->findChild<QToolButton *>(name) : nullptr;
}

// Tab reaches the rows once, on a button a screen reader names with its
// list, and never stops at the scrolled area itself.
void tst_TaskListManagerSheet::rowsAreOneNamedTabStop()
{
    openWithThreeLists();
    const QList<QWidget *> stops = tabChain(*m_sheet);
    QVERIFY(!stops.isEmpty());
    int rowStops = 0;
    for (QWidget *stop : stops) {
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(stop);
        QVERIFY(reader);
        QVERIFY2(!reader->text(QAccessible::Name).isEmpty(),
                 qPrintable(QString::fromLatin1(stop->metaObject()->className())));
        QVERIFY(!qobject_cast<QAbstractScrollArea *>(stop));
        if (find<QWidget>(u"taskListRows"_s)->isAncestorOf(stop))
            ++rowStops;
    }
    // Three rows with three buttons each make nine buttons, yet Tab may stop at just one of them.
    // The others are reached with the arrows.
    QCOMPARE(rowStops, 1);
    // Before any arrow is pressed, the one stop is the first row's first button.
    QVERIFY(stops.contains(button(u"マイタスク"_s, u"cleanupListButton"_s)));
    QCOMPARE(QAccessible::queryAccessibleInterface(button(u"マイタスク"_s, u"cleanupListButton"_s))
                 ->text(QAccessible::Name),
             u"マイタスクの完了済みを整理"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(rowTitled(u"仕事"_s))->text(QAccessible::Name),
             u"仕事"_s);
}

void tst_TaskListManagerSheet::tabGoesDownTheSheet_data()
{
    QTest::addColumn<QList<Qt::Key>>("arrows");
    QTest::newRow("on the first list") << QList<Qt::Key>{};
    // Down goes from the first list to 仕事 and Right from its clean-up to its rename, so the single
    // stop in the rows has moved before the order is read.
    QTest::newRow("on the next list's rename") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Right};
}

// Tab goes down the sheet as it reads: the header, the list the keys are on,
// then the name form, whenever the rows were made.
void tst_TaskListManagerSheet::tabGoesDownTheSheet()
{
    QFETCH(QList<Qt::Key>, arrows);
    openWithThreeLists();
    QToolButton *first = button(u"マイタスク"_s, u"cleanupListButton"_s);
    first->setFocus();
    for (const Qt::Key arrow : arrows)
        QTest::keyClick(QApplication::focusWidget(), arrow);
    QList<QWidget *> stops = tabChain(*m_sheet);
    // The chain is a ring and may begin at any stop. It is turned to begin at the refresh button
    // in the header, so that the heights below can be compared from the top down.
    const qsizetype top = stops.indexOf(find<QWidget>(u"refreshListsButton"_s));
    QVERIFY(top >= 0);
    std::rotate(stops.begin(), stops.begin() + top, stops.end());
    int above = -1;
    for (QWidget *stop : std::as_const(stops)) {
        // The stops have different parents, so their positions are compared in the sheet's
        // coordinates. Equal heights pass, as for buttons side by side.
        const int y = stop->mapTo(m_sheet.get(), QPoint(0, 0)).y();
        QVERIFY2(y >= above, qPrintable(stop->objectName()));
        above = y;
    }
}

// The arrows walk the rows and a row's buttons; Tab then leaves from, and
// comes back to, where they stopped.
void tst_TaskListManagerSheet::arrowsWalkTheRowsAndTheirButtons()
{
    openWithThreeLists();
    QToolButton *first = button(u"マイタスク"_s, u"cleanupListButton"_s);
    // Twenty presses are the limit, so a button that Tab never reaches fails the comparison below
    // and does not hang the test. With no focus yet, the key goes to the sheet itself.
    for (int tab = 0; tab < 20 && QApplication::focusWidget() != first; ++tab)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(m_sheet.get()),
                        Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), first);
    // Each entry is a key and the button that must have the focus after it. At an edge the focus
    // stays where it is, as with Up and Left on the first button. Down, Home and End land on the
    // clean-up button of the new row, not in the same column: End from 仕事's rename goes to 個人's
    // clean-up. The walk ends on a button other than the first, so the return by Backtab below
    // proves that the place is remembered.
    const QList<std::pair<Qt::Key, QToolButton *>> walk = {
        {Qt::Key_Up, first},
        {Qt::Key_Left, first},
        {Qt::Key_Right, button(u"マイタスク"_s, u"renameListButton"_s)},
        {Qt::Key_Right, button(u"マイタスク"_s, u"deleteListButton"_s)},
        {Qt::Key_Right, button(u"マイタスク"_s, u"deleteListButton"_s)},
        {Qt::Key_Down, button(u"仕事"_s, u"cleanupListButton"_s)},
        {Qt::Key_Right, button(u"仕事"_s, u"renameListButton"_s)},
        {Qt::Key_End, button(u"個人"_s, u"cleanupListButton"_s)},
        {Qt::Key_Down, button(u"個人"_s, u"cleanupListButton"_s)},
        {Qt::Key_Home, first},
        {Qt::Key_Down, button(u"仕事"_s, u"cleanupListButton"_s)},
        {Qt::Key_Right, button(u"仕事"_s, u"renameListButton"_s)},
    };
    for (const auto &[key, expected] : walk) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One Tab is enough to get out of the rows, whichever button has the keys.
    QVERIFY(!find<QWidget>(u"taskListRows"_s)->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), button(u"仕事"_s, u"renameListButton"_s));
}

void tst_TaskListManagerSheet::keysActOnTheRowTheyAreOn_data()
{
    QTest::addColumn<QString>("button");
    // A negative number stands for the key with Shift held: -Qt::Key_F10 is sent as Shift+F10.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("menuEntry");
    QTest::addColumn<QString>("outcome");
    const QList<int> space{Qt::Key_Space};
    QTest::newRow("Space on clean-up")
        << u"cleanupListButton"_s << space << QString() << u"cleanup"_s;
    QTest::newRow("Space on rename") << u"renameListButton"_s << space << QString() << u"rename"_s;
    QTest::newRow("Space on delete") << u"deleteListButton"_s << space << QString() << u"delete"_s;
    // Return and Enter start a rename from whichever button has the keys and do not click it. So
    // Enter on the delete button must not open the deletion.
    QTest::newRow("Return on clean-up")
        << u"cleanupListButton"_s << QList<int>{Qt::Key_Return} << QString() << u"rename"_s;
    QTest::newRow("Enter on delete")
        << u"deleteListButton"_s << QList<int>{Qt::Key_Enter} << QString() << u"rename"_s;
    QTest::newRow("menu: clean-up") << u"cleanupListButton"_s << QList<int>{Qt::Key_Menu}
                                    << TaskListManagerRow::cleanupText << u"cleanup"_s;
    QTest::newRow("menu: rename") << u"deleteListButton"_s << QList<int>{Qt::Key_Menu}
                                  << TaskListManagerRow::renameText << u"rename"_s;
    QTest::newRow("Shift+F10: delete") << u"renameListButton"_s << QList<int>{-Qt::Key_F10}
                                       << TaskListManagerRow::deleteText << u"delete"_s;
}

// Space clicks the button with the keys, Return renames the row's list and
// the menu key offers what the row's buttons do: each acts on that row.
void tst_TaskListManagerSheet::keysActOnTheRowTheyAreOn()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, keys);
    QFETCH(QString, menuEntry);
    QFETCH(QString, outcome);
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"議事録"_s, {TaskListsFakeGoogle::completed});
    open();
    m_sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    // focusButton takes a position, so the button is first found in the row's own list. The
    // fetched string named button hides the method of that name, hence this->button.
    rowTitled(u"仕事"_s)->focusButton(
        int(rowTitled(u"仕事"_s)->buttons().indexOf(this->button(u"仕事"_s, button))));
    QCOMPARE(QApplication::focusWidget(), this->button(u"仕事"_s, button));
    for (const int key : keys) {
        if (key < 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(-key), Qt::ShiftModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    }
    if (!menuEntry.isEmpty()) {
        QMenu *menu = nullptr;
        // Reached only if the menu opens without blocking the key press that asked for it. The
        // pointer is assigned anew on each try until a popup is there.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList entries;
        for (QAction *action : menu->actions())
            entries.append(action->text());
        QCOMPARE(entries,
                 (QStringList{TaskListManagerRow::cleanupText, TaskListManagerRow::renameText,
                              TaskListManagerRow::deleteText}));
        // Steps down until the wanted entry is active. The comparison above has already shown that
        // the entry is in the menu; without that, a missing one would keep this loop going for
        // ever.
        while (!menu->activeAction() || menu->activeAction()->text() != menuEntry)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    if (outcome == u"cleanup") {
        QTRY_VERIFY(m_sheet->cleanupSheet());
        const QList<QLabel *> labels = m_sheet->cleanupSheet()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [](const QLabel *label) { return label->text().contains(u"仕事"_s); }));
        // Closes the inner sheet again, so it is not left open over the manager when the test
        // ends.
        m_sheet->cleanupSheet()->reject();
    } else if (outcome == u"rename") {
        QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), u"リスト名を変更"_s);
        QCOMPARE(find<QLineEdit>(u"listNameField"_s)->text(), u"仕事"_s);
        // Waited for, because in the menu rows a popup has only just closed and the focus may take
        // a turn of the event loop to arrive.
        QTRY_COMPARE(QApplication::focusWidget(), find<QLineEdit>(u"listNameField"_s));
    } else {
        // The confirmation needs the preview from the server, so the title can be read only once
        // the controller is idle.
        waitUntilIdle();
        QVERIFY(confirmationShows());
        QCOMPARE(find<QLabel>(u"deletionTitle"_s)->text(), u"「仕事」を削除しますか？"_s);
    }
}

// A change of the cache rebuilds the rows; the keys stay on their list's
// button, and Tab still stops there.
void tst_TaskListManagerSheet::keysStayOnTheirListWhenTheRowsReload()
{
    openWithThreeLists();
    rowTitled(u"仕事"_s)->focusButton(1);
    QCOMPARE(QApplication::focusWidget(), button(u"仕事"_s, u"renameListButton"_s));
    f->addList(u"あとで"_s);
    QTRY_VERIFY(rowTitled(u"あとで"_s));
    // Found again by title after the reload and not compared with an earlier pointer, since the
    // button may be a new widget.
    QCOMPARE(QApplication::focusWidget(), button(u"仕事"_s, u"renameListButton"_s));
    // The focus alone is not enough: the arrows must also work on from this row among the rebuilt
    // ones, and 個人 still comes next after 仕事.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), button(u"個人"_s, u"cleanupListButton"_s));
}

void tst_TaskListManagerSheet::rowKeysReadTheirModifiers_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Where the plain key takes the keys from 仕事's rename: "personal" to
    // 個人's clean-up, "delete" to 仕事's delete, "name" into the name field.
    QTest::addColumn<QString>("plainGoes");
    QTest::addColumn<bool>("actsAsPlain");
    // Qt sets this modifier on keys from the number pad, so a test for no modifiers at all would
    // turn those keys away.
    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    QTest::newRow("keypad Down") << Qt::Key_Down << keypad << u"personal"_s << true;
    QTest::newRow("keypad Right") << Qt::Key_Right << keypad << u"delete"_s << true;
    QTest::newRow("keypad End") << Qt::Key_End << keypad << u"personal"_s << true;
    QTest::newRow("keypad Enter") << Qt::Key_Enter << keypad << u"name"_s << true;
    QTest::newRow("Ctrl+Down") << Qt::Key_Down << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << u"personal"_s << false;
    QTest::newRow("Alt+Right") << Qt::Key_Right << Qt::KeyboardModifiers(Qt::AltModifier)
                               << u"delete"_s << false;
    QTest::newRow("Ctrl+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier)
                                 << u"name"_s << false;
    QTest::newRow("Alt+End") << Qt::Key_End << Qt::KeyboardModifiers(Qt::AltModifier)
                             << u"personal"_s << false;
}

// The keypad's keys are the keys; with Ctrl or Alt a key is another
// command, which the row leaves to the window.
void tst_TaskListManagerSheet::rowKeysReadTheirModifiers()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, plainGoes);
    QFETCH(bool, actsAsPlain);
    openWithThreeLists();
    QToolButton *from = button(u"仕事"_s, u"renameListButton"_s);
    rowTitled(u"仕事"_s)->focusButton(TaskListManagerRow::renameButton);
    QCOMPARE(QApplication::focusWidget(), from);
    QTest::keyClick(from, key, modifiers);
    // The name field is the target unless the row of data says otherwise. For a key with Ctrl or
    // Alt the test asks only that the focus is not at the plain key's target.
    QWidget *plainTarget = find<QLineEdit>(u"listNameField"_s);
    if (plainGoes == u"personal")
        plainTarget = button(u"個人"_s, u"cleanupListButton"_s);
    else if (plainGoes == u"delete")
        plainTarget = button(u"仕事"_s, u"deleteListButton"_s);
    QCOMPARE(QApplication::focusWidget() == plainTarget, actsAsPlain);
    // The heading is checked as well, because Ctrl+Return must leave the form on a new list and
    // not just leave the focus alone.
    const bool renames = actsAsPlain && plainGoes == u"name";
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(),
             renames ? u"リスト名を変更"_s : u"新しいリスト"_s);
}

void tst_TaskListManagerSheet::returnInTheNameFieldSaves_data()
{
    QTest::addColumn<bool>("renames");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("new list, Return") << false << Qt::Key_Return;
    QTest::newRow("rename, keypad Enter") << true << Qt::Key_Enter;
}

// Return in the field does what the button does. The keys then stay in the
// sheet: on the renamed list's row, or in the field for the next list.
void tst_TaskListManagerSheet::returnInTheNameFieldSaves()
{
    QFETCH(bool, renames);
    QFETCH(Qt::Key, key);
    openWithThreeLists();
    auto *name = find<QLineEdit>(u"listNameField"_s);
    if (renames) {
        rowTitled(u"仕事"_s)->focusButton(TaskListManagerRow::renameButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else {
        name->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(QApplication::focusWidget(), name);
    // Japanese comes through the input method, not as single key presses.
    name->insert(u"あとで"_s);
    // The insert above replaces the selected old name in a rename. If it were only added, the list
    // would be called 仕事あとで and the row awaited below would never come. Enter is sent with the
    // keypad modifier, as the number pad sends it.
    QTest::keyClick(name, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_VERIFY(rowTitled(u"あとで"_s));
    waitUntilIdle();
    // After a rename the old title is gone; after a new list 仕事 must still be there.
    QCOMPARE(bool(rowTitled(u"仕事"_s)), !renames);
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), u"新しいリスト"_s);
    QCOMPARE(name->text(), QString());
    // The field is disabled while the sheet is busy, and a disabled widget loses the focus. The
    // sheet therefore has to hand the keys back once the save is done, which may take a moment.
    QTRY_VERIFY(QApplication::focusWidget());
    if (renames)
        QCOMPARE(QApplication::focusWidget(), button(u"あとで"_s, u"renameListButton"_s));
    else
        QCOMPARE(QApplication::focusWidget(), name);
}

void tst_TaskListManagerSheet::everyStopIsRinged_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
    QTest::newRow("light") << DorvikTheme::ColorScheme::light;
    QTest::newRow("dark") << DorvikTheme::ColorScheme::dark;
}

// Wherever the keys stop, rows' buttons included, a ring shows it.
void tst_TaskListManagerSheet::everyStopIsRinged()
{
    QFETCH(DorvikTheme::ColorScheme, scheme);
    DorvikTheme::applyColorScheme(scheme);
    openWithThreeLists();
    const TabStopRings rings(*m_sheet);
    // The measuring is finished when the constructor returns. The scheme is put back before the
    // checks, since a failed one leaves the test at once and would pass the scheme on to the tests
    // after it.
    DorvikTheme::applyColorScheme(std::nullopt);
    // Guards the next check, which would also pass if no stops had been found at all.
    QVERIFY(rings.stops >= 4);
    QVERIFY2(rings.unringed.isEmpty(), qPrintable(rings.unringed.join(u", "_s)));
    // The arrows' stops too.
    DorvikTheme::applyColorScheme(scheme);
    // Position 2 is the delete button. Tab does not stop there until the arrows have been on it,
    // so the scan above has not measured it.
    rowTitled(u"仕事"_s)->focusButton(2);
    QPointer<QWidget> stop = QApplication::focusWidget();
    const int ring = TabStopRings::ringPixelsOf(stop);
    DorvikTheme::applyColorScheme(std::nullopt);
    // The least size depends on the widget, so the limit is asked for this same button.
    QVERIFY(ring >= TabStopRings::leastRingPixels(*button(u"仕事"_s, u"deleteListButton"_s)));
}

// Pictures for a person to look at, under the test's build folder.
void tst_TaskListManagerSheet::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"報告書"_s);
    f->addTask(work, u"議事録"_s, {TaskListsFakeGoogle::completed});
    f->addList(u"買い物リスト"_s);
    // A title of 200 characters is far too wide for a row, so the pictures show what becomes of
    // the text, the badge and the buttons when space runs out.
    const QString hidden = f->addList(QString(200, u'長'));
    f->context->fetchByKey<TaskListRecord>(hidden)->setVisible(false);
    f->context->save();
    for (const auto scheme : {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
        DorvikTheme::applyColorScheme(scheme);
        const QString suffix = scheme == DorvikTheme::ColorScheme::light ? u"light"_s : u"dark"_s;
        // The second round replaces the sheet of the first, so the dark pictures start from a
        // sheet made under the dark scheme.
        open();
        QVERIFY(m_sheet->grab().save(folder + u"/manager-"_s + suffix + u".png"_s));
        press(rowTitled(u"仕事"_s), u"renameListButton"_s);
        QVERIFY(m_sheet->grab().save(folder + u"/manager-rename-"_s + suffix + u".png"_s));
        // Pressed while the rename form is still open, so the confirmation takes its place without
        // a cancel in between.
        press(rowTitled(u"仕事"_s), u"deleteListButton"_s);
        waitUntilIdle();
        QVERIFY(confirmationShows());
        find<QLineEdit>(u"confirmNameField"_s)->insert(u"仕事"_s);
        // Lets pending layout and paint events run, so the picture shows the sheet with the typed
        // name settled in.
        QCoreApplication::processEvents();
        QVERIFY(m_sheet->grab().save(folder + u"/manager-delete-"_s + suffix + u".png"_s));
        click(u"cancelDeletionButton"_s);
        // The default list is always refused here, because others exist beside it, which gives the
        // picture its error line.
        press(rowTitled(u"マイタスク"_s), u"deleteListButton"_s);
        waitUntilIdle();
        QVERIFY(!errorLine().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(m_sheet->grab().save(folder + u"/manager-error-"_s + suffix + u".png"_s));
    }
    // Hands the choice of scheme back, so neither of the two forced here outlasts the test.
    DorvikTheme::applyColorScheme(std::nullopt);
}

// Runs the private slots in the order they are declared, with init and cleanup around each test
// and around each of its data rows. The class is declared in a source file, so its moc output has
// to be included after it.
QTEST_MAIN(tst_TaskListManagerSheet)
#include "tst_TaskListManagerSheet.moc"
