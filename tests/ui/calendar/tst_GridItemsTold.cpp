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

QTEST_MAIN(tst_GridItemsTold)
#include "tst_GridItemsTold.moc"
