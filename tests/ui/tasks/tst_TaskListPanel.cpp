// The list panel as it is drawn: a task row shows its title on one line
// (line breaks read as spaces instead of cutting it at the first one), and
// the rows stay where they are when the reorder hint changes.

#include "model/TaskRecord.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/TaskListPanel.h"

#include <QListView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<TaskRecord> task(const QString &title, const QString &id = u"t1"_s)
{
    return std::make_shared<TaskRecord>(
        id, u"list-1"_s, title, std::nullopt, TaskRecord::statusNeedsAction, u"2025-03-01"_s,
        u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
}

// The rows of a panel showing one task titled `title`, as the screen shows them.
QImage rowsShowing(const QString &title)
{
    TaskListPanel panel;
    panel.resize(480, 240);
    panel.setContents({u"個人"_s, {task(title)}});
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        return {};
    QListView *rows = panel.rowsView();
    return panel.grab(QRect(rows->mapTo(&panel, QPoint()), rows->size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class tst_TaskListPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void lineBreaksReadAsSpaces_data();
    void lineBreaksReadAsSpaces();
    void rowsStayWhenTheHintChanges_data();
    void rowsStayWhenTheHintChanges();
    void orderPickerStaysWhenTheCountGrows();
};

void tst_TaskListPanel::lineBreaksReadAsSpaces_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("line feed") << u"牛乳を買う\n郵便局に寄る"_s;
    QTest::newRow("carriage return and line feed") << u"牛乳を買う\r\n郵便局に寄る"_s;
    QTest::newRow("line separator") << u"牛乳を買う\u2028郵便局に寄る"_s;
}

void tst_TaskListPanel::lineBreaksReadAsSpaces()
{
    QFETCH(QString, title);
    QString spaced = title;
    spaced.replace(u"\r\n"_s, u"  "_s).replace(u'\n', u' ').replace(QChar::LineSeparator, u' ');
    const QImage broken = rowsShowing(title);
    const QImage onOneLine = rowsShowing(spaced);
    QVERIFY(!broken.isNull() && !onOneLine.isNull());
    // Both halves are there: the row differs from one with the first line alone.
    QVERIFY(onOneLine !=
            rowsShowing(title.section(u'\n', 0, 0).section(QChar::LineSeparator, 0, 0)));
    QCOMPARE(broken, onOneLine);
}

void tst_TaskListPanel::rowsStayWhenTheHintChanges_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 300;
    QTest::newRow("middle") << 420;
    QTest::newRow("wide") << 760;
}

// In manual order the hint under the title says whether the arrows move
// rows; turning the 完了済み switch on or typing a search changes it, and
// the rows, with their buttons under the pointer, do not move.
void tst_TaskListPanel::rowsStayWhenTheHintChanges()
{
    QFETCH(int, width);
    TaskListPanel panel;
    panel.resize(width, 360);
    TaskListPanel::Contents contents{
        u"個人"_s,
        {task(u"牛乳を買う"_s, u"t1"_s), task(u"郵便局に寄る"_s, u"t2"_s)},
        TaskListPanel::manualSort,
        true};
    panel.setContents(contents);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListView *rows = panel.rowsView();
    QCoreApplication::processEvents();
    const QRect before = rows->geometry();
    for (const bool enabled : {false, true, false}) {
        contents.reorderEnabled = enabled;
        panel.setContents(contents);
        QCoreApplication::processEvents();
        QCOMPARE(rows->geometry(), before);
    }
}

// Showing completed tasks too turns 9 into 12; the order picker beside the
// count stays under the pointer.
void tst_TaskListPanel::orderPickerStaysWhenTheCountGrows()
{
    const auto tasks = [](int count) {
        QList<std::shared_ptr<TaskRecord>> made;
        for (int index = 0; index < count; ++index)
            made.append(task(u"タスク%1"_s.arg(index), u"t%1"_s.arg(index)));
        return made;
    };
    TaskListPanel panel;
    panel.resize(640, 360);
    panel.setContents({u"すべてのタスク"_s, tasks(9)});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *picker = panel.findChild<QWidget *>(u"taskListSort"_s);
    QVERIFY(picker);
    QCoreApplication::processEvents();
    const QRect before = picker->geometry();
    for (const int count : {12, 120, 9}) {
        panel.setContents({u"すべてのタスク"_s, tasks(count)});
        QCoreApplication::processEvents();
        QCOMPARE(picker->geometry(), before);
    }
}

QTEST_MAIN(tst_TaskListPanel)
#include "tst_TaskListPanel.moc"
