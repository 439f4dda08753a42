// How often the task board lays out what it shows in the real window: the
// matrix its cards, list mode its rows. Once when the board opens, and once
// for each later change, however many parts of the window hear of it.

#include "TaskBoardFixture.h"

#include "ui/tasks/TaskBoardMatrix.h"

#include <QLabel>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const QString customNames = u"[\"今日\",\"今週\",\"待ち\",\"いつか\"]"_s;

// In title order: the order among tasks without a due date is not at stake here.
QStringList sorted(QStringList titles)
{
    titles.sort();
    return titles;
}

// Runs the turns a change takes to reach the cards (the board a turn after
// the window, the matrix a turn after the board), and a few more, so that a
// late extra refresh would be counted too.
void settleAll()
{
    for (int turn = 0; turn < 6; ++turn)
        QCoreApplication::processEvents();
}

QStringList cardTitles(TaskBoardFixture &f, const QString &listName)
{
    QStringList titles;
    const QAbstractItemModel *cards = f.find<QListView>(listName)->model();
    for (int row = 0; row < cards->rowCount(); ++row)
        titles.append(cards->index(row, 0).data().toString());
    return titles;
}

// The signal of each mode's costly step: the matrix laying out its cards,
// list mode its rows.
std::unique_ptr<QSignalSpy> spyOnLayout(TaskBoardView &board)
{
    if (board.isMatrixMode())
        return std::make_unique<QSignalSpy>(board.matrix(), &TaskBoardMatrix::refreshed);
    return std::make_unique<QSignalSpy>(board.listPanel()->rowModel(),
                                        &QAbstractItemModel::modelReset);
}

QString firstCategoryName(TaskBoardFixture &f)
{
    return f.find<QLabel>(u"categoryName0"_s)->text();
}

} // namespace

class tst_TaskBoardRefreshes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void openingLaysOutOnce_data();
    void openingLaysOutOnce();
    void eachLaterChangeLaysOutOnce_data();
    void eachLaterChangeLaysOutOnce();
    void eachChangeTakesTheWindowsTasksOnce_data();
    void eachChangeTakesTheWindowsTasksOnce();
};

void tst_TaskBoardRefreshes::openingLaysOutOnce_data()
{
    QTest::addColumn<QString>("viewMode");
    QTest::addColumn<QString>("storedNames");
    QTest::addColumn<QString>("firstName");

    // The first opening stores the default names (none stored), which the
    // matrix shows already.
    QTest::newRow("matrix, first opening") << u"matrix"_s << QString() << u"すぐやる"_s;
    QTest::newRow("matrix, names stored") << u"matrix"_s << customNames << u"今日"_s;
    QTest::newRow("list, first opening") << u"list"_s << QString() << QString();
}

void tst_TaskBoardRefreshes::openingLaysOutOnce()
{
    QFETCH(QString, viewMode);
    QFETCH(QString, storedNames);
    QFETCH(QString, firstName);

    TaskBoardFixture f;
    if (!storedNames.isNull())
        f.settings->setValue(SettingsKeys::taskBoardCategories, storedNames);
    f.signInWithTheList(viewMode);
    f.addTask(u"t1"_s, u"請求書を送る"_s);
    f.addTask(u"t2"_s, u"見積もりを出す"_s);

    f.showTasks();
    QVERIFY(f.board);
    const auto laidOut = spyOnLayout(*f.board);
    settleAll();

    QCOMPARE(laidOut->count(), 1);
    if (!f.board->isMatrixMode()) {
        QCOMPARE(f.rows().rowCount(), 2);
        return;
    }
    QCOMPARE(cardTitles(f, u"unassignedCards"_s).size(), 2);
    QCOMPARE(firstCategoryName(f), firstName);
}

void tst_TaskBoardRefreshes::eachLaterChangeLaysOutOnce_data()
{
    QTest::addColumn<QString>("change");

    // A task changed in place reaches the board as the same task object.
    QTest::newRow("task renamed in the cache") << u"rename"_s;
    QTest::newRow("task added") << u"add"_s;
    QTest::newRow("search typed") << u"search"_s;
    QTest::newRow("category renamed in the settings") << u"category"_s;
    QTest::newRow("task put in a category") << u"assign"_s;
    QTest::newRow("category renamed in list mode, then the matrix chosen") << u"viaList"_s;
}

void tst_TaskBoardRefreshes::eachLaterChangeLaysOutOnce()
{
    QFETCH(QString, change);

    TaskBoardFixture f;
    f.signInWithTheList(u"matrix"_s);
    const auto task = f.addTask(u"t1"_s, u"請求書を送る"_s);
    f.addTask(u"t2"_s, u"見積もりを出す"_s);
    f.showTasks();
    settleAll();
    QSignalSpy laidOut(f.board->matrix(), &TaskBoardMatrix::refreshed);

    QStringList tray = {u"請求書を送る"_s, u"見積もりを出す"_s};
    QStringList firstCategory;
    QString firstName = u"すぐやる"_s;
    if (change == u"rename") {
        task->setTitle(u"請求書を再送する"_s);
        f.context->save();
        tray[0] = task->title();
    } else if (change == u"add") {
        f.addTask(u"t3"_s, u"会議室を取る"_s);
        tray.append(u"会議室を取る"_s);
    } else if (change == u"search") {
        f.board->setSearchText(u"見積"_s);
        tray = {u"見積もりを出す"_s};
    } else if (change == u"category") {
        f.settings->setValue(SettingsKeys::taskBoardCategories, customNames);
        firstName = u"今日"_s;
    } else if (change == u"viaList") {
        f.settings->setValue(SettingsKeys::taskBoardViewMode, u"list"_s);
        settleAll();
        f.settings->setValue(SettingsKeys::taskBoardCategories, customNames);
        settleAll();
        f.settings->setValue(SettingsKeys::taskBoardViewMode, u"matrix"_s);
        firstName = u"今日"_s;
    } else if (change == u"assign") {
        const QString key =
            TaskBoardFixture::accountA + u'|' + task->taskListID() + u'|' + task->remoteID();
        f.settings->setValue(SettingsKeys::taskBoardAssignments, u"{\"%1\":0}"_s.arg(key));
        tray = {u"見積もりを出す"_s};
        firstCategory = {u"請求書を送る"_s};
    }
    settleAll();

    QCOMPARE(laidOut.count(), 1);
    QCOMPARE(sorted(cardTitles(f, u"unassignedCards"_s)), sorted(tray));
    QCOMPARE(cardTitles(f, u"categoryCards0"_s), firstCategory);
    QCOMPARE(firstCategoryName(f), firstName);
}

void tst_TaskBoardRefreshes::eachChangeTakesTheWindowsTasksOnce_data()
{
    QTest::addColumn<QString>("change");
    // The store's writes the change leads to, in turns of their own: each is
    // taken once, however often it refreshes the window in its turn.
    QTest::addColumn<int>("writes");

    // A completion refreshes the window several times in one turn; the queue
    // then stores that its send leaves, before the request goes.
    QTest::newRow("task completed on the board") << u"complete"_s << 2;
    QTest::newRow("task added to the cache") << u"add"_s << 1;
}

void tst_TaskBoardRefreshes::eachChangeTakesTheWindowsTasksOnce()
{
    QFETCH(QString, change);
    QFETCH(int, writes);

    TaskBoardFixture f;
    f.openBoard();
    const auto task = f.addTask(u"t1"_s, u"請求書を送る"_s);
    settleAll();
    int taken = 0;
    const TaskBoardView::InputsSource window = f.board->inputsSource();
    QVERIFY(window);
    f.board->setInputsSource([&taken, window] {
        ++taken;
        return window();
    });

    if (change == u"complete") {
        f.click(*task, TaskRowDelegate::Button::complete);
        QCOMPARE(task->status(), TaskRecord::statusCompleted);
    } else {
        f.addTask(u"t2"_s, u"見積もりを出す"_s);
    }
    settleAll();

    QCOMPARE(taken, writes);
    // Still showing its completion, or newly added: what was taken is shown.
    QCOMPARE(f.rows().rowCount(), change == u"complete" ? 1 : 2);
    QVERIFY(f.rowOf(*task));
}

QTEST_MAIN(tst_TaskBoardRefreshes)
#include "tst_TaskBoardRefreshes.moc"
