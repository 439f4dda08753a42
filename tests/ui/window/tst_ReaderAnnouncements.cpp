// What a screen reader is told about the window's lists while their rows
// change under it, and what it reads on the window's other stops. A reader
// keeps what it read of an object until it is told otherwise, and a row
// object reads whatever record stands at its place. Today is Saturday
// 1 March 2025 in Tokyo.

#include "CalendarEditFixture.h"
#include "HeardEvents.h"

#include "ui/base/ItemFocusEvents.h"
#include "ui/base/PaintedItemList.h"
#include "ui/calendar/CalendarDetailPopovers.h"
#include "ui/calendar/CalendarDisplayMode.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/calendar/GlobalCalendarSearchView.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarInputs.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/capture/CapturePanel.h"
#include "ui/tasks/TaskBoardSettings.h"
#include "ui/tasks/TaskDetailPopover.h"
#include "ui/tasks/TaskListManagerSheet.h"
#include "ui/tasks/TaskListPanel.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/TaskListManagerPresenter.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

class tst_ReaderAnnouncements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void listWithoutTheKeysSendsNoFocus_data();
    void listWithoutTheKeysSendsNoFocus();
    void listRowsTellWhatChanged_data();
    void listRowsTellWhatChanged();
    void stopsAreNamed_data();
    void stopsAreNamed();
    void sortBoxTellsTheOrderShown();
    void listFocusIsItsRow_data();
    void listFocusIsItsRow();
    void installedHookTellsTheRow();
    void aRenamedRowIsToldBeforeItHasTheKeys_data();
    void aRenamedRowIsToldBeforeItHasTheKeys();
    void aRefreshThatChangesNothingTellsNothing_data();
    void aRefreshThatChangesNothingTellsNothing();
    void typingATitleRenamesNothingElse_data();
    void typingATitleRenamesNothingElse();

private:
    enum class Screen {
        month,
        week,
        taskDetails,
        eventDetails,
        listManager,
        taskEditor,
        eventEditor,
        taskMatrix,
        taskList,
        sidePanel
    };
    enum class Refresh { syncPass, redraw, resize };

    void show(Screen screen);
    void openDetails(bool ofTask);
    void showWaitingBanners();
    // The title field of the editor `editor` names, opened.
    QLineEdit *openEditor(const QString &editor);
    // The list `where` names ("day" or "list"), shown.
    PaintedItemList *showList(const QString &where);
    static QAccessibleInterface *rowNamed(PaintedItemList *list, const QString &name);
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &title,
                                        const QString &due);

    std::unique_ptr<CalendarEditFixture> m_f;
    std::shared_ptr<TaskRecord> m_task;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_ReaderAnnouncements::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
    m_f->fake->clearFaults();
    m_f->addCalendar();
    m_task = m_f->addTask(u"2025-03-01"_s);
    m_task->setOrganizationMetadataSynced(true);
    addTask(u"task-2"_s, u"報告書"_s, u"2025-03-02"_s);
}

void tst_ReaderAnnouncements::cleanup()
{
    m_f.reset();
}

std::shared_ptr<TaskRecord>
tst_ReaderAnnouncements::addTask(const QString &id, const QString &title, const QString &due)
{
    auto task = std::make_shared<TaskRecord>(
        id, u"list-1"_s, title, std::nullopt, TaskRecord::statusNeedsAction, due,
        u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
    task->setOrganizationMetadataSynced(true);
    m_f->context->insert(task);
    m_f->context->save();
    return task;
}

PaintedItemList *tst_ReaderAnnouncements::showList(const QString &where)
{
    QString name = u"dayPanelList"_s;
    if (where == u"list") {
        m_f->settings->setValue(SettingsKeys::taskBoardViewMode, TaskBoardSettings::listMode);
        m_f->view->setSelectedSection(AppSection::tasks);
        name = u"taskRows"_s;
    }
    PaintedItemList *list = nullptr;
    [&] { QTRY_VERIFY((list = m_f->find<PaintedItemList>(name)) && list->isVisible()); }();
    [&] { QTRY_VERIFY(rowNamed(list, u"買い物"_s)); }();
    return list;
}

QAccessibleInterface *tst_ReaderAnnouncements::rowNamed(PaintedItemList *list, const QString &name)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    for (int index = 0; tree && index < tree->childCount(); ++index) {
        if (tree->child(index)->text(QAccessible::Name) == name)
            return tree->child(index);
    }
    return nullptr;
}

void tst_ReaderAnnouncements::listWithoutTheKeysSendsNoFocus_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a setting changes") << u"setting"_s;
    QTest::newRow("the store changes") << u"store"_s;
}

// While another window has the keys, a refresh of the task list's rows
// moves no reader there: it said a row had the keys on every poll. (Qt's
// own list announced it; the list now tells its row itself, and only
// with the keys.) Qt's events are heard too, as a screen reader would.
void tst_ReaderAnnouncements::listWithoutTheKeysSendsNoFocus()
{
    QFETCH(QString, change);
    PaintedItemList *list = showList(u"list"_s);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(list->currentIndex().isValid());

    QLineEdit elsewhere;
    elsewhere.setWindowTitle(u"設定"_s);
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    elsewhere.setFocus();
    QTRY_VERIFY(elsewhere.hasFocus());
    QVERIFY(!list->hasFocus());

    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    if (change == u"setting") {
        m_f->settings->setValue(SettingsKeys::calendarColorOverrides,
                                u"{\"work@example.com\":\"#FF0000\"}"_s);
    } else {
        m_task->setTitle(u"買い物メモ"_s);
        m_f->context->save();
    }
    [&] {
        QTRY_VERIFY(!heard.about(list, QAccessible::NameChanged).isEmpty() || change == u"setting");
    }();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(list->currentIndex().isValid());
    QCOMPARE(heard.about(list, QAccessible::Focus).size(), 0);
}

void tst_ReaderAnnouncements::listRowsTellWhatChanged_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("nowReads");
    QTest::newRow("task list, renamed") << u"list"_s << u"rename"_s << u"買い物メモ"_s;
    QTest::newRow("task list, another task in its place")
        << u"list"_s << u"earlier"_s << u"請求書"_s;
    QTest::newRow("day panel, renamed") << u"day"_s << u"rename"_s << u"買い物メモ"_s;
    QTest::newRow("day panel, completed") << u"day"_s << u"complete"_s << u"買い物"_s;
}

// The row object a reader met, and its buttons, tell it their new names
// and states: before, it read the old ones on, such as the previous list's
// titles or 「未完了」 for a task just completed.
void tst_ReaderAnnouncements::listRowsTellWhatChanged()
{
    QFETCH(QString, where);
    QFETCH(QString, change);
    QFETCH(QString, nowReads);
    PaintedItemList *list = showList(where);
    QAccessibleInterface *row = rowNamed(list, u"買い物"_s);
    QVERIFY(row);
    const QAccessible::Id rowID = QAccessible::uniqueId(row);
    QVERIFY(row->childCount() > 0);
    const QAccessible::Id markID = QAccessible::uniqueId(row->child(0));
    QVERIFY(!row->state().checked);

    HeardEvents heard;
    if (change == u"rename") {
        m_task->setTitle(u"買い物メモ"_s);
        m_f->context->save();
    } else if (change == u"earlier") {
        // Due before the others, it takes the first row.
        addTask(u"task-0"_s, u"請求書"_s, u"2025-02-28"_s);
    } else {
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(m_task->status(), TaskRecord::statusCompleted);
    }
    QTRY_COMPARE(QAccessible::accessibleInterface(rowID)->text(QAccessible::Name), nowReads);
    QCoreApplication::processEvents();
    QAccessibleInterface *same = QAccessible::accessibleInterface(rowID);
    if (change == u"complete") {
        QVERIFY(same->state().checked);
        const QList<HeardEvents::Event> rowStates = heard.about(rowID, QAccessible::StateChanged);
        QCOMPARE(rowStates.size(), 1);
        QVERIFY(rowStates.first().changed.checked);
        const QList<HeardEvents::Event> markStates = heard.about(markID, QAccessible::StateChanged);
        QCOMPARE(markStates.size(), 1);
        QVERIFY(markStates.first().changed.checked);
        QVERIFY(QAccessible::accessibleInterface(markID)->state().checked);
        return;
    }
    const QList<HeardEvents::Event> names = heard.about(rowID, QAccessible::NameChanged);
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.first().name, nowReads);
    // The completion mark is named after its task too.
    const QList<HeardEvents::Event> markNames = heard.about(markID, QAccessible::NameChanged);
    QCOMPARE(markNames.size(), 1);
    QVERIFY2(markNames.first().name.startsWith(nowReads), qPrintable(markNames.first().name));
}

void tst_ReaderAnnouncements::stopsAreNamed_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("name");
    // Tab reaches it; the others a reader meets in the tree.
    QTest::addColumn<bool>("isTabStop");
    QTest::newRow("task search's clear button") << u"clear"_s << u"検索語を消去"_s << false;
    QTest::newRow("search results") << u"searchResultList"_s << u"検索結果"_s << true;
    QTest::newRow("capture panel") << u"capturePanel"_s << u"クイック追加"_s << false;
    QTest::newRow("capture panel's form") << u"capturePanelScroll"_s << u"クイック追加"_s << false;
}

// Every stop the keys reach reads a name that says what it is or does.
void tst_ReaderAnnouncements::stopsAreNamed()
{
    QFETCH(QString, stop);
    QFETCH(QString, name);
    QFETCH(bool, isTabStop);
    QWidget *widget = nullptr;
    if (stop == u"clear") {
        showList(u"list"_s);
        auto *field = m_f->find<QLineEdit>(u"taskSearchField"_s);
        QVERIFY(field);
        QTest::keyClicks(field, u"x"_s);
        for (auto *button : field->findChildren<QToolButton *>()) {
            if (button->isVisible())
                widget = button;
        }
    } else if (stop == u"searchResultList") {
        m_f->view->weekCalendarView()->setShowsGlobalSearch(true);
        [&] { QTRY_VERIFY(m_f->view->weekCalendarView()->globalSearch()); }();
        widget = m_f->view->weekCalendarView()->globalSearch()->resultList();
    } else {
        m_f->view->quickCapture().presentNewEvent();
        QTRY_VERIFY((widget = m_f->find<QWidget>(stop)));
    }
    QVERIFY(widget);
    QCOMPARE(bool(widget->focusPolicy() & Qt::TabFocus), isTabStop);
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
}

// A list kept in manual order shows 手動順 in the box, which a reader
// reads as the box's name: it is told, instead of reading 日付順 on.
void tst_ReaderAnnouncements::sortBoxTellsTheOrderShown()
{
    showList(u"list"_s);
    auto *panel = m_f->find<TaskListPanel>(u"taskListPanel"_s);
    auto *sort = m_f->find<QComboBox>(u"taskListSort"_s);
    QVERIFY(panel && sort);
    QCOMPARE(sort->currentText(), u"日付順"_s);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(sort);
    QCOMPARE(box->text(QAccessible::Name), u"日付順"_s);

    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    TaskListPanel::Contents manual;
    manual.title = u"マイタスク"_s;
    manual.tasks = {m_task};
    manual.listSort = TaskListPanel::manualSort;
    panel->setContents(manual);
    QCOMPARE(heard.namesTold(sort), QStringList{u"手動順"_s});
}

void tst_ReaderAnnouncements::listFocusIsItsRow_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("day list") << u"day"_s;
    QTest::newRow("task list") << u"list"_s;
}

// Qt says a list took the keys after the list told its row: a reader
// ended on the list. What goes out is the row, and only when not just told.
void tst_ReaderAnnouncements::listFocusIsItsRow()
{
    QFETCH(QString, where);
    PaintedItemList *list = showList(where);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(list)->focusChild();
    QVERIFY(row && !row->object());

    QAccessibleEvent listTookTheKeys(list, QAccessible::Focus);
    QAccessibleInterface *stop = ItemFocusEvents::stopToTell(listTookTheKeys, {});
    QVERIFY(stop);
    QCOMPARE(QAccessible::uniqueId(stop), QAccessible::uniqueId(row));
    QVERIFY(!stop->text(QAccessible::Name).isEmpty());
    QCOMPARE(ItemFocusEvents::stopToTell(
                 listTookTheKeys, {QAccessible::uniqueId(row), row->text(QAccessible::Name)}),
             nullptr);
}

// Installed, the hook turns Qt's own focus event about a painted list into
// one about the row the keys are on: what a reader on the bus hears.
void tst_ReaderAnnouncements::installedHookTellsTheRow()
{
    PaintedItemList *list = showList(u"day"_s);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(list)->focusChild();
    QVERIFY(row && !row->object());

    HeardEvents heard(HeardEvents::Source::qtToo);
    ItemFocusEvents::install();
    QAccessibleEvent listTookTheKeys(list, QAccessible::Focus);
    QAccessible::updateAccessibility(&listTookTheKeys);
    QList<QAccessible::Id> told;
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type == QAccessible::Focus)
            told.append(event.id);
    }
    QCOMPARE(told, QList<QAccessible::Id>{QAccessible::uniqueId(row)});
}

void tst_ReaderAnnouncements::aRenamedRowIsToldBeforeItHasTheKeys_data()
{
    listFocusIsItsRow_data();
}

// A list's row objects read whatever task stands at their place, and a
// reader keeps what it last read of one until told it changed. Another
// device renames the task while the keys are on the next row; back on it,
// the reader must hear the new title, told before the focus event.
void tst_ReaderAnnouncements::aRenamedRowIsToldBeforeItHasTheKeys()
{
    QFETCH(QString, where);
    addTask(u"task-3"_s, u"資料"_s, m_task->dueDateKey().value_or(QString()));
    PaintedItemList *list = showList(where);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    const auto keysOn = [&](const QString &name) {
        for (int step = 0; step < tree->childCount() + 1; ++step) {
            QAccessibleInterface *stop = tree->focusChild();
            if (stop && stop->text(QAccessible::Name) == name)
                return true;
            QTest::keyClick(list, Qt::Key_Down);
        }
        return false;
    };
    QVERIFY(keysOn(u"買い物を完了にする"_s));
    QHash<QAccessible::Id, QString> known;
    HeardEvents::readTree(tree, known);

    HeardEvents heard;
    QTest::keyClick(list, Qt::Key_Down);
    m_task->setTitle(u"買い物（改）"_s);
    m_f->context->save();
    m_f->view->state().bumpCalendarDataRevision();
    QCoreApplication::processEvents();
    QTest::keyClick(list, Qt::Key_Up);
    QCoreApplication::processEvents();

    const HeardEvents::FocusReplay replay = HeardEvents::replayFocus(known);
    QVERIFY2(replay.mismatch.isEmpty(), qPrintable(replay.mismatch));
    QVERIFY(replay.focusEvents >= 1);
    QAccessibleInterface *stop = tree->focusChild();
    QVERIFY(stop);
    QCOMPARE(stop->text(QAccessible::Name), u"買い物（改）を完了にする"_s);
    QCOMPARE(known.value(QAccessible::uniqueId(stop)), stop->text(QAccessible::Name));
}

void tst_ReaderAnnouncements::aRefreshThatChangesNothingTellsNothing_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<Refresh>("refresh");
    const std::array screens{std::pair(Screen::month, "month"),
                             std::pair(Screen::week, "week"),
                             std::pair(Screen::taskDetails, "task details"),
                             std::pair(Screen::eventDetails, "event details"),
                             std::pair(Screen::listManager, "list manager"),
                             std::pair(Screen::taskEditor, "task editor"),
                             std::pair(Screen::eventEditor, "event editor"),
                             std::pair(Screen::taskMatrix, "task matrix"),
                             std::pair(Screen::taskList, "task list"),
                             std::pair(Screen::sidePanel, "side panel")};
    for (const auto &[screen, name] : screens) {
        QTest::addRow("%s, a sync pass", name) << screen << Refresh::syncPass;
        QTest::addRow("%s, a redraw", name) << screen << Refresh::redraw;
    }
    QTest::newRow("month, the window widened") << Screen::month << Refresh::resize;
}

// A reader says a name or a help text again when told it changed, and the
// screens are refreshed on every sync pass and after every action: a
// refresh that brings nothing new must tell it of nothing (the window's
// title, the side panel's calendars and the banner's texts were said again
// on every pass). Qt's events are heard too, as a screen reader hears them.
void tst_ReaderAnnouncements::aRefreshThatChangesNothingTellsNothing()
{
    QFETCH(Screen, screen);
    QFETCH(Refresh, refresh);
    showWaitingBanners();
    // What the screen shows is up to date before the refresh that is heard.
    m_f->syncNow();
    show(screen);
    m_f->syncNow();

    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    if (refresh == Refresh::syncPass)
        m_f->syncNow();
    else if (refresh == Refresh::redraw)
        m_f->view->state().bumpCalendarDataRevision();
    else
        m_f->view->resize(m_f->view->size() + QSize(40, 0));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // The status button's name is the time of the last pass, which a pass
    // does change.
    const QObject *syncTimes = m_f->find<QWidget>(u"syncStatusButton"_s);
    const QStringList told = heard.textsToldBesides(syncTimes);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(u" | "_s)));
}

void tst_ReaderAnnouncements::show(Screen screen)
{
    const bool tasks = screen == Screen::taskMatrix || screen == Screen::taskList;
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, screen == Screen::taskList
                                                                 ? TaskBoardSettings::listMode
                                                                 : TaskBoardSettings::matrixMode);
    m_f->view->setSelectedSection(tasks ? AppSection::tasks : AppSection::calendar);
    if (!tasks)
        m_f->view->weekCalendarView()->setDisplayMode(
            screen == Screen::week ? CalendarDisplayMode::week : CalendarDisplayMode::month);
    m_f->view->setShowingVisibilityPanel(screen == Screen::sidePanel);
    QCoreApplication::processEvents();
    if (screen == Screen::taskDetails || screen == Screen::eventDetails)
        openDetails(screen == Screen::taskDetails);
    if (screen == Screen::listManager) {
        m_f->view->taskEditor().openTaskListManager();
        [&] {
            QTRY_VERIFY(m_f->view->taskListManager().sheet() &&
                        m_f->view->taskListManager().sheet()->isVisible());
        }();
    }
    if (screen == Screen::taskEditor || screen == Screen::eventEditor)
        QVERIFY(openEditor(screen == Screen::taskEditor ? u"task"_s : u"event"_s));
}

// The details of the task or the event, opened from the month grid.
void tst_ReaderAnnouncements::openDetails(bool ofTask)
{
    CalendarDetailPopovers &popovers = m_f->view->weekCalendarView()->monthGrid()->popovers();
    if (ofTask)
        popovers.openTask(m_task, QRect(40, 40, 10, 10));
    else
        popovers.openEvent(m_event, QRect(40, 40, 10, 10));
    QWidget *popover =
        ofTask ? static_cast<QWidget *>(popovers.taskPopover()) : popovers.eventPopover();
    QVERIFY(popover);
    QTRY_VERIFY(popover->isVisible());
}

// A change of a task and of an event that Google keeps refusing: their
// banners stay, one folded under the other.
void tst_ReaderAnnouncements::showWaitingBanners()
{
    m_event = m_f->addEvent(CalendarEditFixture::local(2025, 3, 1, 10, 0),
                            CalendarEditFixture::local(2025, 3, 1, 11, 0));
    for (const QString &route : {u"tasks.tasks.patch"_s, u"calendar.events.patch"_s})
        m_f->fake->injectFault(route, FakeFault::googleError(503), 1, 1000);
    m_f->taskMutations->updateTask(m_task, u"牛乳を買う"_s, std::nullopt, false, std::nullopt,
                                   std::nullopt, *m_f->signIn, *m_f->context);
    m_f->calendarMutations->updateEvent(m_event, u"打ち合わせ"_s, *m_event->startAt(),
                                        *m_event->endAt(), false, *m_f->signIn, *m_f->context);
    for (const QString &banner : {u"taskMutationBanner"_s, u"calendarMutationBanner"_s})
        [&] { QTRY_VERIFY(m_f->find<QWidget>(banner)->isVisibleTo(m_f->view.get())); }();
}

void tst_ReaderAnnouncements::typingATitleRenamesNothingElse_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("new task") << u"new task"_s;
    QTest::newRow("task") << u"task"_s;
    QTest::newRow("new event") << u"new event"_s;
    QTest::newRow("event") << u"event"_s;
}

// Each typed letter updates the editor; a reader must hear the letters, not
// the editor's other fields and buttons named again after each.
void tst_ReaderAnnouncements::typingATitleRenamesNothingElse()
{
    QFETCH(QString, editor);
    QLineEdit *title = openEditor(editor);
    QVERIFY(title);
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    // As a user sees it before typing: laid out and painted.
    title->window()->repaint();
    QCoreApplication::processEvents();

    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    QTest::keyClicks(title, u"dentist"_s);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QVERIFY2(title->text().contains(u"dentist"_s), qPrintable(title->text()));
    const QStringList told = heard.textsToldBesides(title);
    QVERIFY2(told.isEmpty(), qPrintable(told.join(u" | "_s)));
}

QLineEdit *tst_ReaderAnnouncements::openEditor(const QString &editor)
{
    const WeekCalendarInputs &inputs = m_f->view->weekCalendarView()->inputs();
    if (editor == u"new task")
        inputs.createTask();
    else if (editor == u"task")
        inputs.edit(m_task);
    else if (editor == u"new event")
        inputs.createEvent();
    else
        inputs.editEvent(m_event ? m_event
                                 : m_f->addEvent(CalendarEditFixture::local(2025, 3, 1, 10, 0),
                                                 CalendarEditFixture::local(2025, 3, 1, 11, 0)));
    const QString name = editor.endsWith(u"task"_s) ? u"taskEditorTitle"_s : u"eventEditorTitle"_s;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QLineEdit *title : window->findChildren<QLineEdit *>(name)) {
            if (title->isVisible())
                return title;
        }
    }
    return nullptr;
}

QTEST_MAIN(tst_ReaderAnnouncements)
#include "tst_ReaderAnnouncements.moc"
