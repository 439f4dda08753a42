// The calendar grids without a mouse, in the real window on a real store: the
// accessibility tree of the hour grid, the all-day row, the month grid and a
// day's overflow list names every painted item and its actions do what they
// say; the keyboard alone reaches an item, opens it and comes back to it.

#include "CalendarEditFixture.h"
#include "HeardEvents.h"

#include "model/LocalTimeResolver.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/ItemFocusEvents.h"
#include "ui/base/KeyboardMenus.h"
#include "ui/calendar/AccessibleGridItems.h"
#include "ui/calendar/DayOverflowList.h"
#include "ui/calendar/DayOverflowPopover.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/SpokenEventFacts.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/capture/CapturePanel.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/tasks/TaskDetailPopover.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/UndoHistory.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

const QDate monday(2026, 3, 9);
const QString previewSuffix = u"、繰り返しプレビュー、Googleには未作成"_s;
// The sample events as the grids read them out.
const QString meeting = u"定例会議、3月9日 月曜日、10:00〜11:00"_s;
const QString untitled = u"（無題）、3月9日 月曜日、14:00〜15:00"_s;
const QString interview = u"面談、3月10日 火曜日、10:30〜11:30"_s;
const QString trip = u"出張、3月9日 月曜日、終日"_s;

QDateTime at(QDate day, QTime time)
{
    return *LocalTimeResolver::resolve(day, time, QTimeZone::systemTimeZone(),
                                       LocalTimeResolver::Policy::reject);
}

QAccessibleActionInterface *actionsOf(QAccessibleInterface *item)
{
    return item ? item->actionInterface() : nullptr;
}

// The names of the buttons anywhere under `root`.
void collectButtons(QAccessibleInterface *root, QList<QAccessibleInterface *> &buttons)
{
    for (int index = 0; index < root->childCount(); ++index) {
        QAccessibleInterface *child = root->child(index);
        if (!child || child->state().invisible)
            continue;
        if (child->role() == QAccessible::Button)
            buttons.append(child);
        collectButtons(child, buttons);
    }
}

// Keys go where a user's would: to the focused widget, or the open popup.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (QWidget *popup = QApplication::activePopupWidget())
        target = popup->focusWidget() ? popup->focusWidget() : popup;
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

// Runs what a widget deferred by a turn when it took or gave focus, as the
// time between two of a user's keys would.
void finishDeferredFocus()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Every name and value under `root` that a reader would read out.
void collectTexts(QAccessibleInterface *root, QStringList &texts)
{
    for (int index = 0; index < root->childCount(); ++index) {
        QAccessibleInterface *child = root->child(index);
        if (!child || child->state().invisible)
            continue;
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value}) {
            if (const QString text = child->text(kind); !text.isEmpty())
                texts.append(text);
        }
        collectTexts(child, texts);
    }
}

QString focusedName(QWidget &grid)
{
    const auto &items = dynamic_cast<const AccessibleGridItems &>(grid);
    const auto item = items.accessibleItem(items.accessibleFocusedItem());
    return item ? item->name : QString();
}

} // namespace

class tst_CalendarGridAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DorvikTheme::installApplicationLook();
        KeyboardMenus::install(*qApp);
    }
    void init();
    void cleanup() { m_f.reset(); }

    void everyItemIsNamedAndPressable_data();
    void everyItemIsNamedAndPressable();
    void eventsAreToldApartByDayAndTime_data();
    void eventsAreToldApartByDayAndTime();
    void keysStartOnTodaysFirstItem_data();
    void keysStartOnTodaysFirstItem();
    void keysGivenWhileHiddenAreToldOnceShown_data();
    void keysGivenWhileHiddenAreToldOnceShown();
    void aMultiDayEventTakesOneStop_data();
    void aMultiDayEventTakesOneStop();
    void downFromADaysLastItemGoesToTheNextWeek();
    void escapeFromADaysListReturnsToItsCount_data();
    void escapeFromADaysListReturnsToItsCount();
    void toggleCompletesTheTaskInTheStore_data();
    void toggleCompletesTheTaskInTheStore();
    void keysWalkTheHourGridAndComeBackFromThePopover();
    void spaceOnTheMarkCompletesEnterOpens_data();
    void spaceOnTheMarkCompletesEnterOpens();
    void pointingHandOverCompletionMarks_data();
    void pointingHandOverCompletionMarks();
    void focusRingShowsOnTheGridAndItsItem_data();
    void focusRingShowsOnTheGridAndItsItem();
    void menuKeyOpensTheItemMenu_data();
    void menuKeyOpensTheItemMenu();
    void popoverIsANamedDialogOfTheApplication_data();
    void popoverIsANamedDialogOfTheApplication();
    void popoverMarkCompletesByKeyboard();
    void editInThePopoverTakesTheKeysStraightOn_data();
    void editInThePopoverTakesTheKeysStraightOn();
    void aTaskReadsAsItsMarkAndItself_data();
    void aTaskReadsAsItsMarkAndItself();
    void spaceTellsTheNewStateOrTheNewStop_data();
    void spaceTellsTheNewStateOrTheNewStop();
    void keysStayOnTheDayOfACompletedTask_data();
    void keysStayOnTheDayOfACompletedTask();
    void aMultiDayEventIsRingedOnEveryDay_data();
    void aMultiDayEventIsRingedOnEveryDay();
    void theDaysListRingsOnlyTheRowTheKeysAreOn();
    void ctrlTTakesTheKeysToToday_data();
    void ctrlTTakesTheKeysToToday();
    void anotherWeeksItemIsScrolledIntoView_data();
    void anotherWeeksItemIsScrolledIntoView();
    void theKeysGoToWhatCtrlNMade();
    void aTaskWithoutADayIsHeardMade_data();
    void aTaskWithoutADayIsHeardMade();
    void theGridsFocusIsItsItems_data();
    void theGridsFocusIsItsItems();
    void aReusedObjectIsToldBeforeItHasTheKeys_data();
    void aReusedObjectIsToldBeforeItHasTheKeys();
    void aGridWaitingForItsItemsIsHeardByItsItem_data();
    void aGridWaitingForItsItemsIsHeardByItsItem();
    void theItemAfterALeavingTaskIsHeardAsItself_data();
    void theItemAfterALeavingTaskIsHeardAsItself();

private:
    WeekCalendarView &screen() const { return *m_f->view->weekCalendarView(); }
    // Monday's crowded all-day row and hour grid, Tuesday's meeting and a
    // daily task whose coming days show as previews.
    void addSampleWeek();
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &title, QDate due);
    void addTimedEvent(const QString &id, const QString &title, QDate day, QTime from);
    void addAllDayEvent(const QString &id, const QString &title, QDate day);
    void showStoredRecords();
    // The window anew, on the sample week, with `today` as the clock's day.
    void startOn(QDate today);
    void showWeek();
    void showMonth();
    // The grid named by a test row, shown, with its day list open for the
    // overflow list.
    QWidget *shownGrid(const QString &grid);
    // What is open now, closed again: "event", "task", "day", "editor" or "".
    QString takeOpened(QWidget &grid);
    // The grid named by a test row with the keyboard on the item `name`.
    QWidget *focusedOn(const QString &grid, const QString &name);

    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_CalendarGridAccess::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
    addSampleWeek();
    showStoredRecords();
}

std::shared_ptr<TaskRecord> tst_CalendarGridAccess::addTask(const QString &id, const QString &title,
                                                            QDate due)
{
    auto task = std::make_shared<TaskRecord>(
        id, u"list-1"_s, title, std::nullopt, TaskRecord::statusNeedsAction,
        due.toString(Qt::ISODate), u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt,
        std::nullopt);
    m_f->context->insert(task);
    m_f->context->save();
    return task;
}

void tst_CalendarGridAccess::addTimedEvent(const QString &id, const QString &title, QDate day,
                                           QTime from)
{
    const QString calendar = CalendarEditFixture::calendarID;
    m_f->context->insert(std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, title, at(day, from),
        at(day, from.addSecs(3600)), std::nullopt, std::nullopt, false, false, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, std::nullopt));
    m_f->context->save();
}

void tst_CalendarGridAccess::addAllDayEvent(const QString &id, const QString &title, QDate day)
{
    const QString calendar = CalendarEditFixture::calendarID;
    auto event = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, title, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, false, false, std::nullopt,
        u"2025-03-01T00:00:00.000Z"_s, std::nullopt);
    event->setAllDay(true);
    event->setStartDateKey(day.toString(Qt::ISODate));
    event->setEndDateKey(day.addDays(1).toString(Qt::ISODate));
    m_f->context->insert(event);
    m_f->context->save();
}

void tst_CalendarGridAccess::addSampleWeek()
{
    m_f->addCalendar();
    m_f->addAllDayEvent(monday, 1)->setTitle(u"出張"_s);
    m_f->context->save();
    m_f->addTask(monday.toString(Qt::ISODate));
    addTask(u"task-2"_s, u"報告書"_s, monday);
    addTask(u"task-3"_s, QString(), monday);
    addTask(u"task-4"_s, u"請求書"_s, monday);
    addTask(u"task-5"_s, u"発注"_s, monday);
    addTimedEvent(u"evt-a"_s, u"定例会議"_s, monday, QTime(10, 0));
    addTimedEvent(u"evt-b"_s, QString(), monday, QTime(14, 0));
    addTimedEvent(u"evt-c"_s, u"面談"_s, monday.addDays(1), QTime(10, 30));
    const auto gym = addTask(u"gym"_s, u"ジム"_s, monday.addDays(4));
    gym->setRepeatRuleJSON(
        u"{\"anchor\":\"2026-03-13\",\"frequency\":\"daily\",\"seriesID\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\"}"_s);
    m_f->context->save();
}

void tst_CalendarGridAccess::showStoredRecords()
{
    m_f->view->state().bumpCalendarDataRevision();
    QCoreApplication::processEvents();
}

void tst_CalendarGridAccess::showWeek()
{
    screen().setDisplayMode(CalendarDisplayMode::week);
    const qint64 days = screen().navigation().weekStart.daysTo(monday);
    screen().shiftPeriod(int(days - (days % 7 + 7) % 7), 0);
    QVERIFY(screen().navigation().weekDays().contains(monday));
    QCoreApplication::processEvents();
}

void tst_CalendarGridAccess::showMonth()
{
    screen().setDisplayMode(CalendarDisplayMode::month);
    const QDate shown = screen().navigation().monthDate.date();
    screen().shiftPeriod(0, (monday.year() - shown.year()) * 12 + monday.month() - shown.month());
    QVERIFY(screen().visibleDays().contains(monday));
    QCoreApplication::processEvents();
}

QWidget *tst_CalendarGridAccess::shownGrid(const QString &grid)
{
    if (grid == u"month grid") {
        showMonth();
        return screen().monthGrid();
    }
    showWeek();
    if (grid == u"hour grid")
        return screen().weekTimeGrid()->canvas();
    WeekHeader *header = screen().weekHeader();
    if (grid == u"all-day row")
        return header;
    // The overflow list: opened by pressing the all-day row's count.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(header);
    for (int index = 0; index < row->childCount(); ++index) {
        if (row->child(index)->text(QAccessible::Name).startsWith(u"ほか"_s))
            actionsOf(row->child(index))->doAction(QAccessibleActionInterface::pressAction());
    }
    DayOverflowPopover *day = header->popovers().dayPopover();
    return day ? day->list() : nullptr;
}

QString tst_CalendarGridAccess::takeOpened(QWidget &grid)
{
    QCoreApplication::processEvents();
    CalendarDetailPopovers *popovers = nullptr;
    if (auto *canvas = qobject_cast<WeekTimeGridCanvas *>(&grid))
        popovers = &canvas->popovers();
    else if (auto *header = qobject_cast<WeekHeader *>(&grid))
        popovers = &header->popovers();
    else if (auto *month = qobject_cast<MonthCalendarGrid *>(&grid))
        popovers = &month->popovers();
    else
        popovers = &screen().weekHeader()->popovers();
    QStringList opened;
    if (TaskEditorSheet *sheet = m_f->view->taskEditor().sheet(); sheet && sheet->isVisible()) {
        opened.append(u"editor"_s);
        sheet->reject();
    }
    const auto take = [&](DetailPopoverFrame *popover, const QString &kind) {
        if (!popover || !popover->isVisible())
            return;
        opened.append(kind);
        // Every control of an open popover can be read and pressed too.
        QList<QAccessibleInterface *> buttons;
        collectButtons(QAccessible::queryAccessibleInterface(popover), buttons);
        for (QAccessibleInterface *button : std::as_const(buttons)) {
            QVERIFY2(!button->text(QAccessible::Name).isEmpty(), qPrintable(kind));
            QVERIFY(actionsOf(button) && !actionsOf(button)->actionNames().isEmpty());
        }
        popover->close();
    };
    take(popovers->eventPopover(), u"event"_s);
    take(popovers->taskPopover(), u"task"_s);
    // The overflow list's own day list stays open: it is the list under test.
    if (qobject_cast<DayOverflowList *>(&grid) == nullptr)
        take(popovers->dayPopover(), u"day"_s);
    QCoreApplication::processEvents();
    return opened.join(u'+');
}

void tst_CalendarGridAccess::everyItemIsNamedAndPressable_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("hour grid") << u"hour grid"_s << QStringList{meeting, untitled, interview};
    // Monday's tasks come before its one-day event, which the row leaves to
    // its count; the daily task's previews follow it to the grid's end.
    QTest::newRow("all-day row") << u"all-day row"_s
                                 << QStringList{u"買い物、3月9日 月曜日、未完了"_s,
                                                u"報告書、3月9日 月曜日、未完了"_s,
                                                u"無題のタスク、3月9日 月曜日、未完了"_s,
                                                u"請求書、3月9日 月曜日、未完了"_s,
                                                u"ほか 2 件、3月9日 月曜日"_s,
                                                u"ジム、3月13日 金曜日、未完了"_s,
                                                u"ジム、3月14日 土曜日"_s + previewSuffix};
    QStringList month{u"買い物、3月9日 月曜日、未完了"_s, u"報告書、3月9日 月曜日、未完了"_s,
                      u"ほか 6 件、3月9日 月曜日"_s, interview, u"ジム、3月13日 金曜日、未完了"_s};
    // 14 March to 11 April, the grid's last day.
    for (int day = 0; day < 29; ++day)
        month.append(u"ジム、"_s + SpokenEventFacts::dayText(monday.addDays(5 + day)) +
                     previewSuffix);
    QTest::newRow("month grid") << u"month grid"_s << month;
    QTest::newRow("overflow list")
        << u"overflow list"_s
        << QStringList{u"買い物、3月9日 月曜日、未完了"_s,       u"報告書、3月9日 月曜日、未完了"_s,
                       u"無題のタスク、3月9日 月曜日、未完了"_s, u"請求書、3月9日 月曜日、未完了"_s,
                       u"発注、3月9日 月曜日、未完了"_s,         trip};
}

// Every item has a name and its press opens what a click opens: an event's
// or a task's details, a day's list for a count, the editor for a preview.
void tst_CalendarGridAccess::everyItemIsNamedAndPressable()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, names);
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);

    QStringList shown;
    for (int index = 0; index < face->childCount(); ++index) {
        QAccessibleInterface *item = face->child(index);
        const QString name = item->text(QAccessible::Name);
        shown.append(name);
        QVERIFY2(!name.isEmpty(), qPrintable(u"item %1"_s.arg(index)));
        QAccessibleActionInterface *actions = actionsOf(item);
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        QString expected = u"event"_s;
        if (name.startsWith(u"ほか"_s))
            expected = u"day"_s;
        else if (name.endsWith(previewSuffix))
            expected = u"editor"_s;
        else if (item->role() == QAccessible::Grouping)
            expected = u"task"_s;
        if (expected == u"task") {
            QCOMPARE(item->text(QAccessible::Description), u"クリックすると詳細を表示します"_s);
            QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            // Named after the task it acts on, as a list's mark is.
            const QString markName = name.section(u'、', 0, 0) + u"を完了にする"_s;
            QCOMPARE(actions->localizedActionName(QAccessibleActionInterface::toggleAction()),
                     markName);
            // What a screen reader reads out for the action, not Qt's English.
            QCOMPARE(
                actions->localizedActionDescription(QAccessibleActionInterface::toggleAction()),
                markName);
            QCOMPARE(item->child(0)->text(QAccessible::Name), markName);
        } else if (expected == u"editor") {
            QCOMPARE(
                item->text(QAccessible::Description),
                u"繰り返しのプレビューです。Googleには未作成です。クリックで元のタスクを編集します"_s);
        }
        if (const QString hint = item->text(QAccessible::Description); !hint.isEmpty())
            QCOMPARE(actions->localizedActionDescription(QAccessibleActionInterface::pressAction()),
                     hint);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(takeOpened(*widget), expected);
    }
    QCOMPARE(shown, names);
}

void tst_CalendarGridAccess::eventsAreToldApartByDayAndTime_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("names");
    const QString wednesday = u"3月11日 水曜日"_s;
    const QString thursday = u"3月12日 木曜日"_s;
    const QString friday = u"3月13日 金曜日"_s;
    const QStringList standup{u"朝会、"_s + wednesday + u"、09:00〜09:30"_s,
                              u"朝会、"_s + thursday + u"、09:00〜09:30"_s};
    const QStringList trip{u"出張（大阪）、"_s + wednesday + u"、終日、1日目/3日"_s,
                           u"出張（大阪）、"_s + thursday + u"、終日、2日目/3日"_s,
                           u"出張（大阪）、"_s + friday + u"、終日、3日目/3日"_s};
    QTest::newRow("hour grid") << u"hour grid"_s << standup;
    QTest::newRow("all-day row") << u"all-day row"_s << trip;
    QTest::newRow("month grid") << u"month grid"_s << standup + trip;
}

// Events of one title on several days, or one event over several days, are
// read out with the day, the time or 終日, and which of its days it is.
void tst_CalendarGridAccess::eventsAreToldApartByDayAndTime()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, names);
    const QDate wednesday = monday.addDays(2);
    // The sample's one-day trip becomes a three-day one.
    const auto trip = m_f->context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(CalendarEditFixture::calendarID, u"evt1"_s));
    QVERIFY(trip);
    trip->setTitle(u"出張（大阪）"_s);
    trip->setStartDateKey(wednesday.toString(Qt::ISODate));
    trip->setEndDateKey(wednesday.addDays(3).toString(Qt::ISODate));
    for (const QDate day : {wednesday, wednesday.addDays(1)}) {
        const QString calendar = CalendarEditFixture::calendarID;
        const QString id = u"standup-"_s + day.toString(Qt::ISODate);
        m_f->context->insert(std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, u"朝会"_s,
            at(day, QTime(9, 0)), at(day, QTime(9, 30)), std::nullopt, std::nullopt, false, false,
            std::nullopt, u"2025-03-01T00:00:00.000Z"_s, std::nullopt));
    }
    m_f->context->save();
    showStoredRecords();
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QStringList shown;
    for (int index = 0; index < face->childCount(); ++index)
        shown.append(face->child(index)->text(QAccessible::Name));
    for (const QString &name : names)
        QVERIFY2(shown.count(name) == 1, qPrintable(name + u" in "_s + shown.join(u'|')));
}

void tst_CalendarGridAccess::keysStartOnTodaysFirstItem_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("first");
    const QDate tuesday = monday.addDays(1);
    QTest::newRow("hour grid") << u"hour grid"_s << tuesday << interview;
    // No timed event from Wednesday on: the keys start on the nearest before.
    QTest::newRow("hour grid, nothing from today on")
        << u"hour grid"_s << monday.addDays(2) << interview;
    // Tuesday's row is empty: the keys start on Friday's task.
    QTest::newRow("all-day row, a later day")
        << u"all-day row"_s << tuesday << u"ジム、3月13日 金曜日、未完了"_s;
    QTest::newRow("all-day row") << u"all-day row"_s << monday.addDays(5)
                                 << u"ジム、3月14日 土曜日"_s + previewSuffix;
    QTest::newRow("month grid") << u"month grid"_s << tuesday << interview;
}

// Tab into a grid puts the keys on today's first item, or on the first item
// of the next day that shows one, or else of the last day before that does;
// not on the week's first.
void tst_CalendarGridAccess::keysStartOnTodaysFirstItem()
{
    QFETCH(QString, grid);
    QFETCH(QDate, today);
    QFETCH(QString, first);
    // Set before signing in, while nothing sleeps on the clock yet.
    m_f.reset();
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->clock->setNow(at(today, QTime(8, 0)));
    m_f->signedInWindow();
    addSampleWeek();
    showStoredRecords();
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    widget->activateWindow();
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QStringList focused;
    for (int index = 0; index < face->childCount(); ++index) {
        if (face->child(index)->state().focused)
            focused.append(face->child(index)->text(QAccessible::Name));
    }
    QCOMPARE(focused, QStringList{first});
}

void tst_CalendarGridAccess::keysGivenWhileHiddenAreToldOnceShown_data()
{
    QTest::addColumn<bool>("laidOutSmall");
    QTest::newRow("laid out anew as it shows") << true;
    QTest::newRow("already laid out at its size") << false;
}

// A grid can take the keys while its page is still hidden, as at sign-in,
// perhaps laid out at no real size yet. A reader hears the item the keys
// are on once the grid is shown, once, on an object that stays readable.
void tst_CalendarGridAccess::keysGivenWhileHiddenAreToldOnceShown()
{
    QFETCH(bool, laidOutSmall);
    m_f.reset();
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->clock->setNow(at(monday.addDays(1), QTime(8, 0)));
    m_f->signedInWindow();
    addSampleWeek();
    showStoredRecords();
    QWidget *widget = shownGrid(u"month grid"_s);
    QVERIFY(widget);
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget->window()));
    // Its page is hidden, as the calendar is behind the sign-in page.
    QWidget *page = widget->parentWidget();
    page->hide();
    // Not yet laid out where it will stand: the day's items do not fit.
    if (laidOutSmall)
        widget->resize(100, 30);
    QCoreApplication::processEvents();

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // What goes out to a reader on the bus, as the application sends it.
    ItemFocusEvents::install();
    widget->setFocus(Qt::OtherFocusReason);
    QVERIFY(widget->hasFocus());
    // Longer than a view waits for its items after it takes the keys.
    QTest::qWait(int(2 * ItemFocusEvents::itemsAwaited.count()));
    QCOMPARE(reader.about(widget, QAccessible::Focus).size(), 0);
    page->show();
    QTRY_COMPARE(reader.about(widget, QAccessible::Focus).size(), 1);
    QCoreApplication::processEvents();

    const QList<HeardEvents::Event> told = reader.about(widget, QAccessible::Focus);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, interview);
    QVERIFY(QAccessible::accessibleInterface(told.first().id));
}

void tst_CalendarGridAccess::aMultiDayEventTakesOneStop_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QString>("stop");
    const QDate wednesday = monday.addDays(2);
    const QString fromWednesday = u"出張（大阪）、3月11日 水曜日、終日、1日目/3日"_s;
    const QString timedFromWednesday = u"出張（大阪）、3月11日 水曜日、20:00〜09:00、1日目/3日"_s;
    QTest::newRow("all-day row") << u"all-day row"_s << wednesday << 3 << false << fromWednesday;
    QTest::newRow("month grid") << u"month grid"_s << wednesday << 3 << false << fromWednesday;
    QTest::newRow("month grid, across a week")
        << u"month grid"_s << monday.addDays(3) << 4 << false
        << u"出張（大阪）、3月12日 木曜日、終日、1日目/4日"_s;
    QTest::newRow("hour grid, timed")
        << u"hour grid"_s << wednesday << 3 << true << timedFromWednesday;
    QTest::newRow("month grid, timed")
        << u"month grid"_s << wednesday << 3 << true << timedFromWednesday;
}

// An event over several days is one stop, on its first day: every arrow,
// across days, within a day or across weeks, passes its later days by.
void tst_CalendarGridAccess::aMultiDayEventTakesOneStop()
{
    QFETCH(QString, grid);
    QFETCH(QDate, first);
    QFETCH(int, days);
    QFETCH(bool, timed);
    QFETCH(QString, stop);
    const auto trip = m_f->context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(CalendarEditFixture::calendarID, u"evt1"_s));
    QVERIFY(trip);
    trip->setTitle(u"出張（大阪）"_s);
    if (timed) {
        trip->setAllDay(false);
        trip->setStartAt(at(first, QTime(20, 0)));
        trip->setEndAt(at(first.addDays(days - 1), QTime(9, 0)));
    } else {
        trip->setStartDateKey(first.toString(Qt::ISODate));
        trip->setEndDateKey(first.addDays(days).toString(Qt::ISODate));
    }
    m_f->context->save();
    // Below the trip's last morning in the hour grid.
    addTimedEvent(u"evt-d"_s, u"昼会"_s, first.addDays(days - 1), QTime(12, 0));
    showStoredRecords();
    QWidget *widget =
        focusedOn(grid, grid == u"hour grid" ? meeting : u"報告書、3月9日 月曜日、未完了"_s);
    QVERIFY(widget);
    const auto &items = dynamic_cast<const AccessibleGridItems &>(*widget);
    QStringList visited;
    // Presses `key` up to `times` times and comes back the same number of
    // steps, noting every item on the way.
    const auto goAndComeBack = [&](Qt::Key key, Qt::Key back, int times) {
        const int from = items.accessibleFocusedItem();
        int moved = 0;
        for (int step = 0; step < times; ++step) {
            const int before = items.accessibleFocusedItem();
            press(key);
            visited.append(focusedName(*widget));
            moved += items.accessibleFocusedItem() != before ? 1 : 0;
        }
        for (int step = 0; step < moved; ++step) {
            press(back);
            visited.append(focusedName(*widget));
        }
        QCOMPARE(items.accessibleFocusedItem(), from);
    };
    for (const Qt::Key across : {Qt::Key_Right, Qt::Key_Left}) {
        for (int day = 0; day < 8; ++day) {
            // A task's mark and the task itself are two stops of one item.
            const int from = items.accessibleFocusedItem();
            for (int step = 0; step < 2 && items.accessibleFocusedItem() == from; ++step)
                press(across);
            visited.append(focusedName(*widget));
            goAndComeBack(Qt::Key_Down, Qt::Key_Up, 3);
            goAndComeBack(Qt::Key_Up, Qt::Key_Down, 3);
        }
    }
    QVERIFY(visited.contains(stop));
    const QStringList trips = visited.filter(u"出張（大阪）"_s);
    QCOMPARE(QStringList(trips).filter(stop), trips);
}

// Down past the last item of a day in the month goes on to the same weekday
// of the next week that shows an item, and Up comes back.
void tst_CalendarGridAccess::downFromADaysLastItemGoesToTheNextWeek()
{
    QWidget *widget = focusedOn(u"month grid"_s, interview);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    const auto focusedRect = [face, widget] {
        return face->child(dynamic_cast<AccessibleGridItems &>(*widget).accessibleFocusedItem())
            ->rect();
    };
    const QRect from = focusedRect();
    press(Qt::Key_Down);
    QVERIFY(focusedName(*widget) != interview);
    const QRect to = focusedRect();
    QVERIFY(to.top() > from.bottom());
    QVERIFY(std::abs(to.center().x() - from.center().x()) < from.width() / 2);
    press(Qt::Key_Up);
    QCOMPARE(focusedName(*widget), interview);
}

void tst_CalendarGridAccess::escapeFromADaysListReturnsToItsCount_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("count");
    QTest::newRow("all-day row") << u"all-day row"_s << u"ほか 2 件、3月9日 月曜日"_s;
    QTest::newRow("month grid") << u"month grid"_s << u"ほか 6 件、3月9日 月曜日"_s;
}

// The day's list opened by keys starts on its first item, and Escape gives
// the keys back to the count that opened it.
void tst_CalendarGridAccess::escapeFromADaysListReturnsToItsCount()
{
    QFETCH(QString, grid);
    QFETCH(QString, count);
    QWidget *widget = focusedOn(grid, count);
    QVERIFY(widget);
    press(Qt::Key_Return);
    QVERIFY(QApplication::activePopupWidget());
    finishDeferredFocus();
    auto *list = qobject_cast<DayOverflowList *>(QApplication::focusWidget());
    QVERIFY(list);
    QCOMPARE(focusedName(*list), u"買い物、3月9日 月曜日、未完了"_s);
    press(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    finishDeferredFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    QCOMPARE(focusedName(*widget), count);
}

// Whether a completed task keeps its place: the rows put it after the open
// ones, where the count takes it; the day's list shows every item.
static void addGridRowsWithCompletedTaskShown()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("completedStaysShown");

    QTest::newRow("all-day row") << u"all-day row"_s << false;
    QTest::newRow("month grid") << u"month grid"_s << false;
    QTest::newRow("overflow list") << u"overflow list"_s << true;
}

void tst_CalendarGridAccess::toggleCompletesTheTaskInTheStore_data()
{
    addGridRowsWithCompletedTaskShown();
}

void tst_CalendarGridAccess::toggleCompletesTheTaskInTheStore()
{
    QFETCH(QString, grid);
    QFETCH(bool, completedStaysShown);
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    const auto find = [face](const QString &name) -> QAccessibleInterface * {
        for (int index = 0; index < face->childCount(); ++index) {
            if (face->child(index)->text(QAccessible::Name) == name)
                return face->child(index);
        }
        return nullptr;
    };
    QAccessibleInterface *item = find(u"報告書、3月9日 月曜日、未完了"_s);
    QVERIFY(item);
    QVERIFY(!item->child(0)->state().checked);

    actionsOf(item)->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();

    const auto stored = m_f->context->fetchByKey<TaskRecord>(u"task-2"_s);
    QVERIFY(stored);
    QCOMPARE(stored->status(), TaskRecord::statusCompleted);
    QCOMPARE(m_f->taskRowCount(), 1);
    // No popover opened on the way: toggling is not pressing.
    QCOMPARE(takeOpened(*widget), QString());
    QVERIFY(!find(u"報告書、3月9日 月曜日、未完了"_s));
    QAccessibleInterface *done = find(u"報告書、3月9日 月曜日、完了"_s);
    QCOMPARE(done != nullptr, completedStaysShown);
    if (!done)
        return;
    QVERIFY(done->child(0)->state().checked);
    QCOMPARE(actionsOf(done)->localizedActionName(QAccessibleActionInterface::toggleAction()),
             u"報告書を未完了に戻す"_s);
    QCOMPARE(done->child(0)->text(QAccessible::Name), u"報告書を未完了に戻す"_s);
}

// Tab reaches the hour grid; Down keeps to the day in time order, Right and
// Left cross to the nearest item of the next day and back; Enter opens the
// details, and Escape closes them and gives focus back to the same item.
void tst_CalendarGridAccess::keysWalkTheHourGridAndComeBackFromThePopover()
{
    showWeek();
    WeekTimeGridCanvas &canvas = *screen().weekTimeGrid()->canvas();
    for (int tabs = 0; tabs < 100 && QApplication::focusWidget() != &canvas; ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &canvas);
    QCOMPARE(focusedName(canvas), meeting);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&canvas);
    QVERIFY(face->child(canvas.accessibleFocusedItem())->state().focused);

    press(Qt::Key_Down);
    QCOMPARE(focusedName(canvas), untitled);
    press(Qt::Key_Down);
    QCOMPARE(focusedName(canvas), untitled);
    press(Qt::Key_Right);
    QCOMPARE(focusedName(canvas), interview);
    press(Qt::Key_Left);
    QCOMPARE(focusedName(canvas), meeting);

    press(Qt::Key_Return);
    EventDetailPopover *popover = canvas.popovers().eventPopover();
    QVERIFY(popover && popover->isVisible());
    QCOMPARE(popover->shownEvent()->title(), u"定例会議"_s);

    press(Qt::Key_Escape);
    QTRY_VERIFY(!canvas.popovers().eventPopover());
    QCOMPARE(QApplication::focusWidget(), &canvas);
    QCOMPARE(focusedName(canvas), meeting);
}

void tst_CalendarGridAccess::spaceOnTheMarkCompletesEnterOpens_data()
{
    addGridRowsWithCompletedTaskShown();
}

// The keys reach a task on its completion mark, as in the lists: Enter opens
// its details and Space completes it; Right steps onto the task itself,
// where Space opens the details too, and Left steps back.
void tst_CalendarGridAccess::spaceOnTheMarkCompletesEnterOpens()
{
    QFETCH(QString, grid);
    QFETCH(bool, completedStaysShown);
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    for (int tabs = 0; tabs < 100 && QApplication::focusWidget() != widget; ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), widget);
    // Monday holds the first items of the week and of the month.
    for (int steps = 0; steps < 8 && focusedName(*widget) != u"報告書、3月9日 月曜日、未完了";
         ++steps)
        press(Qt::Key_Down);
    QCOMPARE(focusedName(*widget), u"報告書、3月9日 月曜日、未完了"_s);

    const auto stored = m_f->context->fetchByKey<TaskRecord>(u"task-2"_s);
    press(Qt::Key_Return);
    QCOMPARE(takeOpened(*widget), u"task"_s);
    QCOMPARE(stored->status(), TaskRecord::statusNeedsAction);

    press(Qt::Key_Right);
    press(Qt::Key_Space);
    QCOMPARE(takeOpened(*widget), u"task"_s);
    QCOMPARE(stored->status(), TaskRecord::statusNeedsAction);

    press(Qt::Key_Left);
    press(Qt::Key_Space);
    QCOMPARE(stored->status(), TaskRecord::statusCompleted);
    QCOMPARE(takeOpened(*widget), QString());
    QCOMPARE(QApplication::focusWidget(), widget);
    // Focus follows the task while it is shown, else keeps its place.
    if (completedStaysShown)
        QCOMPARE(focusedName(*widget), u"報告書、3月9日 月曜日、完了"_s);
    else
        QCOMPARE(focusedName(*widget), u"無題のタスク、3月9日 月曜日、未完了"_s);
}

void tst_CalendarGridAccess::pointingHandOverCompletionMarks_data()
{
    QTest::addColumn<QString>("grid");

    QTest::newRow("all-day row") << u"all-day row"_s;
    QTest::newRow("month grid") << u"month grid"_s;
    QTest::newRow("overflow list") << u"overflow list"_s;
}

void tst_CalendarGridAccess::pointingHandOverCompletionMarks()
{
    QFETCH(QString, grid);
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    const auto &items = dynamic_cast<const AccessibleGridItems &>(*widget);
    std::optional<AccessibleGridItems::Item> task;
    for (int index = 0; index < items.accessibleItemCount() && !task; ++index) {
        if (auto item = items.accessibleItem(index); item && !item->markRect.isEmpty())
            task = item;
    }
    QVERIFY(task);
    const auto hover = [widget](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        return widget->testAttribute(Qt::WA_SetCursor) ? widget->cursor().shape() : Qt::ArrowCursor;
    };
    QCOMPARE(hover(task->markRect.center()), Qt::PointingHandCursor);
    QCOMPARE(hover(QPoint(task->rect.right() - 2, task->rect.center().y())), Qt::ArrowCursor);
    QCOMPARE(hover(task->markRect.center()), Qt::PointingHandCursor);
    QCOMPARE(hover(QPoint(widget->width() - 1, widget->height() - 1)), Qt::ArrowCursor);
}

void tst_CalendarGridAccess::focusRingShowsOnTheGridAndItsItem_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("dark");

    for (const bool dark : {false, true}) {
        const QString look = dark ? u" dark"_s : u" light"_s;
        for (const QString &grid :
             {u"hour grid"_s, u"all-day row"_s, u"month grid"_s, u"overflow list"_s})
            QTest::newRow(qPrintable(grid + look)) << grid << dark;
    }
}

// With focus the grid's edge and the ring around its current item change
// colour; without it they are as painted before.
void tst_CalendarGridAccess::focusRingShowsOnTheGridAndItsItem()
{
    QFETCH(QString, grid);
    QFETCH(bool, dark);
    DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                       : DorvikTheme::ColorScheme::light);
    const auto restoreScheme = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    QWidget *widget = shownGrid(grid);
    QVERIFY(widget);
    // The window starts with the keys on its grid; the picture without them
    // is taken with them on the side bar.
    m_f->view->findChild<QWidget *>(u"sidebarCalendar"_s)->setFocus(Qt::TabFocusReason);
    const QImage before = widget->grab().toImage();
    for (int tabs = 0; tabs < 100 && QApplication::focusWidget() != widget; ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), widget);
    const QImage focused = widget->grab().toImage();

    const auto &items = dynamic_cast<const AccessibleGridItems &>(*widget);
    // The keys reach a task on its completion mark, any other item on itself.
    const auto focusedItem = items.accessibleItem(items.accessibleFocusedItem());
    const QRect item = focusedItem->markRect.isEmpty() ? focusedItem->rect : focusedItem->markRect;
    const QRect visible = widget->visibleRegion().boundingRect();
    const qreal scale = focused.devicePixelRatio();
    const auto changed = [&](QPoint point) {
        const QPoint pixel = (QPointF(point) * scale).toPoint();
        return focused.pixel(pixel) != before.pixel(pixel);
    };
    QVERIFY(changed(QPoint(visible.left() + 1, visible.center().y())));
    QVERIFY(changed(QPoint(item.center().x(), item.bottom() + 3)));
    // The ring's colour stands out from what it rings.
    const QColor ring =
        focused.pixelColor((QPointF(visible.left() + 1, visible.center().y()) * scale).toPoint());
    QVERIFY(ring.blue() > ring.red() + 40);
}

QWidget *tst_CalendarGridAccess::focusedOn(const QString &grid, const QString &name)
{
    QWidget *widget = shownGrid(grid);
    if (!widget)
        return nullptr;
    widget->activateWindow();
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Down through a day, then Right to the next day's first item; the keys
    // start on today, so an item before it is sought to the Left after that.
    for (const Qt::Key nextDay : {Qt::Key_Right, Qt::Key_Left}) {
        for (int step = 0; step < 40 && focusedName(*widget) != name; ++step) {
            const QString before = focusedName(*widget);
            QTest::keyClick(widget, Qt::Key_Down);
            if (focusedName(*widget) == before) {
                QTest::keyClick(widget, nextDay);
                for (int up = 0; up < 10; ++up)
                    QTest::keyClick(widget, Qt::Key_Up);
            }
        }
    }
    return focusedName(*widget) == name ? widget : nullptr;
}

void tst_CalendarGridAccess::menuKeyOpensTheItemMenu_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("firstAction");
    for (const auto &[key, keyName] :
         {std::pair(int(Qt::Key_Menu), "menu key"), {int(Qt::Key_F10), "Shift+F10"}}) {
        const auto row = [&](const char *grid) { return &QTest::addRow("%s, %s", grid, keyName); };
        *row("hour grid") << u"hour grid"_s << meeting << key << u"削除"_s;
        *row("all-day row") << u"all-day row"_s << u"報告書、3月9日 月曜日、未完了"_s << key
                            << u"削除"_s;
        *row("month grid") << u"month grid"_s << u"報告書、3月9日 月曜日、未完了"_s << key
                           << u"削除"_s;
        *row("overflow list") << u"overflow list"_s << trip << key << u"削除"_s;
    }
}

// The menu a right click opens, opened from the keyboard on the focused item.
void tst_CalendarGridAccess::menuKeyOpensTheItemMenu()
{
    QFETCH(QString, grid);
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(QString, firstAction);
    QWidget *widget = focusedOn(grid, item);
    QVERIFY(widget);
    QTest::keyClick(widget, Qt::Key(key), key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QVERIFY(!menu->actions().isEmpty());
    QCOMPARE(menu->actions().first()->text(), firstAction);
    // Opened on its first item, which a reader then says: else it heard
    // nothing until the first Down.
    QTRY_COMPARE(menu->activeAction(), menu->actions().first());
    menu->close();
    // Back to where the item is: the window, or the overflow list's own
    // popover, which the menu leaves open.
    QWidget *home = widget->window()->windowType() == Qt::Popup ? widget->window() : nullptr;
    QTRY_COMPARE(QApplication::activePopupWidget(), home);
}

void tst_CalendarGridAccess::popoverIsANamedDialogOfTheApplication_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QStringList>("readable");
    QTest::newRow("event")
        << u"hour grid"_s << meeting << u"定例会議"_s << u"eventTitle"_s
        << QStringList{
               u"定例会議"_s,      u"開始"_s,  u"2026年3月9日月曜日"_s, u"10:00"_s,
               u"終了"_s,          u"11:00"_s, u"山田 太郎"_s,          u"本社 12階 大会議室"_s,
               u"議題は来期計画"_s};
    QTest::newRow("task") << u"month grid"_s << u"報告書、3月9日 月曜日、未完了"_s << u"報告書"_s
                          << u"taskCompletionMark"_s
                          << QStringList{u"タスクを完了にする"_s, u"報告書"_s, u"未完了"_s,
                                         u"2026-03-09"_s};
    QTest::newRow("day") << u"all-day row"_s << u"ほか 2 件、3月9日 月曜日"_s << u"3月9日 月曜日"_s
                         << u"dayOverflowList"_s << QStringList{u"3月9日 月曜日"_s, trip};
}

// An open popover is a dialog of the application, named after what it
// shows, whose texts a reader reaches; the keyboard starts on its first
// element that means something, and never on a button.
void tst_CalendarGridAccess::popoverIsANamedDialogOfTheApplication()
{
    QFETCH(QString, grid);
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, focused);
    QFETCH(QStringList, readable);
    const auto event = m_f->context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(CalendarEditFixture::calendarID, u"evt-a"_s));
    QVERIFY(event);
    event->setLocation(u"本社 12階 大会議室"_s);
    event->setNotes(u"議題は来期計画"_s);
    event->setCollaborationJSON(QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{u"organizer"_s, QJsonObject{{u"displayName"_s, u"山田 太郎"_s}}}})
            .toJson(QJsonDocument::Compact)));
    event->setCollaborationSynced(true);
    m_f->context->save();
    showStoredRecords();

    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    const int windows = application->childCount();
    QWidget *widget = focusedOn(grid, item);
    QVERIFY(widget);
    press(Qt::Key_Return);
    QWidget *popover = QApplication::activePopupWidget();
    QVERIFY(popover);
    finishDeferredFocus();

    QCOMPARE(application->childCount(), windows + 1);
    QAccessibleInterface *dialog = application->child(windows);
    QVERIFY(dialog);
    QCOMPARE(dialog->object(), popover);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), name);
    QCOMPARE(application->indexOfChild(dialog), windows);
    QCOMPARE(dialog->parent()->object(), qApp);

    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QAccessibleInterface *focus = application->focusChild();
    while (focus && focus->focusChild() && focus->focusChild() != focus)
        focus = focus->focusChild();
    QVERIFY(focus);
    QVERIFY(!focus->text(QAccessible::Name).isEmpty());

    QStringList texts;
    collectTexts(dialog, texts);
    for (const QString &text : readable)
        QVERIFY2(texts.contains(text), qPrintable(text + u" not in "_s + texts.join(u'|')));
    // Every stop of the keys in it reads a name, its scrolled body's too.
    for (QWidget *stop : popover->findChildren<QWidget *>()) {
        if (stop->isVisible() && stop->isEnabled() && (stop->focusPolicy() & Qt::TabFocus))
            QVERIFY2(
                !QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).isEmpty(),
                qPrintable(stop->objectName()));
    }

    press(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(application->childCount(), windows);
}

// In the month grid a task opens its details, where Tab is not needed: the
// keyboard starts on the completion mark, Space completes the task and the
// popover shows it done; Escape goes back to the item.
void tst_CalendarGridAccess::popoverMarkCompletesByKeyboard()
{
    QWidget *grid = focusedOn(u"month grid"_s, u"報告書、3月9日 月曜日、未完了"_s);
    QVERIFY(grid);
    press(Qt::Key_Return);
    TaskDetailPopover *popover = screen().monthGrid()->popovers().taskPopover();
    QVERIFY(popover && popover->isVisible());
    finishDeferredFocus();
    QCOMPARE(QApplication::focusWidget()->objectName(), u"taskCompletionMark"_s);
    press(Qt::Key_Space);
    const auto stored = m_f->context->fetchByKey<TaskRecord>(u"task-2"_s);
    QTRY_COMPARE(stored->status(), TaskRecord::statusCompleted);
    QVERIFY(popover->isVisible());
    QWidget *mark = QApplication::focusWidget();
    QVERIFY(mark);
    QCOMPARE(mark->objectName(), u"taskCompletionMark"_s);
    QCOMPARE(mark->accessibleName(), u"タスクを未完了にする"_s);
    QCOMPARE(popover->findChild<QLabel *>(u"taskState"_s)->text(), u"完了"_s);
    // Tab goes round the popover's three buttons: the body, with nothing to
    // scroll here, is no stop.
    QStringList stops;
    for (int tab = 0; tab < 3; ++tab) {
        press(Qt::Key_Tab);
        stops.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(stops, (QStringList{u"deleteButton"_s, u"editButton"_s, u"taskCompletionMark"_s}));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!screen().monthGrid()->popovers().taskPopover());
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(m_f->taskRowCount(), 1);
}

void tst_CalendarGridAccess::editInThePopoverTakesTheKeysStraightOn_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("task") << u"報告書、3月9日 月曜日、未完了"_s;
    QTest::newRow("event") << interview;
}

// 編集 in a popover closes it and opens the editor: a reader hears the keys
// arrive in the editor, not pass through the grid's item on their way.
void tst_CalendarGridAccess::editInThePopoverTakesTheKeysStraightOn()
{
    QFETCH(QString, item);
    QWidget *grid = focusedOn(u"month grid"_s, item);
    QVERIFY(grid);
    press(Qt::Key_Return);
    finishDeferredFocus();
    for (int tab = 0; tab < 10 && QApplication::focusWidget()->objectName() != u"editButton"_s;
         ++tab)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"editButton"_s);
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // What goes out to a reader on the bus, as the application sends it.
    ItemFocusEvents::install();
    press(Qt::Key_Space);
    QDialog *sheet = nullptr;
    QTRY_VERIFY((sheet = m_f->view->taskEditor().sheet()
                             ? static_cast<QDialog *>(m_f->view->taskEditor().sheet())
                             : m_f->view->eventEditor().sheet()) &&
                sheet->isAncestorOf(QApplication::focusWidget()));
    finishDeferredFocus();
    QStringList heard;
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type == QAccessible::Focus)
            heard.append((event.owner ? event.owner->objectName() : QString()) + u": "_s +
                         event.name);
    }
    QVERIFY2(!heard.isEmpty(), "the editor's field is heard");
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type == QAccessible::Focus)
            QVERIFY2(event.owner && (event.owner == sheet ||
                                     sheet->isAncestorOf(qobject_cast<QWidget *>(event.owner))),
                     qPrintable(heard.join(u" | "_s)));
    }
    // Closed, the editor leaves the keys where they were before the popover.
    sheet->reject();
    m_f->view->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), grid);
}

void tst_CalendarGridAccess::aTaskReadsAsItsMarkAndItself_data()
{
    addGridRowsWithCompletedTaskShown();
}

// A task is two objects to a reader, as it is two stops to the keys: its
// circle, a check box that Space ticks, and the task itself, which Space
// opens. The keys are told on the one they stand on.
void tst_CalendarGridAccess::aTaskReadsAsItsMarkAndItself()
{
    const QString report = u"報告書、3月9日 月曜日、未完了"_s;
    QFETCH(QString, grid);
    QWidget *widget = focusedOn(grid, report);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface *item = face->focusChild() ? face->focusChild()->parent() : nullptr;
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Name), report);
    QCOMPARE(item->childCount(), 2);
    QAccessibleInterface *mark = item->child(0);
    QAccessibleInterface *body = item->child(1);
    QCOMPARE(mark->role(), QAccessible::CheckBox);
    QCOMPARE(mark->text(QAccessible::Name), u"報告書を完了にする"_s);
    QVERIFY(mark->state().checkable && !mark->state().checked);
    QVERIFY(item->rect().contains(mark->rect()));
    QCOMPARE(body->role(), QAccessible::Button);
    QCOMPARE(body->text(QAccessible::Name), report);
    QCOMPARE(body->text(QAccessible::Description), u"クリックすると詳細を表示します"_s);
    QCOMPARE(mark->parent(), item);
    QCOMPARE(item->indexOfChild(body), 1);
    // The keys stand on the circle first.
    QCOMPARE(face->focusChild(), mark);
    QVERIFY(mark->state().focused && !body->state().focused);
    QVERIFY(!item->state().checkable);

    HeardEvents heard;
    QTest::keyClick(widget, Qt::Key_Right);
    QCOMPARE(face->focusChild(), body);
    QCOMPARE(heard.about(QAccessible::uniqueId(body), QAccessible::Focus).size(), 1);
    QTest::keyClick(widget, Qt::Key_Left);
    QCOMPARE(heard.about(QAccessible::uniqueId(mark), QAccessible::Focus).size(), 1);

    body->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(takeOpened(*widget), u"task"_s);
    const auto stored = m_f->context->fetchByKey<TaskRecord>(u"task-2"_s);
    QCOMPARE(stored->status(), TaskRecord::statusNeedsAction);
    mark->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    QCOMPARE(stored->status(), TaskRecord::statusCompleted);
    QCOMPARE(takeOpened(*widget), QString());
}

void tst_CalendarGridAccess::spaceTellsTheNewStateOrTheNewStop_data()
{
    addGridRowsWithCompletedTaskShown();
}

// Space on a task's circle says what it did: the keys follow the task, and
// a reader hears where they now stand. A task still shown after its
// completion stands after the open ones, so the keys reach its circle there,
// ticked; one that leaves the grid gives its place to the next task. The
// object the keys left reads the task now standing in its place, and says so.
void tst_CalendarGridAccess::spaceTellsTheNewStateOrTheNewStop()
{
    QFETCH(QString, grid);
    QFETCH(bool, completedStaysShown);
    QWidget *widget = focusedOn(grid, u"報告書、3月9日 月曜日、未完了"_s);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface *mark = face->focusChild();
    QVERIFY(mark);
    const QAccessible::Id itemID = QAccessible::uniqueId(mark->parent());

    HeardEvents heard;
    QTest::keyClick(widget, Qt::Key_Space);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(m_f->context->fetchByKey<TaskRecord>(u"task-2"_s)->status(),
             TaskRecord::statusCompleted);
    const QList<HeardEvents::Event> moves = heard.about(widget, QAccessible::Focus);
    QCOMPARE(moves.size(), 1);
    QAccessibleInterface *now = face->focusChild();
    QVERIFY(now);
    QCOMPARE(moves.first().id, QAccessible::uniqueId(now));
    QCOMPARE(now->role(), QAccessible::CheckBox);
    QCOMPARE(now->state().checked, completedStaysShown);
    QCOMPARE(now->parent()->text(QAccessible::Name),
             completedStaysShown ? u"報告書、3月9日 月曜日、完了"_s
                                 : u"無題のタスク、3月9日 月曜日、未完了"_s);
    const QList<HeardEvents::Event> names = heard.about(itemID, QAccessible::NameChanged);
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.first().name, u"無題のタスク、3月9日 月曜日、未完了"_s);
}

void tst_CalendarGridAccess::keysStayOnTheDayOfACompletedTask_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("month grid") << u"month grid"_s;
    QTest::newRow("all-day row") << u"all-day row"_s;
}

// Space on the circle of a day's last task completes it and takes it out
// of the grid: the keys stay on its day, on the item now nearest its place,
// and a reader hears what was done. They went to whatever took the task's
// index, the next day's first item.
void tst_CalendarGridAccess::keysStayOnTheDayOfACompletedTask()
{
    QFETCH(QString, grid);
    const QDate wednesday = monday.addDays(2);
    addTask(u"task-w1"_s, u"見積"_s, wednesday);
    addTask(u"task-w2"_s, u"検収"_s, wednesday);
    showStoredRecords();
    const QString estimate = u"見積、3月11日 水曜日、未完了"_s;
    const QString check = u"検収、3月11日 水曜日、未完了"_s;
    QWidget *widget = focusedOn(grid, estimate);
    QVERIFY(widget);
    QTest::keyClick(widget, Qt::Key_Down);
    if (focusedName(*widget) != check)
        QTest::keyClick(widget, Qt::Key_Up);
    const QString last = focusedName(*widget);
    const QString other = last == check ? estimate : check;
    QVERIFY(m_f->view->focusWidget() == widget);

    HeardEvents heard;
    QTest::keyClick(widget, Qt::Key_Space);
    // Past the moment a completed task stays shown as done.
    m_f->clock->advance(std::chrono::seconds(1));
    QTRY_COMPARE(focusedName(*widget), other);
    QTRY_VERIFY(!heard.about(widget, QAccessible::Focus).isEmpty());
    QAccessibleInterface *now = QAccessible::queryAccessibleInterface(widget)->focusChild();
    QVERIFY(now);
    const QList<HeardEvents::Event> moves = heard.about(widget, QAccessible::Focus);
    QCOMPARE(moves.last().id, QAccessible::uniqueId(now));
    QStringList said;
    for (const HeardEvents::Event &event : heard.about(m_f->view.get(), QAccessible::ObjectShow))
        said.append(event.name);
    QCOMPARE(said, QStringList{u"「"_s + last.section(u'、', 0, 0) + u"」を完了にしました"_s});
}

void tst_CalendarGridAccess::startOn(QDate today)
{
    // Set before signing in, while nothing sleeps on the clock yet.
    m_f.reset();
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->clock->setNow(at(today, QTime(8, 0)));
    m_f->signedInWindow();
    addSampleWeek();
    showStoredRecords();
}

void tst_CalendarGridAccess::aMultiDayEventIsRingedOnEveryDay_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("all-day row") << u"all-day row"_s;
    QTest::newRow("month grid") << u"month grid"_s;
}

// An event over several days is one stop, ringed on every day it stands
// in, not only on its first.
void tst_CalendarGridAccess::aMultiDayEventIsRingedOnEveryDay()
{
    QFETCH(QString, grid);
    const QDate wednesday = monday.addDays(2);
    const auto trip = m_f->context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(CalendarEditFixture::calendarID, u"evt1"_s));
    QVERIFY(trip);
    trip->setTitle(u"出張（大阪）"_s);
    trip->setStartDateKey(wednesday.toString(Qt::ISODate));
    trip->setEndDateKey(wednesday.addDays(3).toString(Qt::ISODate));
    m_f->context->save();
    showStoredRecords();
    const QString stop = u"出張（大阪）、3月11日 水曜日、終日、1日目/3日"_s;
    QWidget *widget = focusedOn(grid, stop);
    QVERIFY(widget);
    const auto &items = dynamic_cast<const AccessibleGridItems &>(*widget);
    const QString key = items.accessibleItem(items.accessibleFocusedItem())->key;
    const QString identity = key.left(key.lastIndexOf(u'@'));
    QList<QRect> parts;
    for (int index = 0; index < items.accessibleItemCount(); ++index) {
        const auto item = items.accessibleItem(index);
        if (item && item->key.startsWith(identity + u'@'))
            parts.append(item->rect);
    }
    QCOMPARE(parts.size(), 3);
    const QImage ringed = widget->grab().toImage();
    // The same grid with the keys on another item.
    press(Qt::Key_Left);
    QVERIFY(focusedName(*widget) != stop);
    const QImage elsewhere = widget->grab().toImage();
    const qreal scale = ringed.devicePixelRatio();
    for (const QRect &part : std::as_const(parts)) {
        const QPoint below = (QPointF(part.center().x(), part.bottom() + 2) * scale).toPoint();
        QVERIFY2(ringed.pixel(below) != elsewhere.pixel(below),
                 qPrintable(u"day at x %1"_s.arg(part.center().x())));
    }
}

// The day's list rings the row the keys are on and no other, though its
// events share a calendar whose address holds an "@".
void tst_CalendarGridAccess::theDaysListRingsOnlyTheRowTheKeysAreOn()
{
    const QString id = u"evt-training"_s;
    const QString calendar = CalendarEditFixture::calendarID;
    m_f->context->insert(std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, u"研修"_s, std::nullopt,
        std::nullopt, monday.toString(Qt::ISODate), monday.addDays(1).toString(Qt::ISODate), true,
        false, std::nullopt, u"2025-03-01T00:00:00.000Z"_s, std::nullopt));
    m_f->context->save();
    showStoredRecords();
    auto *list = qobject_cast<DayOverflowList *>(shownGrid(u"overflow list"_s));
    QVERIFY(list);
    finishDeferredFocus();
    QCOMPARE(QApplication::focusWidget(), list);
    // The keys on the last of the day's events, the others before it.
    const int count = list->accessibleItemCount();
    int events = 0;
    int last = -1;
    for (int index = 0; index < count; ++index) {
        if (list->accessibleItem(index)->key.contains(CalendarEditFixture::calendarID)) {
            ++events;
            last = index;
        }
    }
    QVERIFY(events >= 2);
    for (int step = 0; step < count && list->accessibleFocusedItem() != last; ++step)
        press(Qt::Key_Down);
    const int current = list->accessibleFocusedItem();
    QCOMPARE(current, last);

    const QImage shown = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = shown.devicePixelRatio();
    const QRgb ring = DorvikPalette::focusRing(list->palette()).rgb();
    // In the gaps above and below each row, where a ring round it runs; a
    // gap beside the ringed row shows that row's ring.
    const auto ringedAt = [&](int index, bool above) {
        const QRect row = list->accessibleItem(index)->rect;
        const QPointF point(row.center().x(), above ? row.top() - 3 : row.bottom() + 3);
        return shown.pixel((point * scale).toPoint()) == ring;
    };
    QVERIFY(ringedAt(current, true));
    for (int index = 0; index < count; ++index) {
        if (index == current)
            continue;
        const QString name = list->accessibleItem(index)->name;
        if (index > 0 && index - 1 != current)
            QVERIFY2(!ringedAt(index, true), qPrintable(name));
        if (index + 1 < count && index + 1 != current)
            QVERIFY2(!ringedAt(index, false), qPrintable(name));
    }
}

void tst_CalendarGridAccess::ctrlTTakesTheKeysToToday_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("away");
    QTest::newRow("month grid") << u"month grid"_s << u"ジム、3月13日 金曜日、未完了"_s;
    QTest::newRow("hour grid") << u"hour grid"_s << meeting;
}

// Ctrl+T shows today and puts the keys on its first item, which a reader
// hears; the ring stayed on the item it was on, elsewhere in the period.
void tst_CalendarGridAccess::ctrlTTakesTheKeysToToday()
{
    QFETCH(QString, grid);
    QFETCH(QString, away);
    startOn(monday.addDays(1));
    QWidget *widget = focusedOn(grid, away);
    QVERIFY(widget);
    press(Qt::Key_Right, Qt::ControlModifier);
    press(Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(focusedName(*widget), away);

    HeardEvents heard;
    press(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), widget);
    QCOMPARE(focusedName(*widget), interview);
    const QList<HeardEvents::Event> moves = heard.about(widget, QAccessible::Focus);
    QVERIFY(!moves.isEmpty());
    QCOMPARE(moves.constLast().name, interview);
}

void tst_CalendarGridAccess::anotherWeeksItemIsScrolledIntoView_data()
{
    QTest::addColumn<QTime>("start");
    QTest::newRow("late at night") << QTime(22, 0);
    QTest::newRow("early morning") << QTime(1, 0);
}

// Ctrl+Right shows the next week, where the item the keys were on is not:
// they go to that week's item, which must come into view, or the ring and
// what a reader hears are off the screen.
void tst_CalendarGridAccess::anotherWeeksItemIsScrolledIntoView()
{
    QFETCH(QTime, start);
    addTimedEvent(u"evt-next"_s, u"夜間作業"_s, monday.addDays(8), start);
    showStoredRecords();
    QWidget *widget = focusedOn(u"hour grid"_s, meeting);
    QVERIFY(widget);
    auto *scroll = screen().weekTimeGrid()->scrollView();

    press(Qt::Key_Right, Qt::ControlModifier);
    finishDeferredFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    QVERIFY2(focusedName(*widget).startsWith(u"夜間作業"_s), qPrintable(focusedName(*widget)));
    const auto &items = dynamic_cast<const AccessibleGridItems &>(*widget);
    const QRect item = items.accessibleItem(items.accessibleFocusedItem())->rect;
    const QRect inView(widget->mapTo(scroll->viewport(), item.topLeft()), item.size());
    QVERIFY2(
        scroll->viewport()->rect().contains(inView),
        qPrintable(
            u"item at %1, view %2 high"_s.arg(inView.top()).arg(scroll->viewport()->height())));
}

// Ctrl+N and Return in the title make an event, and the keys go on to it
// in the grid they came from, where a reader hears it.
void tst_CalendarGridAccess::theKeysGoToWhatCtrlNMade()
{
    startOn(monday.addDays(1));
    QWidget *widget = focusedOn(u"month grid"_s, interview);
    QVERIFY(widget);
    // Ctrl+N is the application menu's "予定を追加", which this window-only
    // fixture has no menu bar for: the window gets what that command sends.
    QCOMPARE(m_f->view->handleQuickEventNotification({}), std::nullopt);
    CapturePanel *panel = nullptr;
    QTRY_VERIFY((panel = m_f->view->quickCapture().openPanel()));
    QLineEdit *title = nullptr;
    QTRY_VERIFY((title = qobject_cast<QLineEdit *>(QApplication::focusWidget())) &&
                panel->isAncestorOf(title));
    // Typed as an input method commits it: QTest types Latin-1 keys only.
    title->insert(u"ヨガ教室"_s);

    HeardEvents heard;
    QTest::keyClick(title, Qt::Key_Return);
    QTRY_VERIFY(!m_f->view->quickCapture().openPanel());
    finishDeferredFocus();
    QCOMPARE(QApplication::focusWidget(), widget);
    QVERIFY2(focusedName(*widget).startsWith(u"ヨガ教室、"_s), qPrintable(focusedName(*widget)));
    const QList<HeardEvents::Event> moves = heard.about(widget, QAccessible::Focus);
    QVERIFY(!moves.isEmpty());
    QCOMPARE(moves.constLast().name, focusedName(*widget));
}

void tst_CalendarGridAccess::aTaskWithoutADayIsHeardMade_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("month grid, Return") << u"month grid"_s << interview << false;
    QTest::newRow("hour grid, 追加") << u"hour grid"_s << interview << true;
}

// Ctrl+Shift+N and Return (or 追加) make a task without a day, which no grid
// shows: the keys stay where they were, and a reader hears it was made.
void tst_CalendarGridAccess::aTaskWithoutADayIsHeardMade()
{
    QFETCH(QString, grid);
    QFETCH(QString, item);
    QFETCH(bool, byButton);
    startOn(monday.addDays(1));
    QWidget *widget = focusedOn(grid, item);
    QVERIFY(widget);
    QCOMPARE(m_f->view->handleQuickTaskNotification({}), std::nullopt);
    CapturePanel *panel = nullptr;
    QTRY_VERIFY((panel = m_f->view->quickCapture().openPanel()));
    QLineEdit *title = nullptr;
    QTRY_VERIFY((title = qobject_cast<QLineEdit *>(QApplication::focusWidget())) &&
                panel->isAncestorOf(title));
    title->insert(u"牛乳を買う"_s);

    HeardEvents heard;
    QPushButton *add = nullptr;
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (button->text() == u"追加" && button->isVisible())
            add = button;
    }
    QVERIFY(add);
    if (byButton) {
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
    } else {
        QTest::keyClick(title, Qt::Key_Return);
    }
    QTRY_VERIFY(!m_f->view->quickCapture().openPanel());
    finishDeferredFocus();
    QList<std::shared_ptr<TaskRecord>> made;
    for (const auto &task : m_f->context->fetch<TaskRecord>()) {
        if (task->title() == u"牛乳を買う")
            made.append(task);
    }
    QCOMPARE(made.size(), 1);
    QVERIFY(!made.first()->dueDateKey());
    QCOMPARE(QApplication::focusWidget(), widget);
    const QList<HeardEvents::Event> said = heard.about(m_f->view.get(), QAccessible::ObjectShow);
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().name, QuickCapturePresenter::addedText.arg(u"牛乳を買う"_s));
}

void tst_CalendarGridAccess::theGridsFocusIsItsItems_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("item");
    QTest::newRow("hour grid") << u"hour grid"_s << meeting;
    QTest::newRow("all-day row") << u"all-day row"_s << u"報告書、3月9日 月曜日、未完了"_s;
    QTest::newRow("month grid") << u"month grid"_s << interview;
    QTest::newRow("overflow list") << u"overflow list"_s << trip;
}

// Qt says a grid took the keys after the grid told its item (Tab in, back
// from a popover, a menu or search): a reader ended on the grid. What goes
// out is the item, once.
void tst_CalendarGridAccess::theGridsFocusIsItsItems()
{
    QFETCH(QString, grid);
    QFETCH(QString, item);
    QWidget *widget = focusedOn(grid, item);
    QVERIFY(widget);
    QAccessibleEvent gridTookTheKeys(widget, QAccessible::Focus);

    QAccessibleInterface *stop = ItemFocusEvents::stopToTell(gridTookTheKeys, {});
    QVERIFY(stop);
    QVERIFY(!stop->object());
    QCOMPARE(QAccessible::uniqueId(stop),
             QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)->focusChild()));
    const QString name = stop->text(QAccessible::Name);
    QVERIFY2(name == item || stop->parent()->text(QAccessible::Name) == item, qPrintable(name));
    QCOMPARE(ItemFocusEvents::stopToTell(gridTookTheKeys, {QAccessible::uniqueId(stop), name}),
             nullptr);

    // Any other widget goes out as itself.
    QLineEdit field;
    QAccessibleEvent fieldTookTheKeys(&field, QAccessible::Focus);
    QCOMPARE(ItemFocusEvents::stopToTell(fieldTookTheKeys, {}),
             QAccessible::queryAccessibleInterface(&field));
}

void tst_CalendarGridAccess::aReusedObjectIsToldBeforeItHasTheKeys_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("change");
    for (const QString &grid : {u"all-day row"_s, u"month grid"_s, u"overflow list"_s}) {
        QTest::addRow("%s, completed and undone", qPrintable(grid)) << grid << u"toggle"_s;
        QTest::addRow("%s, renamed elsewhere", qPrintable(grid)) << grid << u"rename"_s;
    }
}

// A grid's objects read whatever item stands at their place, and a reader
// keeps what it last read of an object until told it changed. Complete a
// task by Space, undo it, and step on; or step away while another device
// renames it, and back: every object the keys reach must have been told its
// new name and state before its focus event, or the reader speaks another
// task than the ringed one.
void tst_CalendarGridAccess::aReusedObjectIsToldBeforeItHasTheKeys()
{
    QFETCH(QString, grid);
    QWidget *widget = focusedOn(grid, u"報告書、3月9日 月曜日、未完了"_s);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    // What the reader knows: every object, as it read them walking the tree.
    QHash<QAccessible::Id, QString> known;
    HeardEvents::readTree(face, known);

    HeardEvents heard;
    QFETCH(QString, change);
    if (change == u"rename"_s) {
        // Another device's rename arrives while the keys are elsewhere; the
        // object at that place then reads the new title.
        QTest::keyClick(widget, Qt::Key_Right);
        finishDeferredFocus();
        m_f->context->fetchByKey<TaskRecord>(u"task-2"_s)->setTitle(u"報告書（改）"_s);
        m_f->context->save();
        showStoredRecords();
        QTest::keyClick(widget, Qt::Key_Left);
    } else {
        QTest::keyClick(widget, Qt::Key_Space);
        QCOMPARE(m_f->context->fetchByKey<TaskRecord>(u"task-2"_s)->status(),
                 TaskRecord::statusCompleted);
        m_f->view->undoHistory().stack().undo();
        QCOMPARE(m_f->context->fetchByKey<TaskRecord>(u"task-2"_s)->status(),
                 TaskRecord::statusNeedsAction);
        QTest::keyClick(widget, Qt::Key_Right);
        QTest::keyClick(widget, Qt::Key_Down);
    }
    finishDeferredFocus();

    const HeardEvents::FocusReplay replay = HeardEvents::replayFocus(known);
    QVERIFY2(replay.mismatch.isEmpty(), qPrintable(replay.mismatch));
    QVERIFY(replay.focusEvents >= 2);
    // And the last one told is the ringed item.
    QAccessibleInterface *stop = face->focusChild();
    QVERIFY(stop);
    QCOMPARE(known.value(QAccessible::uniqueId(stop)), stop->text(QAccessible::Name));
}

void tst_CalendarGridAccess::theItemAfterALeavingTaskIsHeardAsItself_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("change");
    for (const QString &grid : {u"month grid"_s, u"all-day row"_s}) {
        QTest::addRow("%s, completed", qPrintable(grid)) << grid << u"complete"_s;
        QTest::addRow("%s, deleted elsewhere", qPrintable(grid)) << grid << u"delete"_s;
    }
}

// A task that leaves the grid gives its place to the next item, and the
// object that read the task reads that item then. A reader keeps the role
// it read of an object, and nothing tells it another: the event the keys go
// to was heard as the task's group, where the arrows read it as a button.
void tst_CalendarGridAccess::theItemAfterALeavingTaskIsHeardAsItself()
{
    QFETCH(QString, grid);
    QFETCH(QString, change);
    const QDate wednesday = monday.addDays(2);
    const auto task = addTask(u"task-w1"_s, u"見積"_s, wednesday);
    addAllDayEvent(u"evt-leave"_s, u"有給休暇"_s, wednesday);
    showStoredRecords();
    QWidget *widget = focusedOn(grid, u"見積、3月11日 水曜日、未完了"_s);
    QVERIFY(widget);
    // What the reader knows: the role of every object, as it read them
    // walking the tree.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QHash<QAccessible::Id, QAccessible::Role> known;
    for (int index = 0; index < face->childCount(); ++index)
        known.insert(QAccessible::uniqueId(face->child(index)), face->child(index)->role());

    HeardEvents heard;
    if (change == u"complete"_s) {
        QTest::keyClick(widget, Qt::Key_Space);
        // Past the moment a completed task stays shown as done.
        m_f->clock->advance(std::chrono::seconds(1));
    } else {
        m_f->context->remove(task);
        m_f->context->save();
        showStoredRecords();
    }
    QTRY_VERIFY(focusedName(*widget).startsWith(u"有給休暇"_s));
    QTRY_VERIFY(!heard.about(widget, QAccessible::Focus).isEmpty());

    const HeardEvents::Event told = heard.about(widget, QAccessible::Focus).last();
    QCOMPARE(told.name, focusedName(*widget));
    QCOMPARE(told.role, QAccessible::Button);
    QCOMPARE(known.value(told.id, told.role), told.role);
}

void tst_CalendarGridAccess::aGridWaitingForItsItemsIsHeardByItsItem_data()
{
    QTest::addColumn<bool>("itemComes");
    QTest::newRow("its item comes") << true;
    QTest::newRow("it stays empty") << false;
}

// A grid shown anew can take the keys before the store hands it its items
// (at start, on switching 週 and 月): a reader heard the bare grid, a
// container, before the item. It hears the item the keys land on as it
// comes, and the grid itself only when it has none.
void tst_CalendarGridAccess::aGridWaitingForItsItemsIsHeardByItsItem()
{
    QFETCH(bool, itemComes);
    showWeek();
    // A week before the sample's, with nothing in it yet.
    screen().shiftPeriod(-28, 0);
    QCoreApplication::processEvents();
    WeekTimeGridCanvas *canvas = screen().weekTimeGrid()->canvas();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(canvas);
    QCOMPARE(face->childCount(), 0);
    m_f->view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_f->view.get()));

    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    // What goes out to a reader on the bus, as the application sends it.
    ItemFocusEvents::install();
    canvas->setFocus(Qt::TabFocusReason);
    if (itemComes) {
        addTimedEvent(u"evt-late"_s, u"遅れて届く会議"_s, screen().navigation().weekDays().at(2),
                      QTime(10, 0));
        showStoredRecords();
    }
    QTest::qWait(int(2 * ItemFocusEvents::itemsAwaited.count()));
    QCOMPARE(QApplication::focusWidget(), canvas);

    const QList<HeardEvents::Event> told = heard.about(canvas, QAccessible::Focus);
    QStringList names;
    for (const HeardEvents::Event &event : told)
        names.append(event.name);
    const QAccessible::Id bare = QAccessible::uniqueId(face);
    if (!itemComes) {
        QCOMPARE(names, QStringList{u"週のカレンダー"_s});
        QCOMPARE(told.first().id, bare);
        return;
    }
    QVERIFY2(!told.isEmpty(), "nothing heard");
    for (const HeardEvents::Event &event : told)
        QVERIFY2(event.id != bare, qPrintable(names.join(u" | "_s)));
    QAccessibleInterface *stop = face->focusChild();
    QVERIFY(stop);
    QCOMPARE(told.last().id, QAccessible::uniqueId(stop));
    QVERIFY2(names.last().contains(u"遅れて届く会議"_s), qPrintable(names.join(u" | "_s)));
}

QTEST_MAIN(tst_CalendarGridAccess)
#include "tst_CalendarGridAccess.moc"
