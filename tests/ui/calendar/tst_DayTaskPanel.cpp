/*
 * Checks the calendar's day panel at two levels. Some tests hand plain inputs to DayPanelContent
 * and compare the sections or the sort order that come back; the others build a real DayTaskPanel
 * on a fixed clock and a temporary settings file, feed it through setInputs, and look at its child
 * widgets, rendered pixels, menus and stored settings. Child widgets are found by object name, so
 * renaming one in the panel breaks the lookup here. Time zone, locale and look are set once for
 * the process before the first test, and tests that force a colour scheme put it back through a
 * scope guard.
 */
#include "model/CalendarEventRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/DayPanelContent.h"
#include "ui/calendar/DayPanelRowModel.h"
#include "ui/calendar/DayTaskPanel.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

using TaskPointer = DayPanelContent::TaskPointer;
using EventPointer = DayPanelContent::EventPointer;

// Wednesday 4 March 2026, 10:00 in Tokyo.
const QDate today(2026, 3, 4);

// A due of nullopt makes an undated task. The id is what remoteID() gives back, so idsOf can tell
// the tasks apart in an expected order.
TaskPointer task(const QString &id, const QString &title, std::optional<QString> due,
                 const QString &status = TaskRecord::statusNeedsAction)
{
    return std::make_shared<TaskRecord>(id, u"list"_s, title, std::nullopt, status, due,
                                        std::nullopt, false, std::nullopt, std::nullopt);
}

// A timed event ends 3600 seconds after its start. With allDay set it carries the dates 2026-03-04
// and 2026-03-05, the second being the day after the one it covers. A start of nullopt without
// allDay gives an event with neither time nor date, which eventsSortAllDayFirst uses as an edge
// case.
EventPointer makeEvent(const QString &key, const QString &calendar, std::optional<QDateTime> start,
                       bool allDay = false)
{
    return std::make_shared<CalendarEventRecord>(
        key, calendar, key, u"会議 "_s + key, start,
        start ? std::optional(start->addSecs(3600)) : std::nullopt,
        allDay ? std::optional(u"2026-03-04"_s) : std::nullopt,
        allDay ? std::optional(u"2026-03-05"_s) : std::nullopt, allDay, false, std::nullopt,
        std::nullopt, std::nullopt);
}

// Reads the system zone at call time, so it gives Tokyo times only once initTestCase has set TZ.
// The hour must lie in 0 to 23, or QTime is invalid.
QDateTime at(int hour)
{
    return QDateTime(today, QTime(hour, 0), QTimeZone::systemTimeZone());
}

// The empty-day section is told by its kind and written as "(empty)", so an expected list can tell
// a placeholder section from no section at all.
QStringList titlesOf(const QList<DayPanelContent::Section> &sections)
{
    QStringList titles;
    for (const auto &section : sections)
        titles.append(section.kind == DayPanelContent::SectionKind::emptyDay ? u"(empty)"_s
                                                                             : section.title);
    return titles;
}

QStringList idsOf(const QList<TaskPointer> &tasks)
{
    QStringList ids;
    for (const auto &t : tasks)
        ids.append(t->remoteID());
    return ids;
}

// Member order matters: the settings file lies in the folder, and the panel is built from the
// settings and the clock, so each must exist before the next and outlive it on destruction. A
// fresh folder per fixture keeps one test's stored choices out of another's.
struct PanelFixture
{
    QTemporaryDir folder;
    // The clock stands at 10:00 on the same day the tests pass as the panel's day, so results do
    // not depend on when the tests run.
    ManualClock clock{QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone())};
    Settings settings{folder.filePath(u"settings.ini"_s)};
    DayTaskPanel panel{settings, clock};
};

} // namespace

// Qt Test runs every private slot as a test, apart from initTestCase, which goes first, and the
// slots ending in _data, which supply the rows for the slot of the same name. A failing QVERIFY or
// QCOMPARE returns from the slot at once, so clean-up has to sit in destructors or scope guards.
class DayTaskPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The variable must be set before tzset, which reads it, and both before a test builds a
        // local time. The Japanese default locale belongs here too, ahead of the first widget,
        // since expected texts are in Japanese.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        DorvikTheme::installApplicationLook();
    }

    // Modes are raw numbers here: 0 is the day, 1 the task list, and 7 stands for a value that is
    // neither.
    void sectionsFollowModeDayAndSetting_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("isToday");
        QTest::addColumn<bool>("showOverdue");
        QTest::addColumn<bool>("withDayItems");
        QTest::addColumn<QStringList>("expected");
        // An unknown mode yields no sections at all, which differs from the "(empty)" placeholder
        // of a free day.
        const QStringList none;
        QTest::newRow("day, today, overdue on")
            << 0 << true << true << true
            << QStringList{u"予定"_s, u"今日のタスク"_s, u"保留中のタスク"_s};
        QTest::newRow("day, today, overdue off")
            << 0 << true << false << true << QStringList{u"予定"_s, u"今日のタスク"_s};
        QTest::newRow("day, other day, overdue on")
            << 0 << false << true << true << QStringList{u"予定"_s, u"タスク"_s};
        // The overdue task alone fills the panel here, so the placeholder must give way to it;
        // with the setting off, as in the next row, the placeholder returns.
        QTest::newRow("free today, overdue on")
            << 0 << true << true << false << QStringList{u"保留中のタスク"_s};
        QTest::newRow("free today, overdue off")
            << 0 << true << false << false << QStringList{u"(empty)"_s};
        // The overdue setting is on, yet the overdue section belongs to today only, so another
        // free day still shows the placeholder.
        QTest::newRow("free other day") << 0 << false << true << false << QStringList{u"(empty)"_s};
        QTest::newRow("tasks, overdue on")
            << 1 << true << true << true << QStringList{u"保留中のタスク"_s, u"未完了"_s};
        // With the setting off the overdue task disappears altogether; the check at the end of the
        // test makes sure it does not slip into the incomplete section instead.
        QTest::newRow("tasks, overdue off")
            << 1 << false << false << true << QStringList{u"未完了"_s};
        QTest::newRow("unknown mode") << 7 << true << true << true << none;
    }
    void sectionsFollowModeDayAndSetting()
    {
        QFETCH(int, mode);
        QFETCH(bool, isToday);
        QFETCH(bool, showOverdue);
        QFETCH(bool, withDayItems);
        QFETCH(QStringList, expected);
        DayPanelContent::Inputs in;
        in.panelMode = mode;
        in.isToday = isToday;
        in.todayKey = u"2026-03-04"_s;
        in.showOverdueTasks = showOverdue;
        // The two due dates sit on either side of the limit set by todayKey: 2026-03-03 is
        // overdue, while 2026-03-04, due today, is not.
        const TaskPointer late = task(u"late"_s, u"遅れ"_s, u"2026-03-03"_s);
        const TaskPointer due = task(u"due"_s, u"今日"_s, u"2026-03-04"_s);
        in.allTasks = {late, due};
        // Only the day's own tasks and events are left out for a free day. allTasks stays filled,
        // because the overdue and incomplete sections must be found there.
        if (withDayItems) {
            in.tasks = {due};
            in.events = {makeEvent(u"e"_s, u"cal"_s, at(9))};
        }
        const auto sections = DayPanelContent::sections(in);
        QCOMPARE(titlesOf(sections), expected);
        // An overdue task is never listed again under "未完了".
        for (const auto &section : sections) {
            if (section.kind == DayPanelContent::SectionKind::incomplete)
                QCOMPARE(idsOf(section.tasks), QStringList{u"due"_s});
        }
    }

    void tasksSort_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");
        // a2 and a10 share the due date 2026-01-02, so their titles decide. "task 2" must come
        // before "Task 10", which takes a comparison that reads digits as numbers; character by
        // character, 1 would sort before 2. Undated tasks follow dated ones, and completed ones
        // close the list.
        QTest::newRow("due ascending")
            << u"dueAscending"_s << QStringList{u"a2"_s, u"a10"_s, u"b"_s, u"none"_s, u"done"_s};
        // A sort value that is not known falls back to ascending due dates.
        QTest::newRow("unknown value")
            << u"sideways"_s << QStringList{u"a2"_s, u"a10"_s, u"b"_s, u"none"_s, u"done"_s};
        // Only the dates turn round. The tie between a2 and a10 keeps its title order, and the
        // undated and completed tasks stay at the end, so this is not the ascending list reversed.
        QTest::newRow("due descending")
            << u"dueDescending"_s << QStringList{u"b"_s, u"a2"_s, u"a10"_s, u"none"_s, u"done"_s};
        QTest::newRow("title") << u"title"_s
                               << QStringList{u"a2"_s, u"a10"_s, u"b"_s, u"none"_s, u"done"_s};
    }
    void tasksSort()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        // The settled completed task comes first in, last out.
        QList<TaskPointer> tasks = {
            task(u"done"_s, u"A 0"_s, u"2025-01-01"_s, TaskRecord::statusCompleted),
            task(u"none"_s, u"Z"_s, std::nullopt), task(u"b"_s, u"Task b"_s, u"2026-01-10"_s),
            task(u"a10"_s, u"Task 10"_s, u"2026-01-02"_s),
            task(u"a2"_s, u"task 2"_s, u"2026-01-02"_s)};
        // Answering false for every task leaves the completed one without special treatment. Its
        // date of 2025-01-01 and its title "A 0" would otherwise put it first by date and by
        // title, so its last place shows that completion outranks both.
        const auto noFeedback = [](const TaskRecord &) { return false; };
        // A stable sort leaves equal items in input order, and a10 goes in ahead of a2. If
        // taskOrder took the two for equal, a10 would stay in front and the comparison would fail.
        std::stable_sort(tasks.begin(), tasks.end(), [&](const auto &a, const auto &b) {
            return DayPanelContent::taskOrder(*a, *b, mode, noFeedback);
        });
        QCOMPARE(idsOf(tasks), expected);
    }

    void eventsSortAllDayFirst()
    {
        DayPanelContent::Inputs in;
        in.panelMode = DayPanelContent::dayMode;
        // The input is deliberately out of order. The event without a start has to land after the
        // all-day one but before the timed ones.
        in.events = {
            makeEvent(u"late"_s, u"c"_s, at(15)), makeEvent(u"none"_s, u"c"_s, std::nullopt),
            makeEvent(u"early"_s, u"c"_s, at(9)), makeEvent(u"all"_s, u"c"_s, std::nullopt, true)};
        const auto sections = DayPanelContent::sections(in);
        QStringList keys;
        // Relies on the events section being the first one in day mode.
        for (const auto &e : sections.first().events)
            keys.append(e->remoteKey());
        QCOMPARE(keys, (QStringList{u"all"_s, u"none"_s, u"early"_s, u"late"_s}));
    }

    void headerHeightFollowsPanelHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::newRow("664 is compact") << 664 << true;
        QTest::newRow("665 is not") << 665 << false;
    }
    void headerHeightFollowsPanelHeight()
    {
        QFETCH(int, height);
        QFETCH(bool, compact);
        PanelFixture f;
        f.panel.resize(280, height);
        f.panel.show();
        // Lets pending show and layout events run, so that the sizes read below are the final
        // ones.
        QCoreApplication::processEvents();
        QCOMPARE(f.panel.isCompactHeader(), compact);
        // The division must be in floating point. At 664 it gives 629 / 6.0 + 30 = 134.83, rounded
        // to 135, and at 665 exactly 135, so the header does not jump where the compact form
        // begins; integer division would give 134 for the first.
        QCOMPARE(f.panel.findChild<QWidget *>(u"dayPanelHeader"_s)->height(),
                 int(std::lround((height - 35) / 6.0 + 30)));
    }

    // More rows than fit: the list ends at an edge above the add button,
    // so that a row cut at the end is cut by a line of its own and never
    // lies under the button or its shadow; scrolled to the end, the last row
    // shows whole above that line.
    void listEndsAboveTheAddButton_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void listEndsAboveTheAddButton()
    {
        QFETCH(bool, dark);
        // The scheme applies to the whole process. The guard gives it back even when a check fails
        // and returns early, and since it is declared before the fixture it runs after the panel
        // is gone.
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        for (int hour = 0; hour < 15; ++hour)
            in.events.append(makeEvent(u"e%1"_s.arg(hour), u"c"_s, at(hour)));
        f.panel.setInputs(in);
        f.panel.resize(280, 600);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        auto *list = f.panel.findChild<QListView *>(u"dayPanelList"_s);
        auto *button = f.panel.findChild<QWidget *>(u"dayPanelAddButton"_s);
        // Brought into the panel's coordinates, because the rows' end is compared with the button
        // and with pixels of the panel's image.
        const QRect viewport(list->viewport()->mapTo(&f.panel, QPoint()), list->viewport()->size());
        QScrollBar *bar = list->verticalScrollBar();
        // The rest means something only if the fifteen rows overflow the list, so this is checked
        // first.
        QVERIFY(bar->maximum() > 0);

        // A line across the panel between the rows' end and the button.
        const QImage shot = f.panel.grab().toImage();
        // Taken at x = 2, outside the columns scanned below, so a line that stops short of the
        // panel's sides does not colour the sample.
        const QColor canvas = shot.pixelColor(2, viewport.bottom() + 2);
        int edge = -1;
        // Looks downwards for the first pixel row in which every sampled column differs from the
        // canvas. At a width of 280 the samples are x = 12, 20 and so on up to 260. A single
        // column in the canvas colour rules the row out, so a card or a shadow covering part of
        // the width does not pass for the line.
        for (int y = viewport.bottom() + 1; y < button->y() && edge < 0; ++y) {
            bool across = true;
            for (int x = 12; x < f.panel.width() - 12 && across; x += 8)
                across = shot.pixelColor(x, y) != canvas;
            if (across)
                edge = y;
        }
        QVERIFY2(edge > viewport.bottom(), "no edge under the list");
        QVERIFY(edge < button->y());

        // At the far end of the scroll range the last row must fit whole inside the viewport, and
        // so end above the line found before.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        const QRect row =
            list->visualRect(last).translated(list->viewport()->mapTo(&f.panel, QPoint()));
        QVERIFY(row.bottom() <= viewport.bottom());
        QVERIFY(row.bottom() < edge);
    }

    // The rows keep their room from the panel's edges: 24 on the leading
    // side, 10 on the trailing side and above the first row, 20 below the
    // last once scrolled to the end.
    void rowsKeepTheirPadding()
    {
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        for (int hour = 0; hour < 15; ++hour)
            in.events.append(makeEvent(u"e%1"_s.arg(hour), u"c"_s, at(hour)));
        f.panel.setInputs(in);
        f.panel.resize(280, 600);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        auto *list = f.panel.findChild<QListView *>(u"dayPanelList"_s);
        QVERIFY(list);
        // visualRect answers in viewport coordinates; the shift makes them comparable with the
        // panel's width and the list's position.
        const auto rowOnPanel = [&](int row) {
            const QModelIndex index = list->model()->index(row, 0);
            return list->visualRect(index).translated(list->viewport()->mapTo(&f.panel, QPoint()));
        };
        const QRect first = rowOnPanel(0);
        QCOMPARE(first.left(), 24);
        // QRect::right() is the last column inside the rectangle, hence the 1. In a panel 280 wide
        // a row ending at column 269 leaves 280 - 1 - 269 = 10 free columns.
        QCOMPARE(f.panel.width() - 1 - first.right(), 10);
        QCOMPARE(first.top() - list->y(), 10);

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect last = rowOnPanel(list->model()->rowCount() - 1);
        // Both bottoms are inclusive, so their difference is the free space itself. The list is
        // scrolled to its end first, because the gap below the last row shows only there.
        QCOMPARE(list->geometry().bottom() - last.bottom(), 20);
    }

    // The completed task is left out of the count: two events and two tasks, one of them
    // completed, read as two events and one open task.
    void summaryCountsEventsAndOpenTasks()
    {
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        in.events = {makeEvent(u"a"_s, u"c"_s, at(9)), makeEvent(u"b"_s, u"c"_s, at(11))};
        in.tasks = {task(u"o"_s, u"開いている"_s, u"2026-03-04"_s),
                    task(u"d"_s, u"済み"_s, u"2026-03-04"_s, TaskRecord::statusCompleted)};
        f.panel.setInputs(in);
        QCOMPARE(f.panel.findChild<QLabel *>(u"dayPanelSummary"_s)->text(),
                 u"予定2件・未完了タスク1件"_s);
    }

    // A task section has its accent hairline beside the rows, the event
    // section none; headers are muted next to the rows' text.
    void sectionsDrawRuleAndMutedTitles()
    {
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        in.events = {makeEvent(u"a"_s, u"c"_s, at(9))};
        in.tasks = {task(u"o"_s, u"買い物"_s, u"2026-03-04"_s)};
        f.panel.resize(320, 600);
        f.panel.setInputs(in);
        f.panel.show();
        auto *list = f.panel.findChild<QListView *>(u"dayPanelList"_s);
        QVERIFY(list);
        const QImage image = list->viewport()->grab().toImage();
        const auto *model = list->model();
        const auto lightnessAt = [&](int x, int y) { return image.pixelColor(x, y).lightness(); };
        int taskRow = -1;
        int eventRow = -1;
        int titleRow = -1;
        // Section titles are rows of the same model, so row numbers depend on the sections shown.
        // Each row is therefore found by its kind, and for titles the first one is kept.
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto kind = qobject_cast<const DayPanelRowModel *>(model)->row(row).kind;
            if (kind == DayPanelRowModel::Kind::task)
                taskRow = row;
            else if (kind == DayPanelRowModel::Kind::event)
                eventRow = row;
            else if (kind == DayPanelRowModel::Kind::sectionTitle && titleRow < 0)
                titleRow = row;
        }
        QVERIFY(taskRow >= 0 && eventRow >= 0 && titleRow >= 0);
        // Compares two points at the row's mid-height, 3 and 15 pixels from its left edge. They
        // differ only if something is drawn at one of them, so no colour has to be written into
        // the test.
        const auto ruleDiffers = [&](int row) {
            const QRect rect = list->visualRect(model->index(row, 0));
            const int y = rect.center().y();
            return lightnessAt(rect.left() + 3, y) != lightnessAt(rect.left() + 15, y);
        };
        QVERIFY(ruleDiffers(taskRow));
        QVERIFY(!ruleDiffers(eventRow));

        // The header's darkest ink stays well clear of the primary text colour.
        const QRect title = list->visualRect(model->index(titleRow, 0)).adjusted(17, 6, -40, 0);
        // Starts at 255, the top of the lightness scale, and keeps the lowest value met. That is
        // the title's ink as long as text is darker than its ground.
        int darkest = 255;
        for (int x = title.left(); x <= title.right(); ++x) {
            for (int y = title.top(); y <= title.bottom(); ++y)
                darkest = std::min(darkest, lightnessAt(x, y));
        }
        const int text = list->palette().color(QPalette::WindowText).lightness();
        QVERIFY2(std::abs(darkest - text) > 40, qPrintable(u"%1 vs %2"_s.arg(darkest).arg(text)));
    }

    // A repeating task's coming occurrence shows as its preview card, as
    // in the grids: a dashed outline, the repeat symbol, no completion
    // mark, and the tooltip that says what it is.
    void repeatPreviewRowIsThePreviewCard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void repeatPreviewRowIsThePreviewCard()
    {
        QFETCH(bool, dark);
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                           : DorvikTheme::ColorScheme::light);
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        // The preview goes in among the day's ordinary tasks and carries the id of its source
        // task; the model has to give it a row kind of its own, which the search below looks for.
        TaskPointer preview = task(u"preview-repeat-s-2026-03-04"_s, u"週報"_s, u"2026-03-04"_s);
        preview->setRepeatPreviewSourceID(u"source"_s);
        in.tasks = {preview};
        f.panel.resize(320, 600);
        f.panel.setInputs(in);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        auto *list = f.panel.findChild<QListView *>(u"dayPanelList"_s);
        const auto *model = qobject_cast<const DayPanelRowModel *>(list->model());
        int previewRow = -1;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->row(row).kind == DayPanelRowModel::Kind::repeatPreview)
                previewRow = row;
        }
        QVERIFY(previewRow >= 0);
        const QRect rect = list->visualRect(model->index(previewRow, 0));
        const QImage image = list->viewport()->grab().toImage();
        // The picture is for looking at only. The result of save is not checked, so the test goes
        // on when the file cannot be written.
        image.save(QCoreApplication::applicationDirPath() + u"/screenshots/day-panel-preview-"_s +
                   (dark ? u"dark"_s : u"light"_s) + u".png"_s);
        // Cut to the image, so that the row's edges used for reading pixels lie inside it.
        const QRect row = rect.intersected(QRect(QPoint(0, 0), image.size()));
        // Sampled 4 pixels above the row, outside the card, as the reference for what counts as
        // ink.
        const QColor background = image.pixelColor(row.center().x(), row.top() - 4);

        // Along the top edge the outline breaks off and starts again.
        int breaks = 0;
        // The exact height of the outline is not assumed: six pixel rows around the top edge are
        // tried and the one with the most changes counts. The ends are left out, so the card's
        // corners do not disturb the count.
        for (int y = row.top() - 2; y <= row.top() + 3; ++y) {
            int breaksHere = 0;
            bool inked = false;
            for (int x = row.left() + 17 + 8; x < row.right() - 8; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const bool ink = std::abs(pixel.lightness() - background.lightness()) > 12;
                // The first column only sets the starting state. Without this test a dash that
                // begins there would count as a change, since inked starts as false.
                if (x > row.left() + 17 + 8 && ink != inked)
                    ++breaksHere;
                inked = ink;
            }
            breaks = std::max(breaks, breaksHere);
        }
        // A dash in full view gives two changes, one where it starts and one where it ends, so 20
        // stands for about ten dashes. An unbroken line gives none.
        QVERIFY2(breaks >= 20, qPrintable(QString::number(breaks)));

        // The repeat symbol where a task's completion mark would be, drawn
        // small and muted: no ring of the text colour.
        const QRect symbol(row.left() + 17 + 2, row.center().y() - 6, 14, 12);
        // Two counts over the same small area. Pixels more than 30 away from the background show
        // that something is drawn there; pixels within 20 of the text colour would mean it is
        // drawn as strongly as text. Absolute differences let both work in the light and the dark
        // scheme.
        int marked = 0;
        int textInk = 0;
        const int text = list->palette().color(QPalette::WindowText).lightness();
        for (int x = symbol.left(); x <= symbol.right(); ++x) {
            for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
                const int lightness = image.pixelColor(x, y).lightness();
                if (std::abs(lightness - background.lightness()) > 30)
                    ++marked;
                if (std::abs(lightness - text) < 20)
                    ++textInk;
            }
        }
        QVERIFY2(marked > 4, qPrintable(QString::number(marked)));
        QCOMPARE(textInk, 0);
        QCOMPARE(
            model->index(previewRow, 0).data(Qt::ToolTipRole).toString(),
            u"繰り返しのプレビューです。Googleには未作成です。クリックで元のタスクを編集します"_s);
        // Sent straight to the viewport, where an item view handles tooltips, so the test need not
        // move the mouse or wait for the hover delay. The event needs the position twice, in
        // viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, rect.center(),
                        list->viewport()->mapToGlobal(rect.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(
            QToolTip::text(),
            u"繰り返しのプレビューです。Googleには未作成です。クリックで元のタスクを編集します"_s);
        // The tooltip is shared by the whole application, so it is hidden before the next test
        // runs.
        QToolTip::hideText();
    }

    void modePersists()
    {
        PanelFixture f;
        QCOMPARE(f.panel.panelMode(), 0);
        QTest::mouseClick(f.panel.findChild<QWidget *>(u"dayPanelTaskSegment"_s), Qt::LeftButton);
        QCOMPARE(f.settings.integer(SettingsKeys::rightPanelMode), std::optional<qint64>(1));
        // A second panel on the same settings must start in the task list, which shows that the
        // mode is read on construction and not just written on a click.
        DayTaskPanel again(f.settings, f.clock);
        QCOMPARE(again.panelMode(), 1);
    }

    // The panel stands at the window's right edge: its 「…」 menu opens
    // under the button and inside the window, as the popovers do.
    void panelMenuOpensInsideTheWindow()
    {
        PanelFixture f;
        QWidget window;
        window.setGeometry(120, 60, 340, 480);
        f.panel.setParent(&window);
        // The panel is a member of the fixture, but a QWidget deletes its children. The window is
        // declared after the fixture and so goes first; without this guard, which runs before
        // either, it would delete the panel and the fixture would destroy it again.
        const auto unparent = qScopeGuard([&] { f.panel.setParent(nullptr); });
        f.panel.setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *button = f.panel.findChild<QWidget *>(u"dayPanelMenuButton"_s);
        // Makes sure of the awkward case: with the button's right side less than 40 pixels from
        // the window's edge, a menu extending rightwards from it would soon leave the window.
        QVERIFY(button->mapTo(&window, QPoint(button->width(), 0)).x() > window.width() - 40);
        QTest::mouseClick(button, Qt::LeftButton);
        auto *menu = f.panel.findChild<QMenu *>(u"dayPanelMenu"_s);
        QTRY_VERIFY(menu->isVisible());
        // Both are top-level windows, so their geometries are in screen coordinates and can be
        // compared directly.
        QVERIFY2(window.geometry().contains(menu->geometry()),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(menu->x())
                                .arg(menu->y())
                                .arg(menu->width())
                                .arg(menu->height())));
        const QRect buttonOnScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY(menu->geometry().top() > buttonOnScreen.bottom());
        // The menu lines up with the button's right side and grows to the left, which is what
        // keeps it inside the window.
        QCOMPARE(menu->geometry().right(), buttonOnScreen.right());
        menu->close();
    }

    // Its 「タスクの並び順」 submenu opens inside the window too, beside its
    // item, in a small window wherever it stands on the screen.
    void sortMenuOpensInsideTheWindow_data()
    {
        // The first window ends at 260 + 340 = 600, leaving 200 free pixels on the screen where a
        // submenu could open outside the window. The second ends at 300 + 280 = 580, 20 above the
        // screen's bottom, and the third at 460 + 340 = 800, flush with its right edge.
        QTest::addColumn<QRect>("geometry");
        // The screen is 800 x 600.
        QTest::newRow("room on the screen right of the window") << QRect(260, 60, 340, 480);
        QTest::newRow("near the screen's bottom") << QRect(300, 300, 340, 280);
        QTest::newRow("at the screen's right edge") << QRect(460, 60, 340, 480);
    }
    void sortMenuOpensInsideTheWindow()
    {
        QFETCH(QRect, geometry);
        PanelFixture f;
        QWidget window;
        window.setGeometry(geometry);
        f.panel.setParent(&window);
        const auto unparent = qScopeGuard([&] { f.panel.setParent(nullptr); });
        f.panel.setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(f.panel.findChild<QWidget *>(u"dayPanelMenuButton"_s), Qt::LeftButton);
        auto *menu = f.panel.findChild<QMenu *>(u"dayPanelMenu"_s);
        QTRY_VERIFY(menu->isVisible());
        auto *sorts = f.panel.findChild<QMenu *>(u"dayPanelSortMenu"_s);
        // The right arrow key opens the submenu of the active item, so that item has to be made
        // active first.
        menu->setActiveAction(sorts->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        QTRY_VERIFY(sorts->isVisible());
        const auto text = [](const QRect &rect) {
            return u"%1,%2 %3x%4"_s.arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height());
        };
        QVERIFY2(window.geometry().contains(sorts->geometry()),
                 qPrintable(text(sorts->geometry()) + u" in "_s + text(window.geometry())));
        // Its first choice stands level with the item that opened it.
        const QRect item = menu->actionGeometry(sorts->menuAction());
        // actionGeometry is relative to each menu, so both corners are mapped to the screen before
        // their heights are compared.
        const QRect first = sorts->actionGeometry(sorts->actions().first());
        QCOMPARE(sorts->mapToGlobal(first.topLeft()).y(), menu->mapToGlobal(item.topLeft()).y());
        // Its choices still choose.
        sorts->actions().last()->trigger();
        QCOMPARE(f.settings.string(SettingsKeys::rightPanelTaskSort),
                 std::optional(DayPanelContent::sortTitle));
        menu->close();
    }

    // Choosing the order already chosen keeps its mark; another moves it.
    void sortMenuKeepsOneCheckMark()
    {
        PanelFixture f;
        auto *menu = f.panel.findChild<QMenu *>(u"dayPanelSortMenu"_s);
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // Collects every checked value instead of the first, so no mark and two marks both fail
        // the comparison. Each action's data holds the sort value it stands for.
        const auto checked = [&] {
            QStringList values;
            for (QAction *action : actions) {
                if (action->isChecked())
                    values.append(action->data().toString());
            }
            return values;
        };
        QCOMPARE(checked(), QStringList{DayPanelContent::sortDueAscending});
        // A plain checkable action switches itself off when triggered again; here the mark has to
        // stay.
        actions.first()->trigger();
        QCOMPARE(checked(), QStringList{DayPanelContent::sortDueAscending});
        actions.last()->trigger();
        QCOMPARE(checked(), QStringList{DayPanelContent::sortTitle});
        QCOMPARE(f.settings.string(SettingsKeys::rightPanelTaskSort),
                 std::optional(DayPanelContent::sortTitle));
        actions.last()->trigger();
        QCOMPARE(checked(), QStringList{DayPanelContent::sortTitle});
    }

    // A hand-edited or older file: anything but the task list shows the day.
    void storedModeOutsideChoicesShowsTheDay_data()
    {
        // Kept as a QVariant because the stored value may be a number or text, and the two must
        // lead to the same mode.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("day") << QVariant(0) << 0;
        QTest::newRow("task list") << QVariant(1) << 1;
        QTest::newRow("task list as text") << QVariant(u"1"_s) << 1;
        QTest::newRow("seven") << QVariant(7) << 0;
        QTest::newRow("minus one") << QVariant(-1) << 0;
        // 4294967297 has a 1 in its low 32 bits. Narrowed to int before the check it would pass
        // for the task list, so the full value must be compared. The row for -2^32 + 1, which is
        // -4294967295, has the same low bits with a negative sign.
        QTest::newRow("2^32 + 1") << QVariant(qint64(1) << 32 | 1) << 0;
        QTest::newRow("2^32 + 1 as text") << QVariant(u"4294967297"_s) << 0;
        QTest::newRow("-2^32 + 1") << QVariant(-(qint64(1) << 32) + 1) << 0;
        QTest::newRow("not a number") << QVariant(u"タスク"_s) << 0;
    }

    void storedModeOutsideChoicesShowsTheDay()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        PanelFixture f;
        f.settings.setValue(SettingsKeys::rightPanelMode, stored);
        // The fixture's own panel was built before the value was stored, so a new one is needed to
        // read it.
        DayTaskPanel panel(f.settings, f.clock);
        DayTaskPanelInputs in;
        in.day = today;
        in.tasks = {task(u"o"_s, u"開いている"_s, u"2026-03-04"_s)};
        // The task list draws on allTasks and the day on tasks. Filling both gives either mode
        // something to show, as the check for non-empty sections expects.
        in.allTasks = in.tasks;
        panel.setInputs(in);
        QCOMPARE(panel.panelMode(), mode);
        const auto *daySegment = panel.findChild<QAbstractButton *>(u"dayPanelDaySegment"_s);
        const auto *taskSegment = panel.findChild<QAbstractButton *>(u"dayPanelTaskSegment"_s);
        QCOMPARE(daySegment->isChecked(), mode == DayPanelContent::dayMode);
        QCOMPARE(taskSegment->isChecked(), mode == DayPanelContent::taskMode);
        QVERIFY(!panel.sections().isEmpty());
        // Showing the day for an odd value must not write a corrected one back; the setting stays
        // as it was found.
        QCOMPARE(f.settings.value(SettingsKeys::rightPanelMode), stored);
    }

    // A switch of scheme with the panel open: the segment that is not
    // chosen reads as the window's text in the new scheme.
    void unchosenSegmentFollowsTheScheme()
    {
        const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
        // Dark must be in force before the panel is built, so that a segment colour kept from
        // construction would show up as wrong after the switch to light.
        DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::dark);
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        f.panel.setInputs(in);
        f.panel.show();
        DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light);
        QCoreApplication::processEvents();
        const auto *taskSegment = f.panel.findChild<QAbstractButton *>(u"dayPanelTaskSegment"_s);
        QVERIFY(!taskSegment->isChecked());
        // Compared with the panel's own text colour after the switch, so the test does not depend
        // on the theme's exact values.
        QCOMPARE(taskSegment->palette().color(QPalette::ButtonText),
                 f.panel.palette().color(QPalette::WindowText));
    }

    // The inputs name no calendar as writable, so an event of the calendar "other" counts as
    // read-only.
    void readOnlyEventOpensDetailsAndOffersNoEdit()
    {
        PanelFixture f;
        DayTaskPanelInputs in;
        in.day = today;
        in.events = {makeEvent(u"ro"_s, u"other"_s, at(9))};
        int edits = 0;
        in.editEvent = [&](const EventPointer &) { ++edits; };
        f.panel.setInputs(in);
        // Row 0 is the section title, which makes the single event row 1.
        f.panel.activateRow(1, 40);
        QCOMPARE(edits, 0);
        QVERIFY(f.panel.readOnlyEvent());
        // The caller owns the returned menu; it gets no parent here, so the unique_ptr is what
        // deletes it.
        std::unique_ptr<QMenu> menu(f.panel.contextMenuForRow(1, nullptr));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->text());
        // The whole list is compared, so an additional entry, such as one for editing, would fail
        // the test.
        QCOMPARE(texts, (QStringList{u"詳細を表示"_s, u"このカレンダーは読み取り専用です"_s}));
    }
};

// Supplies main() and the application object. The generated moc file is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(DayTaskPanelTest)
#include "tst_DayTaskPanel.moc"
