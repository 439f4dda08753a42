// Ten thousand tasks in one list: the board opens, scrolls to the end,
// filters and completes without a widget per task.

#include "TaskBoardFixture.h"

#include <QLineEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;

class tst_TaskBoardScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void tenThousandTasksInOneList();
};

void tst_TaskBoardScale::tenThousandTasksInOneList()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    TaskBoardFixture f;
    f.openBoard();
    constexpr int count = 10'000;
    for (int i = 0; i < count; ++i) {
        auto task = std::make_shared<TaskRecord>(
            u"task-%1"_s.arg(i), TaskBoardFixture::listID, u"タスク %1"_s.arg(i), std::nullopt,
            TaskRecord::statusNeedsAction, QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate),
            u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
        task->setOrganizationMetadataSynced(true);
        f.context->insert(task);
    }
    f.context->save();
    f.settle();
    QCOMPARE(f.rows().rowCount(), count);
    // The rows are painted, not made: the board's widgets, the matrix page
    // included, stay a fixed few.
    QVERIFY(f.board->findChildren<QWidget *>().size() < 300);

    QListView *list = f.panel().rowsView();
    // The view lays its rows out on its own next turn; a user scrolls after that.
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
    list->scrollToBottom();
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    const QModelIndex last = f.rows().index(count - 1);
    QVERIFY(list->viewport()->rect().intersects(list->visualRect(last)));
    QVERIFY(!list->viewport()->rect().intersects(list->visualRect(f.rows().index(0))));

    QTest::keyClicks(f.find<QLineEdit>(u"taskSearchField"_s), u"999"_s);
    f.settle();
    // 999, 1999 to 8999, and 9990 to 9999.
    QCOMPARE(f.rows().rowCount(), 19);

    const auto task = f.rows().row(0).task;
    f.click(*task, TaskRowDelegate::Button::complete);
    QCOMPARE(task->status(), TaskRecord::statusCompleted);
    f.settle();
    QCOMPARE(f.rows().rowCount(), 19);

    // The matrix takes the same ten thousand as cards of its tray, the one
    // completed above still showing its completion on the unmoved clock.
    f.board->setSearchText(QString());
    f.settings->setValue(SettingsKeys::taskBoardViewMode, u"matrix"_s);
    f.settle();
    QVERIFY(f.board->isMatrixMode());
    QTRY_COMPARE(f.find<QListView>(u"unassignedCards"_s)->model()->rowCount(), count);
    QVERIFY(f.board->findChildren<QWidget *>().size() < 300);
}

QTEST_MAIN(tst_TaskBoardScale)
#include "tst_TaskBoardScale.moc"
