/*
 * Drives a real TaskBoardMatrix widget with synthetic drops, menu actions and mouse events, then
 * reads the outcome from its list views, from the settings and from the callbacks in its inputs. A
 * test usually seeds tasks, may write a JSON map of task keys to categories into the settings, and
 * only then builds the widget with showMatrix(). Places on the board are plain integers: -1 is the
 * tray of unassigned cards and 0 to 3 are the category columns. The same task key serves as JSON
 * key and as the text a drag carries. A restart is played by destroying the matrix, syncing the
 * settings and opening a second Settings on the same file.
 */
#include "PixelInk.h"
#include "SignedInFakeGoogle.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/MatrixCategoryColumn.h"
#include "ui/tasks/TaskBoardMatrix.h"
#include "ui/tasks/TaskCardDelegate.h"
#include "ui/tasks/TaskCardList.h"
#include "ui/tasks/TaskCardModel.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

using TaskPointer = TaskBoardMatrixInputs::TaskPointer;

// The pointer moving over `widget` with no button down, as hovering does.
void hover(QWidget *widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent() delivers at once and past the window system, so a caller can read the widget's
    // cursor as soon as this returns.
    QApplication::sendEvent(widget, &move);
}

// Adds a mutation queue and task helpers to the signed-in fake account. A seeded task exists
// twice, in the fake's store and in the local context, and both copies share the remote ID.
struct MatrixFixture : SignedInFakeGoogle
{
    // A member of the derived struct, so it is destroyed before the base whose settings and clock
    // it was built with.
    std::unique_ptr<TaskMutationController> queue;

    MatrixFixture()
    {
        queue = std::make_unique<TaskMutationController>(*settings, *clock, root());
        // The same address that key() puts first and inputsFor() passes as the account, so the
        // seeded tasks and the matrix agree on whose they are.
        settings->setValue(SettingsKeys::cachedGoogleAccountEmail, account);
    }
    // This is the controller's own reset(), not the one of unique_ptr. It runs while the
    // controller and everything in the base are still alive.
    ~MatrixFixture() { queue->reset(); }

    FakeTaskStore &store() { return fake->tasks(account); }
    // Turns the alias into the list's real ID, because task records and keys hold that ID.
    QString defaultList() { return store().taskList(FakeTaskStore::defaultListAlias).id; }

    // A Google task as a pull would have left it in the cache.
    TaskPointer seed(const QString &listID, const QString &title,
                     std::optional<QString> due = std::nullopt)
    {
        // The remote task comes first because the store hands out the ID that the local record has
        // to repeat.
        const FakeTask remote = store().seedTask(listID, {{u"title"_s, title}});
        auto task = std::make_shared<TaskRecord>(remote.id, listID, title, std::nullopt,
                                                 TaskRecord::statusNeedsAction, due, std::nullopt,
                                                 false, std::nullopt, std::nullopt);
        task->setRemotePosition(FakeTask::positionText(remote.position));
        // Marks the order as synced. Without this the card menu offers no subtask, as the "order
        // not synced" row of the card menu test shows.
        task->setOrganizationMetadataSynced(true);
        context->insert(task);
        context->save();
        return task;
    }

    QString key(const TaskRecord &task) const
    {
        return account + u'|' + task.taskListID() + u'|' + task.remoteID();
    }

    QString storedAssignments() const
    {
        // A setting that was never written reads as an empty string, so a comparison with expected
        // JSON fails cleanly instead of reading an empty optional.
        return settings->string(SettingsKeys::taskBoardAssignments).value_or(QString());
    }
};

// Fills in just the account and the tasks. A test that needs a selected list or a callback sets it
// on the result before passing it to showMatrix().
TaskBoardMatrixInputs inputsFor(const QList<TaskPointer> &tasks)
{
    TaskBoardMatrixInputs inputs;
    inputs.accountID = SignedInFakeGoogle::account;
    inputs.tasks = tasks;
    return inputs;
}

// A window's matrix as the board would show it; refreshed before it is returned.
std::unique_ptr<TaskBoardMatrix> showMatrix(Settings &settings, Clock &clock,
                                            const TaskBoardMatrixInputs &inputs)
{
    auto matrix = std::make_unique<TaskBoardMatrix>(settings, clock);
    // A fixed size, set before showing, gives the cards the same room in each test.
    matrix->resize(1100, 700);
    matrix->setInputs(inputs);
    matrix->show();
    // Runs events posted by setInputs() and show(), so that callers can read the lists straight
    // away.
    QCoreApplication::processEvents();
    return matrix;
}

// Object name of the list view that holds a destination's cards: -1 gives "unassignedCards" and 2
// gives "categoryCards2". Compare destinationName(), which names the surrounding widget.
QString listOf(int destination)
{
    return destination < 0 ? u"unassignedCards"_s : u"categoryCards%1"_s.arg(destination);
}

// Object name of the widget that receives drops for a destination, the whole tray or column and
// not the list inside it. 2 gives "categoryColumn2".
QString destinationName(int destination)
{
    return destination < 0 ? u"unassignedTray"_s : u"categoryColumn%1"_s.arg(destination);
}

// Titles from the list's model, top row first, so comparing the result checks the order as well as
// the contents. They come from the display text, not from what the delegate paints, so an elided
// title is returned whole.
QStringList cardTitles(const TaskBoardMatrix &matrix, int destination)
{
    const auto *list = matrix.findChild<QListView *>(listOf(destination));
    QStringList titles;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        titles.append(list->model()->index(row, 0).data().toString());
    return titles;
}

// Drops `data` on a destination as a drag ends there, entering it first;
// whether the drop was taken.
bool dropOn(TaskBoardMatrix &matrix, int destination, const QMimeData &data)
{
    auto *target = matrix.findChild<QWidget *>(destinationName(destination));
    const QPoint center = target->rect().center();
    QDragEnterEvent enter(center, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(center), Qt::CopyAction, &data, Qt::LeftButton, {});
    // Starts the event as refused, so the value returned below is true only if the handling of the
    // drop accepted it.
    drop.ignore();
    QApplication::sendEvent(target, &drop);
    // Lets work that the drop posted run before the caller looks at the lists.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Drops a task key as plain text, the same payload that pressAndMoveLiftsTheCard() finds on a card
// being dragged.
bool dropKey(TaskBoardMatrix &matrix, int destination, const QString &key)
{
    QMimeData data;
    data.setText(key);
    return dropOn(matrix, destination, data);
}

// Contrast ratio of two colours from their relative luminance, in either order. Equal colours give
// 1; white on black gives (1 + 0.05) / (0 + 0.05) = 21, the largest value.
double contrast(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &color) {
        // Undoes the sRGB curve for one channel in the range 0 to 1: a straight line near black, a
        // power above it. The weights below may be applied only to such linear values.
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How many pixels of `image` are `color`, give or take a little antialiasing.
int pixelsOf(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up. A pixel 7 off in each channel sums to 21
            // and counts; 8 off in each makes 24 and does not.
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) <
                24)
                ++count;
        }
    return count;
}

// Finds an item by its exact text, among the menu's own items and not those of its submenus. Null
// means the menu has no such item, which the card menu test uses to tell "not offered" from
// "disabled".
QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The task board's matrix: categories by drag and drop, kept in the settings.
class tst_TaskBoardMatrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dropSurvivesARestart_data();
    void dropSurvivesARestart();
    void emptyDropIsRefused();
    void dropFeedbackLastsItsTimeOnTheClock();
    void emptyingRemovesEntriesOfTasksNotShown();
    void newTaskKeepsItsColumnThroughConfirmationALaterDropAndARestart();
    void categorySortOrdersTheColumn_data();
    void categorySortOrdersTheColumn();
    void cardMenuOffersWhatTheTaskAllows_data();
    void cardMenuOffersWhatTheTaskAllows();
    void menusOpenInsideTheWindow();
    void completionMarkCallsToggle();
    void cardTitleLines_data();
    void cardTitleLines();
    void pressAndMoveLiftsTheCard();
    void screenshots_data();
    void screenshots();
    void followsAppearanceWhileOpen();
    void categoryMenuButtonFollowsAppearance_data();
    void categoryMenuButtonFollowsAppearance();

private:
    // Exists from init() to cleanup(), so each data row works on a fresh fixture with its own
    // settings and tasks.
    std::unique_ptr<MatrixFixture> f;
};

void tst_TaskBoardMatrix::initTestCase()
{
    // Fixes the locale for the whole run, so that whatever formats or sorts by the default locale
    // does not depend on the machine.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Several tests save images here and check that saving worked, which needs the directory.
    // mkpath() also succeeds when it already exists.
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + u"/screenshots"_s));
    DorvikTheme::installApplicationLook();
}

void tst_TaskBoardMatrix::init()
{
    f = std::make_unique<MatrixFixture>();
    // Runs the event loop until sign-in is done. If it times out, init() has failed and QTest
    // skips the test function.
    QTRY_COMPARE(f->signIn->state().kind(), GoogleSignInService::State::Case::signedIn);
}

void tst_TaskBoardMatrix::cleanup()
{
    // QTest calls this even when a check ended the test early, so a failure does not leave its
    // fixture to the next row.
    f.reset();
}

void tst_TaskBoardMatrix::dropSurvivesARestart_data()
{
    QTest::addColumn<int>("destination");

    QTest::newRow("tray") << -1;
    for (int index = 0; index < 4; ++index)
        QTest::addRow("column %d", index) << index;
}

void tst_TaskBoardMatrix::dropSurvivesARestart()
{
    QFETCH(int, destination);
    const QString list = f->defaultList();
    const TaskPointer moved = f->seed(list, u"移すタスク"_s);
    const TaskPointer other = f->seed(list, u"そのまま"_s);
    // Starting in another place makes every row a real move.
    const int start = destination == 2 ? 1 : 2;
    // Stored before the matrix is built, since it is to open with the card already in place. The
    // value is a bare number, so a start in column 2 gives {"account|list|id":2}.
    f->settings->setValue(SettingsKeys::taskBoardAssignments,
                          uR"({"%1":%2})"_s.arg(f->key(*moved)).arg(start));
    const TaskBoardMatrixInputs inputs = inputsFor({moved, other});
    auto matrix = showMatrix(*f->settings, *f->clock, inputs);
    QCOMPARE(cardTitles(*matrix, start), QStringList{u"移すタスク"_s});

    QVERIFY(dropKey(*matrix, destination, f->key(*moved)));
    // Asks for containment, not equality, because in the tray row the other card is there too.
    QCOMPARE(cardTitles(*matrix, destination).contains(u"移すタスク"_s), true);
    QVERIFY(!cardTitles(*matrix, start).contains(u"移すタスク"_s));

    matrix.reset();
    // The change has to reach the file before the second Settings object opens it by name.
    f->settings->sync();
    Settings restarted(f->settings->fileName());
    auto again = showMatrix(restarted, *f->clock, inputs);
    QVERIFY(cardTitles(*again, destination).contains(u"移すタスク"_s));
    // This task never had an entry, and a task without one belongs in the tray, before the move
    // and after it.
    QCOMPARE(cardTitles(*again, -1).contains(u"そのまま"_s), true);
    // The label has to match the cards: 2 in the tray row, where the moved card joins the other
    // one, and 1 in the column rows.
    QCOMPARE(again->findChild<QLabel *>(u"unassignedCount"_s)->text(),
             QString::number(cardTitles(*again, -1).size()));
}

void tst_TaskBoardMatrix::emptyDropIsRefused()
{
    const TaskPointer task = f->seed(f->defaultList(), u"一つ"_s);
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor({task}));
    // Carries bytes of some type but no text, so there is no task key to read from it.
    QMimeData noText;
    noText.setData(u"application/octet-stream"_s, "x");

    QVERIFY(!dropOn(*matrix, 0, noText));
    // The setting must not exist at all; even an empty map written by a refused drop would fail
    // here.
    QVERIFY(!f->settings->contains(SettingsKeys::taskBoardAssignments));
    // No feedback is nullopt, which differs from -1, the value for feedback on the tray.
    QCOMPARE(matrix->dropFeedbackCategory(), std::nullopt);
    QCOMPARE(cardTitles(*matrix, -1), QStringList{u"一つ"_s});
}

// A second change of the same place within the time is ended by the first one's timer.
void tst_TaskBoardMatrix::dropFeedbackLastsItsTimeOnTheClock()
{
    const TaskPointer task = f->seed(f->defaultList(), u"光る"_s);
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor({task}));

    QVERIFY(dropKey(*matrix, 1, f->key(*task)));
    QCOMPARE(matrix->dropFeedbackCategory(), 1);
    f->clock->advance(200ms);
    // The card already lies in this column, yet dropping it there again is accepted.
    QVERIFY(dropKey(*matrix, 1, f->key(*task)));
    // Now 359 ms after the first drop and 159 ms after the second. One more millisecond ends the
    // feedback at 360 ms; counted from the second drop it would have lasted until 560 ms.
    f->clock->advance(159ms);
    QCOMPARE(matrix->dropFeedbackCategory(), 1);
    f->clock->advance(1ms);
    QCOMPARE(matrix->dropFeedbackCategory(), std::nullopt);

    // The tray gives feedback too, reported as -1. No earlier timer is pending by now, so it lasts
    // its full 360 ms.
    QVERIFY(dropKey(*matrix, -1, f->key(*task)));
    QCOMPARE(matrix->dropFeedbackCategory(), -1);
    f->clock->advance(360ms);
    QCOMPARE(matrix->dropFeedbackCategory(), std::nullopt);
}

void tst_TaskBoardMatrix::emptyingRemovesEntriesOfTasksNotShown()
{
    const QString shownList = f->defaultList();
    const QString otherList = f->store().insertList(u"別のリスト"_s).id;
    const TaskPointer shown = f->seed(shownList, u"表示中"_s);
    const TaskPointer elsewhere = f->seed(otherList, u"別リスト"_s);
    const TaskPointer kept = f->seed(shownList, u"残る"_s);
    // Four entries point to column 2: the shown task, one in another list, one of another account
    // and a key that is not even in the usual form. The fifth, in column 1, is the one that has to
    // stay.
    f->settings->setValue(SettingsKeys::taskBoardAssignments,
                          uR"({"%1":2,"%2":2,"bob@example.com|L|t":2,"gone":2,"%3":1})"_s.arg(
                              f->key(*shown), f->key(*elsewhere), f->key(*kept)));
    TaskBoardMatrixInputs inputs = inputsFor({shown, elsewhere, kept});
    // Narrows the board to one list, so column 2 shows one card although two of the given tasks
    // are assigned to it.
    inputs.selectedListID = shownList;
    auto matrix = showMatrix(*f->settings, *f->clock, inputs);
    QCOMPARE(cardTitles(*matrix, 2), QStringList{u"表示中"_s});

    auto *column = matrix->findChild<MatrixCategoryColumn *>(u"categoryColumn2"_s);
    column->menu()->findChild<QAction *>(u"emptyCategory"_s)->trigger();
    QCoreApplication::processEvents();

    // Compares the whole stored text, so a leftover entry of any of the four kinds would show up.
    QCOMPARE(f->storedAssignments(), uR"({"%1":1})"_s.arg(f->key(*kept)));
    QVERIFY(cardTitles(*matrix, 2).isEmpty());
    QCOMPARE(cardTitles(*matrix, 1), QStringList{u"残る"_s});
    // Emptying a column is not a drop and lights nothing up.
    QCOMPARE(matrix->dropFeedbackCategory(), std::nullopt);
}

// Google's answer to a create re-keys the task's category behind the board's
// back; the board must show it there and must not write it away later.
void tst_TaskBoardMatrix::newTaskKeepsItsColumnThroughConfirmationALaterDropAndARestart()
{
    const QString list = f->defaultList();
    const TaskPointer other = f->seed(list, u"既存"_s);
    // Keeps the answer to the create request back, so the task still has its temporary ID when it
    // is dropped on a column.
    f->fake->injectFault(u"tasks.tasks.insert"_s, FakeFault::hold());
    const TaskPointer created = f->queue->createTask(u"新しいタスク"_s, list, std::nullopt,
                                                     std::nullopt, *f->signIn, *f->context);
    // Makes sure the drop below is stored under the temporary key; otherwise the test would not
    // meet the change of key it is about.
    QVERIFY(created->remoteID().startsWith(u"local-"_s));
    const TaskBoardMatrixInputs inputs = inputsFor({created, other});
    auto matrix = showMatrix(*f->settings, *f->clock, inputs);
    QVERIFY(dropKey(*matrix, 3, f->key(*created)));
    QCOMPARE(cardTitles(*matrix, 3), QStringList{u"新しいタスク"_s});

    // The request has to arrive and be held before releaseHeld() has one to let go.
    QTRY_COMPARE(f->fake->heldCount(), 1);
    f->fake->releaseHeld();
    QTRY_VERIFY(!created->remoteID().startsWith(u"local-"_s));
    // A new ID alone is not the end of the work, so this also waits for the queue to become idle
    // before looking at the board.
    QTRY_VERIFY(!f->queue->isProcessing());
    // The inputs hold shared pointers, so the same object now brings the task's confirmed ID, and
    // with it a new key.
    matrix->setInputs(inputs);
    QCoreApplication::processEvents();
    QCOMPARE(cardTitles(*matrix, 3), QStringList{u"新しいタスク"_s});

    // This drop makes the matrix store its assignments again. If it wrote back a map from before
    // the confirmation, the new task's entry would be lost, which the restart below would reveal.
    QVERIFY(dropKey(*matrix, 0, f->key(*other)));
    QCOMPARE(cardTitles(*matrix, 3), QStringList{u"新しいタスク"_s});
    QCOMPARE(cardTitles(*matrix, 0), QStringList{u"既存"_s});

    matrix.reset();
    f->settings->sync();
    Settings restarted(f->settings->fileName());
    auto again = showMatrix(restarted, *f->clock, inputs);
    QCOMPARE(cardTitles(*again, 3), QStringList{u"新しいタスク"_s});
    QCOMPARE(cardTitles(*again, 0), QStringList{u"既存"_s});
    // Both tasks were found under their present keys; one looked up under an outdated key would
    // have landed in the tray.
    QVERIFY(cardTitles(*again, -1).isEmpty());
}

void tst_TaskBoardMatrix::categorySortOrdersTheColumn_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("titles");

    // Numbers in titles compare by value; a task without a day comes last by day.
    QTest::newRow("日付が早い順") << u"日付が早い順"_s
                                  << QStringList{u"b 日付あり"_s, u"a2"_s, u"a10"_s};
    // The exact reverse of the row above, so here the tasks without a day come first, and a10
    // stands before a2.
    QTest::newRow("日付が遅い順") << u"日付が遅い順"_s
                                  << QStringList{u"a10"_s, u"a2"_s, u"b 日付あり"_s};
    QTest::newRow("名前順") << u"名前順"_s << QStringList{u"a2"_s, u"a10"_s, u"b 日付あり"_s};
}

void tst_TaskBoardMatrix::categorySortOrdersTheColumn()
{
    QFETCH(QString, option);
    QFETCH(QStringList, titles);
    const QString list = f->defaultList();
    // Seeded as a10, a2, b, an order that none of the rows expects, so a column left unsorted
    // fails in each of them.
    const QList<TaskPointer> tasks = {f->seed(list, u"a10"_s), f->seed(list, u"a2"_s),
                                      f->seed(list, u"b 日付あり"_s, u"2025-03-04"_s)};
    QStringList entries;
    // Assigns each task to column 1, building the JSON object by hand from one "key":1 entry per
    // task.
    for (const TaskPointer &task : tasks)
        entries.append(uR"("%1":1)"_s.arg(f->key(*task)));
    f->settings->setValue(SettingsKeys::taskBoardAssignments,
                          QString(u'{' + entries.join(u',') + u'}'));
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor(tasks));

    auto *column = matrix->findChild<MatrixCategoryColumn *>(u"categoryColumn1"_s);
    // Its menu button says whose menu it is.
    QCOMPARE(column->findChild<QToolButton *>(u"categoryMenu1"_s)->accessibleName(),
             column->findChild<QLabel *>(u"categoryName1"_s)->text() + u"のメニュー"_s);
    // The sort submenu is taken by position: it has to stay the first item of the column's menu.
    QMenu *sorts = column->menu()->actions().first()->menu();
    actionNamed(*sorts, option)->trigger();
    QCoreApplication::processEvents();

    QCOMPARE(cardTitles(*matrix, 1), titles);
    QVERIFY(actionNamed(*sorts, option)->isChecked());
    const QString stored = f->settings->string(SettingsKeys::taskBoardCategorySorts).value();
    // The setting is a JSON array with one entry per column. Column 0 was not touched and still
    // reads "dueAscending"; the choice made for column 1 has to come after it.
    QVERIFY(stored.startsWith(u"[\"dueAscending\",\""_s));
}

void tst_TaskBoardMatrix::cardTitleLines_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<bool>("elided");
    // Short titles once broke before their last letter: the title box was cut
    // to the rounded-down width of the text.
    for (const QString &title : {u"Milk"_s, u"Wi-Fi"_s, u"牛乳を買う"_s, u"Illinois"_s})
        QTest::newRow(qPrintable(title)) << title << false << 1 << false;
    // 8 characters repeated 25 times make the 200 of the row names.
    const QString longTitle = QString(u"長い題名のタスク"_s).repeated(25);
    QTest::newRow("200 characters") << longTitle << false << 2 << true;
    QTest::newRow("200 characters, compact") << longTitle << true << 1 << true;
    QTest::newRow("untitled") << QString() << false << 1 << false;
}

void tst_TaskBoardMatrix::cardTitleLines()
{
    QFETCH(QString, title);
    QFETCH(bool, compact);
    QFETCH(int, lineCount);
    QFETCH(bool, elided);
    const TaskRecord task(u"t1"_s, u"L1"_s, title, std::nullopt, TaskRecord::statusNeedsAction,
                          std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    TaskCardDelegate delegate;
    delegate.setCompact(compact);
    // Each title has to give the same number of lines at a narrow, a middle and a wide card, so
    // the short ones must fit on one line even at 180 px.
    for (const int width : {180, 260, 420}) {
        const QStringList lines = delegate.titleLines(QRect(0, 0, width, 80), task);
        QCOMPARE(lines.size(), lineCount);
        // last() needs at least one line. The size check above guarantees it, since it leaves the
        // test on a mismatch and each row expects 1 or 2.
        QCOMPARE(lines.last().endsWith(u'…'), elided);
        // Joining the lines has to give back the whole title, so no letter may be lost at a break.
        // An empty title shows a placeholder instead.
        if (!elided)
            QCOMPARE(lines.join(QString()), title.isEmpty() ? u"（無題）"_s : title);
    }
}

void tst_TaskBoardMatrix::cardMenuOffersWhatTheTaskAllows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("offersSubtask");
    QTest::addColumn<bool>("canDelete");

    // The one kind that may get a subtask. The rows below each change one property of it, and only
    // the assigned task loses deletion.
    QTest::newRow("open task") << u"open"_s << true << true;
    QTest::newRow("not confirmed yet") << u"local"_s << false << true;
    QTest::newRow("subtask") << u"subtask"_s << false << true;
    QTest::newRow("assigned") << u"assigned"_s << false << false;
    QTest::newRow("completed") << u"completed"_s << false << true;
    QTest::newRow("order not synced") << u"unsynced"_s << false << true;
}

void tst_TaskBoardMatrix::cardMenuOffersWhatTheTaskAllows()
{
    QFETCH(QString, kind);
    QFETCH(bool, offersSubtask);
    QFETCH(bool, canDelete);
    // Built directly, not seeded, because the temporary ID "local-1" and the other states are set
    // by hand here. The fake's store knows nothing of this task.
    auto task = std::make_shared<TaskRecord>(
        kind == u"local" ? u"local-1"_s : u"t1"_s, u"L1"_s, u"メニュー"_s, std::nullopt,
        kind == u"completed" ? TaskRecord::statusCompleted : TaskRecord::statusNeedsAction,
        std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    task->setOrganizationMetadataSynced(kind != u"unsynced");
    task->setAssigned(kind == u"assigned");
    if (kind == u"subtask")
        task->setParentTaskID(u"p1"_s);
    QList<TaskPointer> edited;
    TaskBoardMatrixInputs inputs = inputsFor({task});
    // Captures the list by reference, so the list is declared before the matrix and outlives it.
    inputs.edit = [&](const TaskPointer &t) { edited.append(t); };
    auto matrix = showMatrix(*f->settings, *f->clock, inputs);

    // Created without a parent, so the test owns the menu. Being declared after the matrix, it is
    // also destroyed before it.
    std::unique_ptr<QMenu> menu(matrix->cardMenu(task, nullptr));
    // The two limits show differently: an impossible subtask is left out of the menu, while a
    // forbidden deletion stays visible but disabled.
    QCOMPARE(actionNamed(*menu, u"サブタスクを追加"_s) != nullptr, offersSubtask);
    QCOMPARE(actionNamed(*menu, u"削除"_s)->isEnabled(), canDelete);
    QMenu *categories = actionNamed(*menu, u"分類を変更"_s)->menu();
    // The four categories and the choice that takes the card back to the tray.
    QCOMPARE(categories->actions().size(), 5);
    actionNamed(*menu, u"編集"_s)->trigger();
    // Compares pointers, so the callback must receive the very record that was passed in, not an
    // equal copy.
    QCOMPARE(edited, QList<TaskPointer>{task});

    actionNamed(*categories, u"依頼中"_s)->trigger();
    QCoreApplication::processEvents();
    // Choosing a category in the menu acts like a drop: the card moves to column 2 and that column
    // gives feedback.
    QCOMPARE(cardTitles(*matrix, 2), QStringList{u"メニュー"_s});
    QCOMPARE(matrix->dropFeedbackCategory(), 2);
}

namespace {

QString rectText(const QRect &rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Opens `submenu` from its item in the open `menu`, as the right arrow key
// does; its geometry then.
QRect openSubmenu(QMenu &menu, QMenu &submenu)
{
    menu.setActiveAction(submenu.menuAction());
    QTest::keyClick(&menu, Qt::Key_Right);
    QCoreApplication::processEvents();
    // A submenu that did not open gives a null rectangle. QRect::contains() is false for that, so
    // the caller's check fails instead of passing unnoticed.
    return submenu.isVisible() ? submenu.geometry() : QRect();
}

} // namespace

// In a small window near the screen's bottom right corner, a category's
// menu, a card's menu and their submenus open whole inside the window.
void tst_TaskBoardMatrix::menusOpenInsideTheWindow()
{
    const TaskPointer task = f->seed(f->defaultList(), u"右下のカード"_s);
    f->settings->setValue(SettingsKeys::taskBoardAssignments,
                          QString(uR"({"%1":3})"_s.arg(f->key(*task))));
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor({task}));
    // As small as it goes, its corner 10 px and 50 px from the 800 x 600
    // screen's.
    const QSize small = matrix->minimumSizeHint();
    // The window covers x up to 789, since QRect counts its right edge as left + width - 1. At a
    // width of 400 it starts at 390 and ends at 789.
    matrix->setGeometry(QRect(QPoint(790 - small.width(), 550 - small.height()), small));
    QCoreApplication::processEvents();
    const QRect window = matrix->geometry();
    // Confirms that the window really took this place and size; the checks below mean little if
    // the platform moved or enlarged it.
    QCOMPARE(window.bottomRight(), QPoint(789, 549));

    // The top right category's menu, from its button, and its 「並び順」.
    auto *column = matrix->findChild<MatrixCategoryColumn *>(u"categoryColumn1"_s);
    QMenu *sorts = column->menu()->actions().first()->menu();
    // Both stay null if the callback below never runs, and then the containment checks fail.
    QRect columnMenu;
    QRect sortMenu;
    // The button's menu runs its own loop.
    QTimer::singleShot(0, column, [&] {
        columnMenu = column->menu()->geometry();
        sortMenu = openSubmenu(*column->menu(), *sorts);
        sorts->close();
        column->menu()->close();
    });
    // Does not return until the menu is closed. The callback queued above runs inside that loop,
    // measures both menus and closes them, without which the click would hang.
    QTest::mouseClick(column->findChild<QToolButton *>(u"categoryMenu1"_s), Qt::LeftButton);
    QTRY_VERIFY(!column->menu()->isVisible());
    QVERIFY2(window.contains(columnMenu), qPrintable(rectText(columnMenu)));
    QVERIFY2(window.contains(sortMenu), qPrintable(rectText(sortMenu)));

    // A card's menu at the pointer on the bottom right category, and its
    // 「分類を変更」.
    auto *list = matrix->findChild<QListView *>(listOf(3));
    // 12 px from the right edge of the card area, so a menu opening to the right of the pointer
    // would stick out of the window.
    const QPoint card(list->viewport()->width() - 12,
                      list->visualRect(list->model()->index(0, 0)).center().y());
    // Stands in for a right click by emitting the signal directly. Unlike the button's menu, this
    // one does not block, so it can be looked up in the next statement.
    Q_EMIT list->customContextMenuRequested(card);
    auto *menu = matrix->findChild<QMenu *>(u"taskCardMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY2(window.contains(menu->geometry()), qPrintable(rectText(menu->geometry())));
    // Turned at the pointer, not moved under it.
    const QPoint pointer = list->viewport()->mapToGlobal(card);
    // One vertical edge of the menu must touch the pointer. The 1 is there because QRect::right()
    // is the last column inside: a menu 200 px wide, turned left at x = 700, covers 500 to 699.
    QVERIFY2(menu->geometry().left() == pointer.x() || menu->geometry().right() + 1 == pointer.x(),
             qPrintable(rectText(menu->geometry()) + u" at "_s + QString::number(pointer.x()) +
                        u","_s + QString::number(pointer.y()) + u" in "_s + rectText(window)));
    QVERIFY(menu->geometry().top() == pointer.y() || menu->geometry().bottom() + 1 == pointer.y());
    QMenu *categories = actionNamed(*menu, u"分類を変更"_s)->menu();
    const QRect categoryMenu = openSubmenu(*menu, *categories);
    QVERIFY2(window.contains(categoryMenu), qPrintable(rectText(categoryMenu)));
    // Its choices still move the card.
    actionNamed(*categories, u"未分類"_s)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(cardTitles(*matrix, -1), QStringList{u"右下のカード"_s});
    // Triggering an action from code does not close the menu as a click would, so it is closed
    // here.
    menu->close();
}

void tst_TaskBoardMatrix::completionMarkCallsToggle()
{
    const TaskPointer task = f->seed(f->defaultList(), u"完了させる"_s);
    const TaskPointer other = f->seed(f->defaultList(), u"残す"_s);
    QList<TaskPointer> toggled;
    TaskBoardMatrixInputs inputs = inputsFor({task, other});
    // Just records the task and leaves it open, so the cards stay in place and the rectangles
    // taken below remain valid.
    inputs.toggle = [&](const TaskPointer &t) { toggled.append(t); };
    auto matrix = showMatrix(*f->settings, *f->clock, inputs);
    auto *list = matrix->findChild<QListView *>(u"unassignedCards"_s);
    auto *delegate = qobject_cast<TaskCardDelegate *>(list->itemDelegate());
    // The row is looked up by title, so the test does not depend on how the tray is sorted. With
    // two cards, 1 - row is the other one.
    const int row = cardTitles(*matrix, -1).indexOf(task->title());
    const QRect item = list->visualRect(list->model()->index(row, 0));
    const QRect otherItem = list->visualRect(list->model()->index(1 - row, 0));

    // Clicks the body of the card, to the right of its centre and off the mark; this must not
    // complete the task.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center() + QPoint(40, 0));
    QVERIFY(toggled.isEmpty());
    // Asks the delegate where the mark is for this card, so the test follows a change of layout.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      delegate->completionRect(item).center());
    QCOMPARE(toggled, QList<TaskPointer>{task});

    // A press on one mark released on another card's mark completes neither.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {},
                      delegate->completionRect(otherItem).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                        delegate->completionRect(item).center());
    // Also ends on the first card's mark, but starts on that card's body. Checking only where the
    // button is released would complete the task in both cases.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, item.center() + QPoint(40, 0));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                        delegate->completionRect(item).center());
    // Still the single entry from the real click above.
    QCOMPARE(toggled, QList<TaskPointer>{task});

    // The mark shows the pointing hand like a button; the rest of the card does not.
    hover(list->viewport(), delegate->completionRect(item).center());
    QCOMPARE(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    hover(list->viewport(), item.center() + QPoint(40, 0));
    QCOMPARE(list->viewport()->cursor().shape(), Qt::ArrowCursor);
}

// Cards are never selected, which would keep a list view from dragging them.
void tst_TaskBoardMatrix::pressAndMoveLiftsTheCard()
{
    const TaskPointer task = f->seed(f->defaultList(), u"持ち上げる"_s);
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor({task}));
    auto *list = matrix->findChild<QListView *>(u"unassignedCards"_s);
    const QPoint card = list->visualRect(list->model()->index(0, 0)).center() + QPoint(40, 0);
    QString lifted;
    // Runs inside the drag's own loop, if one started.
    QTimer::singleShot(0, list, [&] {
        // The drag is looked up as a child of the list. If none has started, the text stays empty
        // and the comparison at the end fails.
        if (auto *drag = list->findChild<QDrag *>()) {
            lifted = drag->mimeData()->text();
            // Ends the drag's loop; otherwise the mouse move below would not return.
            QDrag::cancel();
        }
    });
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, card);
    // The distance has to exceed QApplication::startDragDistance(), or the view takes the movement
    // for an unsteady click.
    QTest::mouseMove(list->viewport(), card + QPoint(30, 0));
    QTRY_COMPARE(lifted, f->key(*task));
}

void tst_TaskBoardMatrix::screenshots_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("density");
    QTest::addColumn<bool>("emptyColumn");

    QTest::newRow("light") << u"light"_s << u"standard"_s << false;
    QTest::newRow("dark") << u"dark"_s << u"standard"_s << false;
    QTest::newRow("compact") << u"light"_s << u"compact"_s << false;
    QTest::newRow("empty column and tray") << u"light"_s << u"standard"_s << true;
}

// Saved for a person to look at; only what shows is checked.
void tst_TaskBoardMatrix::screenshots()
{
    QFETCH(QString, appearance);
    QFETCH(QString, density);
    QFETCH(bool, emptyColumn);
    DorvikTheme::applyColorScheme(DorvikTheme::preferredColorScheme(appearance));
    f->settings->setValue(SettingsKeys::taskBoardDensity, density);
    const QString list = f->defaultList();
    const QString longTitle =
        QString(u"とても長いタスクの題名はカードの幅に収まらずに末尾が省略されます"_s).repeated(7);
    QList<TaskPointer> tasks = {
        f->seed(list, u"請求書を送る"_s, u"2025-03-03"_s),
        f->seed(list, longTitle, u"2025-03-05"_s),
        f->seed(list, u"会議の資料を準備"_s, u"2025-03-02"_s),
        f->seed(list, u"歯医者の予約"_s),
        f->seed(list, u"引っ越しの見積もり"_s, u"2025-04-01"_s),
        f->seed(list, u"本を返す"_s),
        f->seed(list, u""_s, u"2025-03-10"_s),
        f->seed(list, u"年賀状の住所録を整理"_s),
    };
    // A subtask and, below, a completed task, so the pictures show these kinds of card as well.
    // Both are changed in the records only, not in the fake's store.
    tasks[3]->setParentTaskID(tasks[0]->remoteID());
    tasks[5]->setStatus(TaskRecord::statusCompleted);
    // The place of each task by its index: tasks 0 and 1 in column 0, task 2 in column 1, task 3
    // in column 2, tasks 4 and 5 in column 3, the last two in the tray.
    const std::array<int, 8> categories = {0, 0, 1, 2, 3, 3, -1, -1};
    QStringList entries;
    for (std::size_t index = 0; index < categories.size(); ++index) {
        int category = categories[index];
        // Clears the tray and column 2 by sending their tasks to column 1, which then holds tasks
        // 2, 3, 6 and 7.
        if (emptyColumn && (category < 0 || category == 2))
            category = 1;
        // The tray is not stored as a number here; having no entry is enough to be shown there.
        if (category >= 0)
            entries.append(uR"("%1":%2)"_s.arg(f->key(*tasks[qsizetype(index)])).arg(category));
    }
    f->settings->setValue(SettingsKeys::taskBoardAssignments,
                          QString(u'{' + entries.join(u',') + u'}'));
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor(tasks));
    matrix->resize(1180, 640);
    QVERIFY(QTest::qWaitForWindowExposed(matrix.get()));
    QCoreApplication::processEvents();

    for (int destination = -1; destination < 4; ++destination) {
        // Checked both ways: the two cleared places must be empty and the others must not be.
        const bool empty = emptyColumn && (destination == -1 || destination == 2);
        QCOMPARE(cardTitles(*matrix, destination).isEmpty(), empty);
    }
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    // Spaces become hyphens, so the last row is saved as "matrix-empty-column-and-tray.png".
    // replace() changes its string in place, hence the copy of the constant name.
    QVERIFY(matrix->grab().save(QCoreApplication::applicationDirPath() + u"/screenshots/matrix-"_s +
                                QString(name).replace(u' ', u'-') + u".png"_s));
    // The colour scheme belongs to the application, not to the fixture, so cleanup() would not
    // undo it.
    DorvikTheme::applyColorScheme(std::nullopt);
}

// Switched to dark and to another accent while the board is open, as the
// settings window does: the symbols on the tray and the empty columns and the
// cards' completion circles follow without a restart.
void tst_TaskBoardMatrix::followsAppearanceWhileOpen()
{
    // Runs on every way out, including the early return of a failed check, so the dark scheme and
    // the accent do not reach later tests.
    const auto restore = qScopeGuard([] {
        DorvikTheme::applyThemeAccent(DorvikThemeAccent::standard());
        DorvikTheme::applyColorScheme(std::nullopt);
    });
    // The board has to be built in light, or the switch below would change nothing.
    DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light);
    const QString list = f->defaultList();
    const TaskPointer task = f->seed(list, u"請求書を送る"_s, u"2025-03-03"_s);
    f->settings->setValue(SettingsKeys::taskBoardAssignments,
                          QString(u"{\"%1\":0}"_s.arg(f->key(*task))));
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor({task}));
    QVERIFY(QTest::qWaitForWindowExposed(matrix.get()));

    DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::dark);
    const QColor magenta = QColor::fromRgb(0xE0, 0x30, 0xA0);
    DorvikTheme::applyThemeAccent({magenta, {magenta, magenta}});
    QCoreApplication::processEvents();

    const QColor window = matrix->palette().color(QPalette::Window);
    // Collects the labels under a named widget that carry a picture. Labels with text alone have a
    // null pixmap and are passed over.
    const auto symbolsIn = [&matrix](const QString &name) {
        QList<const QLabel *> symbols;
        for (const QLabel *label : matrix->findChild<QWidget *>(name)->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                symbols.append(label);
        return symbols;
    };
    const QList<const QLabel *> symbols =
        symbolsIn(u"unassignedTray"_s) + symbolsIn(u"categoryColumn1"_s);
    // Without this the loop below would pass when there is nothing to check.
    QVERIFY(symbols.size() >= 2);
    for (const QLabel *symbol : symbols) {
        const QColor ink = inkOf(symbol->pixmap());
        // Clear of the dark window, where the light scheme's dark ink vanishes.
        QVERIFY2(contrast(ink, window) >= 3, qPrintable(ink.name() + u" on "_s + window.name()));
    }
    // The circles take the accent as a mark, kept clear of the dark window.
    const QColor mark = DorvikPalette::accentMark(matrix->palette());
    QVERIFY2(contrast(mark, window) >= 3, qPrintable(mark.name() + u" on "_s + window.name()));
    // The accent may be made lighter or darker for contrast but must keep its hue. This magenta
    // lies near 322 degrees, far from where hues wrap round to 0, so a plain difference is enough.
    QVERIFY2(std::abs(mark.hslHue() - magenta.hslHue()) <= 2, qPrintable(mark.name()));
    const QImage shot = matrix->grab().toImage();
    // A low count, because a completion circle covers few pixels and its softened edges fall
    // outside the tolerance.
    QVERIFY2(pixelsOf(shot, mark) >= 20, "no completion circle in the accent");
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() +
                      u"/screenshots/matrix-switched-to-dark.png"_s));
}

void tst_TaskBoardMatrix::categoryMenuButtonFollowsAppearance_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("opened");
    QTest::addColumn<DorvikTheme::ColorScheme>("shown");

    // The row is named after the scheme that is shown in the end; the board is opened in the
    // opposite one.
    QTest::newRow("light") << DorvikTheme::ColorScheme::dark << DorvikTheme::ColorScheme::light;
    QTest::newRow("dark") << DorvikTheme::ColorScheme::light << DorvikTheme::ColorScheme::dark;
}

// Switched to the other appearance while the board is open, a category's
// menu button opened by Space and closed by Escape is drawn in the new
// colours throughout, pressed and after: no pale plate on a dark window.
void tst_TaskBoardMatrix::categoryMenuButtonFollowsAppearance()
{
    QFETCH(DorvikTheme::ColorScheme, opened);
    QFETCH(DorvikTheme::ColorScheme, shown);
    const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    DorvikTheme::applyColorScheme(opened);
    const TaskPointer task = f->seed(f->defaultList(), u"請求書を送る"_s);
    auto matrix = showMatrix(*f->settings, *f->clock, inputsFor({task}));
    QApplication::setActiveWindow(matrix.get());
    // The button gets its key press through keyboard focus, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(matrix.get()));
    DorvikTheme::applyColorScheme(shown);
    QCoreApplication::processEvents();

    auto *column = matrix->findChild<MatrixCategoryColumn *>(u"categoryColumn1"_s);
    auto *button = column->findChild<QToolButton *>(u"categoryMenu1"_s);
    const bool dark = shown == DorvikTheme::ColorScheme::dark;
    QImage whileOpen;
    bool escapeClosed = false;
    // The button's menu runs its own loop.
    QTimer::singleShot(0, column, [&] {
        // Taken while the menu is open, which is when the button is drawn pressed.
        whileOpen = button->grab().toImage();
        QTest::keyClick(column->menu(), Qt::Key_Escape);
        // Noted before the close() below, which is there so that a menu ignoring Escape fails the
        // test instead of blocking it.
        escapeClosed = !column->menu()->isVisible();
        column->menu()->close();
    });
    button->setFocus(Qt::TabFocusReason);
    // Returns once the menu is closed again, so the callback above has run by then.
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(!column->menu()->isVisible());
    QVERIFY(escapeClosed);
    QVERIFY(!whileOpen.isNull());
    // Lets pending events finish before the button is drawn a second time, so the picture shows it
    // at rest.
    QCoreApplication::processEvents();
    const QImage after = button->grab().toImage();
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    // The pictures are saved before the colours are judged, so a failing run leaves them behind to
    // look at.
    QVERIFY(whileOpen.save(QCoreApplication::applicationDirPath() +
                           u"/screenshots/matrix-category-menu-pressed-"_s + name + u".png"_s));
    QVERIFY(matrix->grab().save(QCoreApplication::applicationDirPath() +
                                u"/screenshots/matrix-category-menu-closed-"_s + name + u".png"_s));
    QVERIFY(liesMostlyOnSide(whileOpen, dark));
    QVERIFY(liesMostlyOnSide(after, dark));
    // Closing the menu must release the button, or it would go on being drawn as pressed.
    QVERIFY(!button->isDown());
}

// Supplies main() with an application object. The include after it is needed because a class with
// Q_OBJECT is declared in a source file, whose generated code has to be compiled in here.
QTEST_MAIN(tst_TaskBoardMatrix)
#include "tst_TaskBoardMatrix.moc"
