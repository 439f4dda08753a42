// A task create that Google refuses for good, against FakeGoogle on loopback
// with another device changing Google meanwhile: the Tasks side goes on
// syncing, the refusal is named, and a list deleted on Google leaves the
// typed task to the user's choice.

#include "HeardEvents.h"
#include "SignedInWindowFixture.h"

#include "platform/SettingsKeys.h"
#include "sync/taskqueue/TaskQueueFailureRules.h"
#include "ui/base/ItemFocusEvents.h"
#include "ui/base/PaintedItemList.h"
#include "ui/calendar/CalendarMessageBanner.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/tasks/DeletedListTaskDialog.h"
#include "ui/tasks/TaskBoardSettings.h"
#include "ui/tasks/TaskBoardView.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/tasks/TaskRowKey.h"
#include "ui/window/DeletedListChoicePresenter.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString &listID = SignedInWindowFixture::listID;
const QString shoppingListID = u"list-shopping"_s;

} // namespace

class tst_RefusedTaskCreates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }

    void refusedCreateHoldsNothingBack_data();
    void refusedCreateHoldsNothingBack();
    void deletedListChoiceKeepsOrDiscards_data();
    void deletedListChoiceKeepsOrDiscards();
    void keysGoBackToTheCalendarOnceTheBannerGoes();
    void keysLandOnTheKeptTaskOnTheTaskScreen_data();
    void keysLandOnTheKeptTaskOnTheTaskScreen();
    void stoppedTaskOpensFromItsMessageWhereverItIs_data();
    void stoppedTaskOpensFromItsMessageWhereverItIs();

private:
    // Typed into 買い物リスト, then sent; `refusal` "404" deletes the list on
    // Google first, "400" has Google refuse the body.
    std::shared_ptr<TaskRecord> createRefused(const QString &refusal);
    QPushButton *bannerButton() const;
    // What a reader heard take the keys in the window, in turn: each focus
    // event's widget and name.
    QStringList focusHeard() const;

    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_RefusedTaskCreates::init()
{
    m_f = SignedInWindowFixture::start();
    m_f->tasksOnGoogle().insertList(u"買い物リスト"_s, shoppingListID);
    m_f->tasksOnGoogle().seedTask(listID, {{u"id"_s, u"milk"_s}, {u"title"_s, u"牛乳を買う"_s}});
    m_f->syncNow();
    QVERIFY(m_f->context->fetchByKey<TaskRecord>(u"milk"_s));
}

std::shared_ptr<TaskRecord> tst_RefusedTaskCreates::createRefused(const QString &refusal)
{
    if (refusal == u"404")
        m_f->tasksOnGoogle().deleteList(shoppingListID);
    else
        m_f->fake->injectFault(u"tasks.tasks.insert"_s, FakeFault::googleError(400, u"invalid"_s));
    const auto task = m_f->taskMutations->createTask(u"パン"_s, shoppingListID, std::nullopt,
                                                     std::nullopt, *m_f->signIn, *m_f->context);
    [&] { QTRY_VERIFY(!m_f->taskMutations->isProcessing() && m_f->taskRowCount() == 1); }();
    return task;
}

QPushButton *tst_RefusedTaskCreates::bannerButton() const
{
    return m_f->find<QPushButton>(u"taskMutationBannerRetry"_s);
}

QStringList tst_RefusedTaskCreates::focusHeard() const
{
    QStringList heard;
    // Compared, never read: an event's object may be gone, such as a closed
    // dialog's control.
    const QList<QObject *> inside = m_f->view->findChildren<QObject *>();
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type != QAccessible::Focus || !event.owner)
            continue;
        if (event.owner != m_f->view.get() && !inside.contains(event.owner))
            continue;
        heard.append(event.owner->objectName() + u": "_s + event.name);
    }
    return heard;
}

void tst_RefusedTaskCreates::refusedCreateHoldsNothingBack_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offersChoice");
    QTest::newRow("list deleted on Google (404)")
        << u"404"_s << TaskQueueFailureRules::createListDeleted.arg(u"買い物リスト"_s, u"パン"_s)
        << true;
    QTest::newRow("body refused (400)")
        << u"400"_s << TaskQueueFailureRules::writeRefusedForGood.arg(u"パン"_s) << false;
}

// Another device's rename arrives with the next pass, and the sync time
// says so; the refused create stays, named, with no retry that would only
// send it again.
void tst_RefusedTaskCreates::refusedCreateHoldsNothingBack()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    QFETCH(bool, offersChoice);
    const auto task = createRefused(refusal);

    m_f->tasksOnGoogle().patchTask(listID, u"milk"_s, {{u"title"_s, u"牛乳L1"_s}});
    m_f->syncNow();
    QCOMPARE(m_f->context->fetchByKey<TaskRecord>(u"milk"_s)->title(), u"牛乳L1"_s);
    QCOMPARE(m_f->view->syncScheduler().taskSync().lastSyncedAt(),
             std::optional(m_f->clock->now()));

    QVERIFY(task->isInContext());
    QVERIFY(task->pendingError());
    QVERIFY(task->pendingError()->startsWith(message));
    QVERIFY(m_f->taskMutations->errorMessage()->startsWith(message));
    auto *button = bannerButton();
    QVERIFY(button);
    QCOMPARE(button->isVisibleTo(m_f->view.get()), offersChoice);
    if (offersChoice)
        QCOMPARE(button->text(), u"リストを選ぶ…"_s);
}

void tst_RefusedTaskCreates::deletedListChoiceKeepsOrDiscards_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept in another list") << true;
    QTest::newRow("discarded") << false;
}

void tst_RefusedTaskCreates::deletedListChoiceKeepsOrDiscards()
{
    QFETCH(bool, keep);
    const auto task = createRefused(u"404"_s);
    // The pull hides the list Google no longer has; its task waits anyway.
    m_f->syncNow();
    QVERIFY(task->isInContext());

    QTest::mouseClick(bannerButton(), Qt::LeftButton);
    QPointer<DeletedListTaskDialog> dialog = m_f->view->deletedListChoice().dialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *lists = dialog->findChild<QComboBox *>(u"deletedListTaskTarget"_s);
    // Every list Google still has is offered (Google's default list as
    // well), never the deleted one.
    QStringList offered;
    for (int i = 0; i < lists->count(); ++i)
        offered.append(lists->itemData(i).toString());
    QCOMPARE(offered.size(), m_f->tasksOnGoogle().taskLists().size());
    QVERIFY(offered.contains(listID));
    QVERIFY(!offered.contains(shoppingListID));
    lists->setCurrentIndex(lists->findData(listID));
    QCOMPARE(lists->currentText(), u"個人"_s);
    const QString button = keep ? u"deletedListTaskKeep"_s : u"deletedListTaskDiscard"_s;
    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    QTRY_VERIFY(!dialog || !dialog->isVisible());

    QTRY_COMPARE(m_f->taskRowCount(), 0);
    QStringList titles;
    for (const FakeTask &onGoogle : m_f->tasksOnGoogle().tasks(listID))
        titles.append(onGoogle.title.value_or(QString()));
    QCOMPARE(titles.contains(u"パン"_s), keep);
    QCOMPARE(titles.count(u"パン"_s), keep ? 1 : 0);
    QCOMPARE(task->isInContext(), keep);
    QVERIFY(!m_f->taskMutations->errorMessage());
    QVERIFY(!bannerButton()->isVisibleTo(m_f->view.get()));
}

// Chosen by keys from the banner, the choice ends the banner's cause and the
// banner goes; the keys go back to the calendar, not to the window's first
// button, and a reader hears them arrive there alone, not pass through the
// banner's 詳細 on the way.
void tst_RefusedTaskCreates::keysGoBackToTheCalendarOnceTheBannerGoes()
{
    createRefused(u"404"_s);
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    QPushButton *opener = bannerButton();
    QTRY_VERIFY(opener->isVisible());
    opener->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), opener);
    QTest::keyClick(opener, Qt::Key_Space);
    QPointer<DeletedListTaskDialog> dialog = m_f->view->deletedListChoice().dialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // What goes out to a reader on the bus, as the application sends it.
    ItemFocusEvents::install();
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"deletedListTaskDiscard"_s),
                      Qt::LeftButton);
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QTRY_VERIFY(!opener->isVisible());

    QWidget *grid = m_f->view->weekCalendarView()->monthGrid();
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    // An empty grid is told as itself once it is still empty a moment later.
    QTRY_VERIFY(!focusHeard().isEmpty());
    QTest::qWait(int(ItemFocusEvents::itemsAwaited.count()));
    // Heard arrive there alone, not pass through another widget first.
    const QStringList heard = focusHeard();
    QVERIFY2(heard.size() == 1, qPrintable(heard.join(u" | "_s)));
    QVERIFY2(heard.constFirst().startsWith(grid->objectName() + u": "_s),
             qPrintable(heard.join(u" | "_s)));
}

void tst_RefusedTaskCreates::keysLandOnTheKeptTaskOnTheTaskScreen_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("keep");
    for (const QString &mode : {TaskBoardSettings::listMode, TaskBoardSettings::matrixMode}) {
        QTest::addRow("%s, kept in another list: on the kept task", qPrintable(mode))
            << mode << true;
        QTest::addRow("%s, discarded: back on the task they left", qPrintable(mode))
            << mode << false;
    }
}

// Chosen by keys on the タスク screen, the choice ends the banner with the
// keys on it: they land on the task just kept, or, after 破棄, on the task
// they left for the banner, never on the window's first button; a reader
// hears no stop twice in a row, and never the banner's button, however soon
// the window is active again.
void tst_RefusedTaskCreates::keysLandOnTheKeptTaskOnTheTaskScreen()
{
    QFETCH(QString, mode);
    QFETCH(bool, keep);
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, mode);
    const auto task = createRefused(u"404"_s);
    m_f->syncNow();
    m_f->view->setSelectedSection(AppSection::tasks);
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    TaskBoardView *board = m_f->view->taskBoard();
    QVERIFY(board);
    // The keys stand on 牛乳を買う, as the user left them.
    const auto keysOn = [&](const TaskRecord &task) {
        auto *list = qobject_cast<PaintedItemList *>(QApplication::focusWidget());
        return list && board->isAncestorOf(list) && list->currentIndex().isValid() &&
               list->describeRow(list->currentIndex().row()).key == TaskRowKey::of(task);
    };
    const auto milk = m_f->context->fetchByKey<TaskRecord>(u"milk"_s);
    const auto putKeysOnMilk = [&] {
        const auto lists = board->findChildren<PaintedItemList *>();
        return std::any_of(lists.cbegin(), lists.cend(), [&](PaintedItemList *list) {
            return list->isVisible() && list->takeKeysAt(TaskRowKey::of(*milk));
        });
    };
    QTRY_VERIFY(putKeysOnMilk());
    QTRY_VERIFY(keysOn(*milk));
    auto *opener = board->findChild<QPushButton *>(u"taskBoardChooseList"_s);
    QTRY_VERIFY(opener->isVisible());
    opener->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), opener);

    QTest::keyClick(opener, Qt::Key_Space);
    QPointer<DeletedListTaskDialog> dialog = m_f->view->deletedListChoice().dialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The dialog is the active window meanwhile, as a window manager makes it.
    QApplication::setActiveWindow(dialog);
    auto *lists = dialog->findChild<QComboBox *>(u"deletedListTaskTarget"_s);
    lists->setCurrentIndex(lists->findData(listID));
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // What goes out to a reader on the bus, as the application sends it.
    ItemFocusEvents::install();
    const QString button = keep ? u"deletedListTaskKeep"_s : u"deletedListTaskDiscard"_s;
    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!dialog || !dialog->isVisible());
    // The window manager may give the window back its activation before the
    // board's next turn: the focus event Qt sends then names whatever the
    // window's keys are on at that moment.
    QApplication::setActiveWindow(m_f->view.get());
    QTRY_VERIFY(!opener->isVisible());

    const std::shared_ptr<TaskRecord> expected = keep ? task : milk;
    // The window takes the keys back where it left them when it is active
    // again, as the window manager makes it once the dialog has gone.
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
    QTRY_VERIFY(keysOn(*expected));
    // Google confirms the kept task meanwhile, under an ID of its own: the
    // keys stay with it.
    m_f->drainTaskQueue();
    QTRY_VERIFY(keysOn(*expected));
    QCoreApplication::processEvents();
    // Each stop the keys reach is heard once: the row that keeps them while
    // Google's ID replaces the task's own is not said again.
    const QStringList heard = focusHeard();
    for (qsizetype at = 1; at < heard.size(); ++at)
        QVERIFY2(heard.at(at) != heard.at(at - 1), qPrintable(heard.join(u" | "_s)));
    // And the last stop heard is the task the keys are on.
    QVERIFY2(!heard.isEmpty() && heard.last().contains(expected->title()),
             qPrintable(heard.join(u" | "_s)));
    // The banner's button, which the keys left for the dialog, is not heard
    // on the way there.
    for (const QString &stop : heard)
        QVERIFY2(!stop.startsWith(opener->objectName()), qPrintable(heard.join(u" | "_s)));
}

void tst_RefusedTaskCreates::stoppedTaskOpensFromItsMessageWhereverItIs_data()
{
    QTest::addColumn<AppSection>("screen");
    QTest::newRow("calendar") << AppSection::calendar;
    QTest::newRow("タスク screen") << AppSection::tasks;
}

// A refused task in a list the user does not show is on no screen, and
// resending it cannot help: the message opens the task, whose editor takes
// the user's answer. Once answered, the message and its button go.
void tst_RefusedTaskCreates::stoppedTaskOpensFromItsMessageWhereverItIs()
{
    QFETCH(AppSection, screen);
    const auto task = createRefused(u"400"_s);
    const auto shopping = m_f->context->fetchByKey<TaskListRecord>(shoppingListID);
    shopping->setVisible(false);
    m_f->context->save();
    m_f->view->setSelectedSection(screen);
    const QString buttonName =
        screen == AppSection::calendar ? u"taskMutationBannerOpen"_s : u"taskBoardOpenStopped"_s;
    QPointer<QPushButton> opener;
    QTRY_VERIFY((opener = m_f->find<QPushButton>(buttonName)) && opener->isVisible());
    QCOMPARE(opener->text(), u"タスクを開く…"_s);

    QTest::mouseClick(opener, Qt::LeftButton);
    QPointer<TaskEditorSheet> sheet = m_f->view->taskEditor().sheet();
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->text(), u"パン"_s);
    auto *discard = sheet->findChild<QPushButton *>(u"taskEditorDiscardStopped"_s);
    QVERIFY(discard && discard->isVisible());
    QTest::mouseClick(discard, Qt::LeftButton);
    QMessageBox *question = sheet->discardQuestion();
    QVERIFY(question);
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == u"未送信の変更を破棄")
            confirm = button;
    }
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);

    QTRY_VERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!task->isInContext());
    QVERIFY(!m_f->taskMutations->errorMessage());
    QTRY_VERIFY(!opener->isVisible());
    QVERIFY(m_f->tasksOnGoogle().tasks(shoppingListID).isEmpty());
}

QTEST_MAIN(tst_RefusedTaskCreates)
#include "tst_RefusedTaskCreates.moc"
