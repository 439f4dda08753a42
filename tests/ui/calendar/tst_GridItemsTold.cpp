// What a reader is told about a painted grid's items as the data under them
// changes: each item object reads whatever item stands at its place, so a
// place that held a task, then an event, then the task again must have told
// its task's mark and body their names anew before they have the keys.

#include "HeardEvents.h"

#include "ui/base/DorvikTheme.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/CalendarGridAccessible.h"
#include "ui/calendar/GridKeyboardFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A grid of one day whose items a test sets; the grid's interface, keys and
// reader events are the real ones.
class OneDayGrid : public QWidget, public AccessibleGridItems
{
public:
    OneDayGrid() : m_keyboard(new GridKeyboardFocus(*this, *this)) { resize(200, 200); }

    void setItems(std::vector<Item> items)
    {
        m_items = std::move(items);
        m_keyboard->itemsChanged();
    }

    QAccessible::Role accessibleGridRole() const override { return QAccessible::Table; }
    int accessibleItemCount() const override { return int(m_items.size()); }
    std::optional<Item> accessibleItem(int index) const override
    {
        if (index < 0 || index >= accessibleItemCount())
            return std::nullopt;
        return m_items[std::size_t(index)];
    }
    int accessibleFocusedItem() const override { return m_keyboard->current(); }
    bool accessibleFocusIsOnMark() const override { return m_keyboard->isOnMark(); }

private:
    GridKeyboardFocus *m_keyboard;
    std::vector<Item> m_items;
};

AccessibleGridItems::Item task(bool completed)
{
    AccessibleGridItems::Item item;
    item.name = completed ? u"牛乳を買う、完了"_s : u"牛乳を買う、未完了"_s;
    item.rect = QRect(10, 10, 150, 20);
    item.markRect = QRect(12, 12, 16, 16);
    item.checkable = true;
    item.checked = completed;
    item.key = u"task-1@0"_s;
    item.toggle = [] {};
    item.press = [] {};
    item.toggleName = completed ? u"牛乳を買うを未完了に戻す"_s : u"牛乳を買うを完了にする"_s;
    return item;
}

AccessibleGridItems::Item meeting()
{
    AccessibleGridItems::Item item;
    item.name = u"チーム定例、01:00〜02:00"_s;
    item.rect = QRect(10, 10, 150, 20);
    item.key = u"event-1@0"_s;
    item.press = [] {};
    return item;
}

// An item of a two-day grid: a task ("T"), read as a group with a mark, or
// an event ("E"), read as a button; `row` counts from the day's top.
AccessibleGridItems::Item placed(QChar kind, const QString &title, int column, int row)
{
    AccessibleGridItems::Item item = kind == u'T' ? task(false) : meeting();
    item.name = title;
    item.column = column;
    item.rect = QRect(10 + 100 * column, 10 + 30 * row, 90, 20);
    item.key = title + u'@' + QString::number(column);
    if (kind == u'T') {
        item.role = QAccessible::Grouping;
        item.markRect = QRect(item.rect.topLeft() + QPoint(2, 2), QSize(16, 16));
        item.toggleName = title + u"を完了にする"_s;
    }
    return item;
}

// Items written "T 牛乳 0 0": kind, title, day, row.
std::vector<AccessibleGridItems::Item> itemsOf(const QStringList &lines)
{
    std::vector<AccessibleGridItems::Item> items;
    for (const QString &line : lines) {
        const QStringList part = line.split(u' ');
        items.push_back(
            placed(part.at(0).at(0), part.at(1), part.at(2).toInt(), part.at(3).toInt()));
    }
    return items;
}

} // namespace

class tst_GridItemsTold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DorvikTheme::installApplicationLook();
        CalendarGridAccessible::install();
    }
    void aTaskBackAtItsPlaceIsToldBeforeItHasTheKeys_data();
    void aTaskBackAtItsPlaceIsToldBeforeItHasTheKeys();
    void keysMovedBeforeTheGridRetoldAreHeardOnItsTree_data();
    void keysMovedBeforeTheGridRetoldAreHeardOnItsTree();
};

void tst_GridItemsTold::aTaskBackAtItsPlaceIsToldBeforeItHasTheKeys_data()
{
    QTest::addColumn<bool>("completedBetween");
    QTest::newRow("completed, moved away, undone") << true;
    QTest::newRow("moved away and back") << false;
}

// Space completes a task, which then moves down its day (an event takes its
// place), and Ctrl+Z brings it back open: the keys land on its mark and on
// the task again, and a reader must hear them as they read now.
void tst_GridItemsTold::aTaskBackAtItsPlaceIsToldBeforeItHasTheKeys()
{
    QFETCH(bool, completedBetween);
    OneDayGrid grid;
    grid.setItems({task(false)});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid.hasFocus());
    QCoreApplication::processEvents();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&grid);
    QHash<QAccessible::Id, QString> known;
    HeardEvents::readTree(face, known);

    HeardEvents heard;
    if (completedBetween) {
        grid.setItems({task(true)});
        QCoreApplication::processEvents();
    }
    grid.setItems({meeting()});
    QCoreApplication::processEvents();
    grid.setItems({task(false)});
    QCoreApplication::processEvents();

    const QList<HeardEvents::Event> onMark = heard.about(&grid, QAccessible::Focus);
    QVERIFY(!onMark.isEmpty());
    QCOMPARE(onMark.constLast().name, u"牛乳を買うを完了にする"_s);
    // Right steps onto the task itself, which reads as it is now too.
    QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(heard.about(&grid, QAccessible::Focus).constLast().name, u"牛乳を買う、未完了"_s);

    const HeardEvents::FocusReplay replay = HeardEvents::replayFocus(known);
    QVERIFY2(replay.mismatch.isEmpty(), qPrintable(replay.mismatch));
}

void tst_GridItemsTold::keysMovedBeforeTheGridRetoldAreHeardOnItsTree_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QList<int>>("keysBefore");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("heard");
    QTest::newRow("left onto an event that arrived where a task stood")
        << QStringList{u"T 牛乳 0 0"_s, u"E 定例 1 0"_s} << QList<int>{Qt::Key_Right, Qt::Key_Right}
        << QStringList{u"E 歯医者 0 0"_s, u"T 牛乳 0 1"_s, u"E 定例 1 0"_s} << int(Qt::Key_Left)
        << u"歯医者"_s;
    QTest::newRow("right onto a task that took an event's place")
        << QStringList{u"E 定例 0 0"_s, u"T 牛乳 0 1"_s} << QList<int>{Qt::Key_Down}
        << QStringList{u"T 牛乳 0 0"_s} << int(Qt::Key_Right) << u"牛乳"_s;
}

// New data comes (a sync, a save) and a key moves the keys before the grid
// has told what its objects now read; an object at a place that now holds
// another kind of item is replaced by a new one. The focus event must name
// an object of the tree as it is once told, never the one replaced.
void tst_GridItemsTold::keysMovedBeforeTheGridRetoldAreHeardOnItsTree()
{
    QFETCH(QStringList, before);
    QFETCH(QList<int>, keysBefore);
    QFETCH(QStringList, after);
    QFETCH(int, key);
    QFETCH(QString, heard);
    OneDayGrid grid;
    grid.setItems(itemsOf(before));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid.hasFocus());
    for (const int keyBefore : std::as_const(keysBefore))
        QTest::keyClick(&grid, Qt::Key(keyBefore));
    QCoreApplication::processEvents();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&grid);
    QHash<QAccessible::Id, QString> known;
    HeardEvents::readTree(face, known);

    HeardEvents reader;
    // The key comes in the same turn as the data, before the grid's own
    // telling of what changed.
    grid.setItems(itemsOf(after));
    QTest::keyClick(&grid, Qt::Key(key));
    const QList<HeardEvents::Event> focus = reader.about(&grid, QAccessible::Focus);
    QVERIFY(!focus.isEmpty());
    QCOMPARE(focus.constLast().name, heard);
    QAccessibleInterface *stop = QAccessible::accessibleInterface(focus.constLast().id);
    QVERIFY(stop && stop->isValid());
    QCOMPARE(stop, face->focusChild());
    QCoreApplication::processEvents();
    QCOMPARE(QAccessible::accessibleInterface(focus.constLast().id), face->focusChild());
}

QTEST_MAIN(tst_GridItemsTold)
#include "tst_GridItemsTold.moc"
