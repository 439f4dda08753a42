#include "model/TaskRecord.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/TaskDetailPopover.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The completion mark of a task's popover, acted on in every way a user can.
class tst_TaskDetailPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }

    void everyWayOfTickingTheMarkTogglesOnce_data();
    void everyWayOfTickingTheMarkTogglesOnce();
};

void tst_TaskDetailPopover::everyWayOfTickingTheMarkTogglesOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("status");

    const QString open = TaskRecord::statusNeedsAction;
    const QString done = TaskRecord::statusCompleted;
    QTest::newRow("click, open task") << u"click"_s << open;
    QTest::newRow("Space, open task") << u"space"_s << open;
    QTest::newRow("assistive Toggle, open task")
        << QAccessibleActionInterface::toggleAction() << open;
    QTest::newRow("assistive Toggle, completed task")
        << QAccessibleActionInterface::toggleAction() << done;
}

void tst_TaskDetailPopover::everyWayOfTickingTheMarkTogglesOnce()
{
    QFETCH(QString, way);
    QFETCH(QString, status);
    auto task =
        std::make_shared<TaskRecord>(u"g1"_s, u"list"_s, u"請求書"_s, std::nullopt, status,
                                     std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
    TaskDetailPopover popover(task, {}, {}, nullptr);
    int toggles = 0;
    // As the host does: the record changes, then the popover shows it.
    popover.setToggle([&] {
        ++toggles;
        task->setStatus(task->status() == TaskRecord::statusCompleted
                            ? TaskRecord::statusNeedsAction
                            : TaskRecord::statusCompleted);
        popover.refresh();
    });
    popover.showBeside(QRect(10, 10, 10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    auto *mark = popover.findChild<QToolButton *>(u"taskCompletionMark"_s);
    QVERIFY(mark);
    QCOMPARE(mark->isChecked(), status == TaskRecord::statusCompleted);

    if (way == u"click") {
        QTest::mouseClick(mark, Qt::LeftButton);
    } else if (way == u"space") {
        mark->setFocus();
        QTest::keyClick(mark, Qt::Key_Space);
    } else {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(mark);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(way));
        accessible->actionInterface()->doAction(way);
    }
    QTRY_COMPARE(toggles, 1);
    // Nothing comes after it, a delayed click included.
    QTest::qWait(300);
    QCOMPARE(toggles, 1);
    const bool completed = status != TaskRecord::statusCompleted;
    QCOMPARE(task->status(),
             completed ? TaskRecord::statusCompleted : TaskRecord::statusNeedsAction);
    mark = popover.findChild<QToolButton *>(u"taskCompletionMark"_s);
    QVERIFY(mark);
    QCOMPARE(mark->isChecked(), completed);
}

QTEST_MAIN(tst_TaskDetailPopover)
#include "tst_TaskDetailPopover.moc"
