// A task answers the same keys wherever it shows: in the month grid, the
// week's all-day row, the day panel, the task list and the matrix. The keys
// reach it on its completion mark; Space there completes it, Enter opens it
// as a click does, and the menu key or Shift+F10 opens its menu. What Google
// ends with tells each outcome apart. Today is Saturday 1 March 2025 in Tokyo.

#include "SignedInWindowFixture.h"
#include "TabStopRings.h"

#include "ui/base/PaintedItemList.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/tasks/TaskBoardSettings.h"
#include "ui/tasks/TaskDetailPopover.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"買い物"_s;

// The name of the item or row that has the keys in `view`'s accessible tree.
QString focusedName(QWidget &view)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&view);
    for (int index = 0; tree && index < tree->childCount(); ++index) {
        QAccessibleInterface *child = tree->child(index);
        if (child && (child->state().focused || child->focusChild()))
            return child->text(QAccessible::Name);
    }
    return {};
}

} // namespace

class tst_TaskKeyboardModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void sameKeySameOutcome_data();
    void sameKeySameOutcome();
    void theKeysReachATaskOnItsRingedMark_data();
    void theKeysReachATaskOnItsRingedMark();

private:
    // `view` shown, with the keys on the task.
    QWidget *focusedOnTheTask(const QString &view);
    // The list's tasks on Google as "title|status".
    QStringList onGoogle() const;

    std::unique_ptr<SignedInWindowFixture> m_f;
    std::shared_ptr<TaskRecord> m_task;
};

void tst_TaskKeyboardModel::init()
{
    m_f = SignedInWindowFixture::start();
    // After the window is up, as the settings switch it.
    if (QByteArray(QTest::currentDataTag()).endsWith("dark"))
        DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::dark);
    m_f->tasksOnGoogle().seedTask(
        SignedInWindowFixture::listID,
        {{u"id"_s, u"task-1"_s}, {u"title"_s, title}, {u"due"_s, u"2025-03-01T00:00:00.000Z"_s}});
    m_f->syncNow();
    QTRY_VERIFY((m_task = m_f->context->fetchByKey<TaskRecord>(u"task-1"_s)));
    QTRY_VERIFY(m_task->organizationMetadataSynced());
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));
}

void tst_TaskKeyboardModel::cleanup()
{
    m_task.reset();
    m_f.reset();
    DorvikTheme::applyColorScheme(std::nullopt);
}

QStringList tst_TaskKeyboardModel::onGoogle() const
{
    QStringList tasks;
    for (const FakeTask &task : m_f->tasksOnGoogle().tasks(SignedInWindowFixture::listID)) {
        if (!task.deleted)
            tasks.append(task.title.value_or(QString()) + u'|' + task.status);
    }
    return tasks;
}

QWidget *tst_TaskKeyboardModel::focusedOnTheTask(const QString &view)
{
    WeekCalendarView &calendar = *m_f->view->weekCalendarView();
    QWidget *widget = nullptr;
    if (view == u"month grid") {
        calendar.setDisplayMode(CalendarDisplayMode::month);
        widget = calendar.monthGrid();
    } else if (view == u"all-day row") {
        calendar.setDisplayMode(CalendarDisplayMode::week);
        widget = calendar.weekHeader();
    } else if (view == u"day panel") {
        widget = m_f->view->findChild<PaintedItemList *>(u"dayPanelList"_s);
    } else {
        m_f->settings->setValue(SettingsKeys::taskBoardViewMode, view == u"matrix"
                                                                     ? TaskBoardSettings::matrixMode
                                                                     : TaskBoardSettings::listMode);
        m_f->view->setSelectedSection(AppSection::tasks);
        QCoreApplication::processEvents();
        widget = m_f->view->findChild<PaintedItemList *>(view == u"matrix" ? u"unassignedCards"_s
                                                                           : u"taskRows"_s);
    }
    QCoreApplication::processEvents();
    if (!widget || !widget->isVisible())
        return nullptr;
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    for (int step = 0; step < 12 && !focusedName(*widget).startsWith(title); ++step)
        QTest::keyClick(widget, Qt::Key_Down);
    return focusedName(*widget).startsWith(title) ? widget : nullptr;
}

void tst_TaskKeyboardModel::sameKeySameOutcome_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // "completed", "opened" (details or editor, as a click) or "menu".
    QTest::addColumn<QString>("outcome");
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *outcome;
    } keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier, "completed"},
        {"Return", Qt::Key_Return, Qt::NoModifier, "opened"},
        {"menu key", Qt::Key_Menu, Qt::NoModifier, "menu"},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, "menu"},
    };
    for (const char *view : {"month grid", "all-day row", "day panel", "task list", "matrix"}) {
        for (const auto &key : keys)
            QTest::addRow("%s, %s", view, key.name)
                << QString::fromLatin1(view) << int(key.key) << int(key.modifiers)
                << QString::fromLatin1(key.outcome);
    }
}

void tst_TaskKeyboardModel::sameKeySameOutcome()
{
    QFETCH(QString, view);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, outcome);
    QWidget *widget = focusedOnTheTask(view);
    QVERIFY(widget);
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();

    auto *popover = qobject_cast<TaskDetailPopover *>(QApplication::activePopupWidget());
    TaskEditorSheet *editor = m_f->view->taskEditor().sheet();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(bool(popover || editor), outcome == u"opened");
    QCOMPARE(bool(menu), outcome == u"menu");
    // The item's own menu, the one a right click opens: each view's holds 削除.
    if (menu) {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        QVERIFY2(texts.contains(u"削除"_s), qPrintable(texts.join(u", "_s)));
    }
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    if (editor)
        editor->reject();
    QCoreApplication::processEvents();

    m_f->drainQueues();
    const QString status =
        outcome == u"completed" ? TaskRecord::statusCompleted : TaskRecord::statusNeedsAction;
    QCOMPARE(m_task->status(), status);
    QCOMPARE(onGoogle(), QStringList{title + u'|' + status});
}

void tst_TaskKeyboardModel::theKeysReachATaskOnItsRingedMark_data()
{
    QTest::addColumn<QString>("view");
    for (const char *scheme : {"light", "dark"}) {
        for (const char *view : {"month grid", "all-day row", "day panel", "task list", "matrix"})
            QTest::addRow("%s %s", view, scheme) << QString::fromLatin1(view);
    }
}

// The stop the keys arrive on is the mark, and a ring round it shows it
// clearly on light and dark: half an outline at least changes by a
// three-to-one contrast when the keys leave. The pictures are kept under the
// build folder to look at.
void tst_TaskKeyboardModel::theKeysReachATaskOnItsRingedMark()
{
    QFETCH(QString, view);
    QWidget *widget = focusedOnTheTask(view);
    QVERIFY(widget);
    QRect mark;
    if (auto *grid = dynamic_cast<AccessibleGridItems *>(widget)) {
        const auto item = grid->accessibleItem(grid->accessibleFocusedItem());
        QVERIFY(item && item->checkable);
        mark = item->markRect;
    } else {
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(widget);
        QAccessibleInterface *button = nullptr;
        for (int index = 0; index < tree->childCount() && !button; ++index)
            button = tree->child(index)->focusChild();
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::CheckBox);
        QVERIFY(button->text(QAccessible::Name).startsWith(title));
        mark = QRect(widget->mapFromGlobal(button->rect().topLeft()), button->rect().size());
    }
    QVERIFY(!mark.isEmpty());
    const QImage focused = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots/"_s;
    QDir().mkpath(folder);
    QVERIFY(widget->window()->grab().save(
        folder + u"task-keys-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))
                     .replace(u' ', u'-')));
    m_f->view->findChild<QWidget *>(u"sidebarCalendar"_s)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage unfocused = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = focused.devicePixelRatio();
    const QRect around = mark.adjusted(-6, -6, 6, 6);
    int ring = 0;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            const QPoint pixel = (QPointF(x, y) * scale).toPoint();
            if (focused.rect().contains(pixel) &&
                TabStopRings::contrast(focused.pixelColor(pixel), unfocused.pixelColor(pixel)) >= 3)
                ++ring;
        }
    }
    QVERIFY2(ring >= mark.width() + mark.height(),
             qPrintable(u"%1 of %2"_s.arg(ring).arg(mark.width() + mark.height())));
}

QTEST_MAIN(tst_TaskKeyboardModel)
#include "tst_TaskKeyboardModel.moc"
