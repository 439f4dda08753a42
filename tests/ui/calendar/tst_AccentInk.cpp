// Whatever the settings' accent, what is drawn in it stays readable against
// what it stands on, in light and in dark: text by four and a half to one,
// marks (circles, symbols) by three to one.

#include "PixelInk.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikSegment.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/PaintedItemList.h"
#include "ui/calendar/CalendarHeaderBar.h"
#include "ui/calendar/DayPanelRowDelegate.h"
#include "ui/calendar/DayPanelRowModel.h"
#include "ui/calendar/DayTaskPanel.h"
#include "ui/calendar/DayTaskPanelInputs.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/PanelSectionTitle.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventEditorState.h"
#include "ui/events/QuickCaptureTabButton.h"
#include "ui/events/QuickCaptureTabs.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/tasks/TaskListPanel.h"
#include "ui/tasks/TaskListSidebarRow.h"
#include "ui/tasks/TaskRowDelegate.h"
#include "ui/tasks/TaskRowModel.h"
#include "ui/window/SidebarIcon.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

namespace {

const QDate today(2026, 3, 4);

// A part of a shown widget as the screen shows it, its parents' grounds
// included.
QImage looks(QWidget &widget, const QRect &part)
{
    QCoreApplication::processEvents();
    QWidget *window = widget.window();
    return window->grab(QRect(widget.mapTo(window, part.topLeft()), part.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage looks(QWidget &widget)
{
    return looks(widget, widget.rect());
}

QString describe(const QString &what, double measured)
{
    return u"%1: %2 to 1"_s.arg(what).arg(measured, 0, 'f', 2);
}

std::shared_ptr<TaskRecord> task(const QString &id, const QString &status)
{
    return std::make_shared<TaskRecord>(id, u"list-1"_s, u"請求書を送る"_s, std::nullopt, status,
                                        u"2026-03-04"_s, u"2026-03-01T00:00:00.000Z"_s, false,
                                        std::nullopt, std::nullopt);
}

// A plate that carries a label: the plate against the ground beside it by
// three to one, the label against the plate by `labelMinimum`. `plate` lies
// inside the plate clear of the label; `label` holds the label on its plate.
void checkLabelledPlate(QWidget &widget, QPoint plate, QPoint ground, const QRect &label,
                        double labelMinimum)
{
    const QImage drawn = looks(widget);
    const double plateContrast =
        DorvikPalette::contrast(drawn.pixelColor(plate), drawn.pixelColor(ground));
    QVERIFY2(plateContrast >= 3, qPrintable(describe(u"plate"_s, plateContrast)));
    const double labelContrast = inkContrast(looks(widget, label));
    QVERIFY2(labelContrast >= labelMinimum, qPrintable(describe(u"label"_s, labelContrast)));
}

// A window of the palette's own ground holding `child`, `margin` clear all
// round: its corner shows the ground, clear of any focus ring.
std::unique_ptr<QWidget> framed(QWidget *child, int margin = 12)
{
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(window.get());
    row->setContentsMargins(margin, margin, margin, margin);
    row->addWidget(child);
    return window;
}

// The capsule at the top of an editor, and its title on it.
void checkTitleCapsule(QWidget &sheet, const QString &name, const QString &text)
{
    auto *title = sheet.findChild<QLabel *>(name);
    QVERIFY(title);
    QCOMPARE(title->text(), text);
    const QRect bounds(title->mapTo(&sheet, QPoint()), title->size());
    const int middle = bounds.center().y();
    checkLabelledPlate(sheet, QPoint(bounds.left() + 5, middle), QPoint(bounds.left() - 4, middle),
                       bounds.adjusted(13, 4, -13, -4), DorvikPalette::minimumTextContrast);
}

} // namespace

class tst_AccentInk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void accentKeepsItsContrast_data();
    void accentKeepsItsContrast();
    void chosenSegmentIsReadable_data() { accentKeepsItsContrast_data(); }
    void chosenSegmentIsReadable();
    void headerPlusStandsOut_data() { accentKeepsItsContrast_data(); }
    void headerPlusStandsOut();
    void todayMarkIsReadable_data() { accentKeepsItsContrast_data(); }
    void todayMarkIsReadable();
    void taskRowEditAndCircleStandOut_data() { accentKeepsItsContrast_data(); }
    void taskRowEditAndCircleStandOut();
    void daySectionDotAndRuleStandOut_data() { accentKeepsItsContrast_data(); }
    void daySectionDotAndRuleStandOut();
    void chosenCaptureTabIsUnderlined_data() { accentKeepsItsContrast_data(); }
    void chosenCaptureTabIsUnderlined();
    void primaryPlateStandsOut_data() { accentKeepsItsContrast_data(); }
    void primaryPlateStandsOut();
    void monthTodayCircleIsReadable_data() { accentKeepsItsContrast_data(); }
    void monthTodayCircleIsReadable();
    void weekTodayCircleIsReadable_data() { accentKeepsItsContrast_data(); }
    void weekTodayCircleIsReadable();
    void chosenSidebarIconStandsOut_data() { accentKeepsItsContrast_data(); }
    void chosenSidebarIconStandsOut();
    void chosenTaskListRowIsReadable_data() { accentKeepsItsContrast_data(); }
    void chosenTaskListRowIsReadable();
    void eventEditorTitleIsReadable_data() { accentKeepsItsContrast_data(); }
    void eventEditorTitleIsReadable();
    void taskEditorTitleIsReadable_data() { accentKeepsItsContrast_data(); }
    void taskEditorTitleIsReadable();

private:
    void useAccent();
};

void tst_AccentInk::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    DorvikTheme::installApplicationLook();
}

void tst_AccentInk::cleanup()
{
    DorvikTheme::applyThemeAccent(DorvikThemeAccent::standard());
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_AccentInk::accentKeepsItsContrast_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<Scheme>("scheme");
    // The standard accent, the settings' own defaults, the deep red that was
    // reported, and every basic colour of the colour dialog the settings open.
    QList<QColor> accents{DorvikThemeAccent::standard().color, QColor(u"#1685FF"_s),
                          QColor(u"#5856D6"_s), QColor(u"#8b0000"_s)};
    for (int index = 0; index < 48; ++index)
        accents.append(QColorDialog::standardColor(index));
    for (const QColor &accent : accents) {
        for (const auto &[scheme, name] :
             {std::pair{Scheme::light, "light"}, std::pair{Scheme::dark, "dark"}})
            QTest::addRow("%s %s", qPrintable(accent.name()), name) << accent << scheme;
    }
}

void tst_AccentInk::useAccent()
{
    QFETCH(QColor, accent);
    QFETCH(Scheme, scheme);
    DorvikTheme::applyColorScheme(scheme);
    DorvikTheme::applyThemeAccent({accent, {accent, accent}});
}

void tst_AccentInk::accentKeepsItsContrast()
{
    useAccent();
    const QPalette palette = QApplication::palette();
    const QColor text = DorvikPalette::accentText(palette);
    const QColor mark = DorvikPalette::accentMark(palette);
    for (const QColor &ground :
         {palette.color(QPalette::Window), palette.color(QPalette::Base),
          palette.color(QPalette::Button), DorvikPalette::canvas(palette),
          DorvikPalette::headerShade(palette), DorvikPalette::segmentFill(palette)}) {
        QVERIFY2(DorvikPalette::contrast(text, ground) >= 4.5,
                 qPrintable(describe(text.name() + u" on "_s + ground.name(),
                                     DorvikPalette::contrast(text, ground))));
        QVERIFY2(DorvikPalette::contrast(mark, ground) >= 3,
                 qPrintable(describe(mark.name() + u" on "_s + ground.name(),
                                     DorvikPalette::contrast(mark, ground))));
    }
}

// 週/月, 単色, 月曜日 and the search scope are all this segment.
void tst_AccentInk::chosenSegmentIsReadable()
{
    useAccent();
    QWidget picker;
    auto *row = new QHBoxLayout(&picker);
    auto *chosen = new QToolButton(&picker);
    chosen->setText(u"月曜日"_s);
    chosen->setCheckable(true);
    row->addWidget(chosen);
    picker.resize(200, 40);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    DorvikSegment::setChosen(*chosen, true, QApplication::palette().color(QPalette::Highlight));
    const double measured = inkContrast(looks(*chosen));
    QVERIFY2(measured >= 4.5, qPrintable(describe(u"月曜日"_s, measured)));
}

void tst_AccentInk::headerPlusStandsOut()
{
    useAccent();
    QFETCH(QColor, accent);
    CalendarHeaderBar header;
    header.resize(900, 60);
    header.setAccent(accent);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    auto *plus = header.findChild<QToolButton *>(u"addMenuButton"_s);
    QVERIFY(plus);
    // The symbol alone, inside the button's own plate.
    const QRect symbol(QPoint(), plus->iconSize());
    const double measured =
        inkContrast(looks(*plus, symbol.translated(plus->rect().center() - symbol.center())));
    QVERIFY2(measured >= 3, qPrintable(describe(u"+"_s, measured)));
}

void tst_AccentInk::todayMarkIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    QTemporaryDir folder;
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    Settings settings(folder.filePath(u"settings.ini"_s));
    DayTaskPanel panel(settings, clock);
    DayTaskPanelInputs in;
    in.day = today;
    in.themeAccent = {accent, {accent, accent}};
    panel.setInputs(in);
    panel.resize(320, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *mark = panel.findChild<QLabel *>(u"dayPanelTodayMark"_s);
    QVERIFY(mark);
    QCOMPARE(mark->text(), u"TODAY"_s);
    const QRect text(QPoint(), mark->fontMetrics().boundingRect(mark->text()).size());
    const double measured = inkContrast(looks(*mark, text.intersected(mark->rect())));
    QVERIFY2(measured >= 4.5, qPrintable(describe(u"TODAY"_s, measured)));
}

void tst_AccentInk::taskRowEditAndCircleStandOut()
{
    useAccent();
    TaskListPanel panel;
    panel.resize(480, 320);
    panel.setContents({u"個人"_s, {task(u"t1"_s, TaskRecord::statusNeedsAction)}});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListView *rows = panel.rowsView();
    const QModelIndex index = panel.rowModel()->index(0);
    const QRect rowRect = rows->visualRect(index);
    const TaskRow &row = panel.rowModel()->row(0);
    const bool manual = panel.rowModel()->isManualOrder();
    const QRect edit =
        panel.rowDelegate()->buttonRect(rowRect, row, manual, TaskRowDelegate::Button::edit);
    const QRect circle =
        panel.rowDelegate()->buttonRect(rowRect, row, manual, TaskRowDelegate::Button::complete);
    const double editContrast = inkContrast(looks(*rows->viewport(), edit));
    QVERIFY2(editContrast >= 4.5, qPrintable(describe(u"編集"_s, editContrast)));
    const double circleContrast = inkContrast(looks(*rows->viewport(), circle));
    QVERIFY2(circleContrast >= 3, qPrintable(describe(u"circle"_s, circleContrast)));
}

// The dot beside 「今日のタスク」 and the faint rule that runs down beside
// the section's rows.
void tst_AccentInk::daySectionDotAndRuleStandOut()
{
    useAccent();
    QFETCH(QColor, accent);
    QTemporaryDir folder;
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    Settings settings(folder.filePath(u"settings.ini"_s));
    DayTaskPanel panel(settings, clock);
    DayTaskPanelInputs in;
    in.day = today;
    in.tasks = {task(u"t1"_s, TaskRecord::statusNeedsAction),
                task(u"t2"_s, TaskRecord::statusNeedsAction)};
    in.allTasks = in.tasks;
    in.themeAccent = {accent, {accent, accent}};
    panel.setInputs(in);
    panel.resize(320, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListView *list = panel.list();
    const auto *model = qobject_cast<const DayPanelRowModel *>(list->model());
    QVERIFY(model);
    int titleRow = -1;
    for (int index = 0; index < model->rowCount(); ++index) {
        if (model->row(index).kind == DayPanelRowModel::Kind::sectionTitle &&
            model->row(index).title == u"今日のタスク"_s)
            titleRow = index;
    }
    QVERIFY(titleRow >= 0);
    QCOMPARE(model->row(titleRow + 1).kind, DayPanelRowModel::Kind::task);

    const QRect title = list->visualRect(model->index(titleRow));
    const QRect line = title.adjusted(0, PanelSectionTitle::topPadding, 0, 0);
    const QRect dot(line.left() + 2, line.center().y() - 1, 4, 4);
    const double dotContrast = DorvikPalette::contrast(
        looks(*list->viewport(), dot).pixelColor(1, 1),
        looks(*list->viewport(), QRect(line.left() + 2, title.top(), 1, 1)).pixelColor(0, 0));
    QVERIFY2(dotContrast >= 3, qPrintable(describe(u"dot"_s, dotContrast)));

    // A hairline by design, faint in every accent: the standard accent's
    // own shows by 1.12 to 1, a deep red drawn as it comes by 1.01 (it
    // vanishes); drawn in the accent's mark shade, none falls under 1.05.
    const QRect taskRow = list->visualRect(model->index(titleRow + 1));
    const int x = taskRow.left() + int(DayPanelRowDelegate::ruleInset);
    const QRect rule(x - 2, taskRow.top() + 2, 6, taskRow.height() - 4);
    const double ruleContrast = inkContrast(looks(*list->viewport(), rule));
    QVERIFY2(ruleContrast >= 1.05, qPrintable(describe(u"rule"_s, ruleContrast)));
}

// The underline is all that marks the chosen tab of the quick-add window.
void tst_AccentInk::chosenCaptureTabIsUnderlined()
{
    useAccent();
    QFETCH(QColor, accent);
    QuickCaptureKind kind = QuickCaptureKind::task;
    QuickCaptureTabs tabs({[&kind] { return kind; }, [&kind](QuickCaptureKind k) { kind = k; }},
                          {accent, {accent, accent}});
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QuickCaptureTabButton *chosen = tabs.tab(QuickCaptureKind::task);
    QVERIFY(chosen->isChecked());
    // The foot of the tab: the underline below its own plate, clear of the label.
    const QRect foot(10, chosen->height() - 7, chosen->width() - 20, 7);
    const double measured = inkContrast(looks(*chosen, foot));
    QVERIFY2(measured >= 3, qPrintable(describe(u"underline"_s, measured)));
}

// The plate of a primary button, such as the quick-add window's →, and its
// label on it.
void tst_AccentInk::primaryPlateStandsOut()
{
    useAccent();
    QFETCH(QColor, accent);
    QWidget window;
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(20, 20, 20, 20);
    auto *arrow = new DorvikPrimaryButton(u"→"_s, &window);
    arrow->setFixedSize(34, 30);
    arrow->setThemeAccent({accent, {accent, accent}});
    row->addWidget(arrow);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage drawn = looks(window);
    const QColor ground = drawn.pixelColor(2, 2);
    // The plate's left edge, clear of the label and the shadow.
    const QPoint plate = arrow->mapTo(&window, QPoint(9, 4));
    const double plateContrast = DorvikPalette::contrast(drawn.pixelColor(plate), ground);
    QVERIFY2(plateContrast >= 3, qPrintable(describe(u"plate"_s, plateContrast)));
    const QRect label(arrow->mapTo(&window, QPoint(9, 2)), QSize(16, 19));
    const double labelContrast = inkContrast(looks(window, label));
    QVERIFY2(labelContrast >= 3, qPrintable(describe(u"→"_s, labelContrast)));
}

// The filled circle behind today's number in the month, and the number on it.
void tst_AccentInk::monthTodayCircleIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    MonthCalendarGrid grid(clock);
    grid.resize(840, 720);
    grid.setThemeAccent({accent, {accent, accent}});
    grid.setMonth(QDateTime(today, QTime(0, 0), QTimeZone::systemTimeZone()));
    CalendarGridData data;
    const QDate first = today.addDays(-today.day() + 1);
    for (int offset = 0; offset < 42; ++offset)
        data.days.append(first.addDays(offset - first.dayOfWeek() % 7));
    grid.setData(data);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const auto &cells = grid.layout().cells();
    const auto cell = std::find_if(cells.cbegin(), cells.cend(),
                                   [](const MonthGridLayout::Cell &each) { return each.isToday; });
    QVERIFY(cell != cells.cend());
    const QRect circle = cell->todayCircle.toAlignedRect();
    const int middle = circle.center().y();
    checkLabelledPlate(grid, QPoint(circle.left() + 3, middle), QPoint(circle.right() + 4, middle),
                       circle.adjusted(circle.height() / 4, 3, -circle.height() / 4, -3),
                       DorvikPalette::minimumTextContrast);
}

// The same circle at the head of today's column in the week.
void tst_AccentInk::weekTodayCircleIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    WeekHeader header(clock);
    header.resize(WeekHeader::gutterWidth + 7 * 120, 218);
    header.setThemeAccent({accent, {accent, accent}});
    CalendarGridData data;
    for (int offset = 0; offset < 7; ++offset)
        data.days.append(today.addDays(offset - today.dayOfWeek() % 7));
    header.setData(data);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    const auto &columns = header.layout().columns();
    const auto column =
        std::find_if(columns.cbegin(), columns.cend(),
                     [](const WeekHeaderLayout::Column &each) { return each.isToday; });
    QVERIFY(column != columns.cend());
    const QRect circle = column->todayCircle.toAlignedRect();
    const int middle = circle.center().y();
    checkLabelledPlate(header, QPoint(circle.left() + 3, middle),
                       QPoint(circle.right() + 4, middle),
                       circle.adjusted(circle.width() / 5, 3, -circle.width() / 5, -3),
                       DorvikPalette::minimumTextContrast);
}

// The plate behind the chosen screen's icon in the left column, and the
// symbol on it.
void tst_AccentInk::chosenSidebarIconStandsOut()
{
    useAccent();
    QFETCH(QColor, accent);
    auto *icon = new SidebarIcon(u"calendar"_s, u"カレンダー"_s);
    const auto window = framed(icon);
    icon->setThemeAccent({accent, {accent, accent}});
    icon->setSelected(true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect bounds = icon->geometry();
    const QRect symbol(QPoint(), icon->size() / 2);
    checkLabelledPlate(*window, QPoint(bounds.left() + 3, bounds.center().y()), QPoint(2, 2),
                       symbol.translated(bounds.center() - symbol.center()),
                       DorvikPalette::minimumMarkContrast);
}

// The plate of the chosen list in the task sidebar, and its name and
// symbol on it.
void tst_AccentInk::chosenTaskListRowIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    auto *row = new TaskListSidebarRow(u"list.bullet"_s);
    row->setFixedWidth(220);
    const auto window = framed(row);
    row->setContents(u"マイタスク"_s, 3, true, {accent, {accent, accent}});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect bounds = row->geometry();
    // The name, clear of the symbol before it and the count after it.
    const QRect name(bounds.left() + 40, bounds.top() + 2, 100, bounds.height() - 4);
    checkLabelledPlate(*window, QPoint(bounds.left() + 3, bounds.center().y()), QPoint(2, 2), name,
                       DorvikPalette::minimumTextContrast);
    if (QTest::currentTestFailed())
        return;
    // The list's symbol before the name, a mark on the same plate.
    const QRect symbol(bounds.left() + 6, bounds.top() + 6, 26, bounds.height() - 12);
    const double symbolContrast = inkContrast(looks(*window, symbol));
    QVERIFY2(symbolContrast >= 3, qPrintable(describe(u"symbol"_s, symbolContrast)));
}

// The capsule at the top of the event editor, and 「予定を編集」 on it.
void tst_AccentInk::eventEditorTitleIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    QTemporaryDir folder;
    const auto context = ModelContext::openFile(folder.filePath(u"cache.sqlite"_s));
    const QDateTime start(today, QTime(10, 0), QTimeZone::systemTimeZone());
    const auto event = std::make_shared<CalendarEventRecord>(
        u"cal|e"_s, u"cal"_s, u"e"_s, u"打ち合わせ"_s, start, start.addSecs(3600), std::nullopt,
        std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    context->insert(event);
    context->save();
    EventEditorSheet sheet(EventEditorState::initial({}, event->calendarID(), event, std::nullopt,
                                                     QString(), std::nullopt, std::nullopt,
                                                     std::nullopt, false, {}, {}, {}, {}),
                           {*context, {}, {accent, {accent, accent}}});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    checkTitleCapsule(sheet, u"eventEditorHeaderTitle"_s, u"予定を編集"_s);
}

// The task editor's capsule, 「タスクを編集」 on it.
void tst_AccentInk::taskEditorTitleIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    QTemporaryDir folder;
    const auto context = ModelContext::openFile(folder.filePath(u"cache.sqlite"_s));
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    TaskEditorSheet::Inputs inputs;
    inputs.draft.task = task(u"t1"_s, TaskRecord::statusNeedsAction);
    inputs.accent = {accent, {accent, accent}};
    TaskEditorSheet sheet(std::move(inputs), *context, clock);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    checkTitleCapsule(sheet, u"taskEditorHeaderTitle"_s, u"タスクを編集"_s);
}

QTEST_MAIN(tst_AccentInk)
#include "tst_AccentInk.moc"
