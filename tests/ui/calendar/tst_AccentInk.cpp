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
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"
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

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

namespace {

const QDate today(2026, 3, 4);

QImage looks(QWidget &widget)
{
    return shownPart(widget, widget.rect());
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

// A plate that carries a label keeps the accent; the label reads on it by
// `labelMinimum`. `label` holds the label on its plate, the plate its
// commonest colour there.
void checkLabelOnPlate(QWidget &widget, const QRect &label, double labelMinimum)
{
    const double labelContrast = inkContrast(shownPart(widget, label));
    QVERIFY2(labelContrast >= labelMinimum, qPrintable(describe(u"label"_s, labelContrast)));
}

// The two inks a plate or a filled mark may carry.
const QList<QColor> &inks()
{
    static const QList<QColor> both{QColor(Qt::white), QColor::fromRgb(0x1C, 0x1C, 0x1E)};
    return both;
}

// A filled mark's ink is the one of the two inks that reads better on its
// fill: the strongest pixel of `drawn` stands from `fill` by nearly as much
// as the better ink would (antialiasing takes a little off a thin line).
void checkBetterInk(const QImage &drawn, const QColor &fill, const QString &what)
{
    double best = 0;
    for (const QColor &ink : inks())
        best = std::max(best, DorvikPalette::contrast(ink, fill));
    double strongest = 1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            strongest = std::max(strongest, DorvikPalette::contrast(drawn.pixelColor(x, y), fill));
    QVERIFY2(strongest >= 0.85 * best,
             qPrintable(describe(what + u" on "_s + fill.name(), strongest) +
                        u", the better ink gives %1"_s.arg(best, 0, 'f', 2)));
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
    checkLabelOnPlate(sheet, bounds.adjusted(13, 4, -13, -4), DorvikPalette::minimumTextContrast);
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
    void primaryButtonLabelIsReadable_data() { accentKeepsItsContrast_data(); }
    void primaryButtonLabelIsReadable();
    void labelledPlateKeepsTheChosenColour_data();
    void labelledPlateKeepsTheChosenColour();
    void highlightPairIsReadable_data() { accentKeepsItsContrast_data(); }
    void highlightPairIsReadable();
    void daySegmentStandsOutAndReads_data() { accentKeepsItsContrast_data(); }
    void daySegmentStandsOutAndReads();
    void dayPanelRingIsTheAccentsRing_data() { accentKeepsItsContrast_data(); }
    void dayPanelRingIsTheAccentsRing();
    void weekendHeadingsAreReadable_data() { accentKeepsItsContrast_data(); }
    void weekendHeadingsAreReadable();
    void tickInkIsTheBetterOfTheTwo_data() { accentKeepsItsContrast_data(); }
    void tickInkIsTheBetterOfTheTwo();
    void monthTodayCircleIsReadable_data() { accentKeepsItsContrast_data(); }
    void monthTodayCircleIsReadable();
    void weekTodayCircleIsReadable_data() { accentKeepsItsContrast_data(); }
    void weekTodayCircleIsReadable();
    void chosenSidebarIconStandsOut_data() { chosenTaskListRowIsReadable_data(); }
    void chosenSidebarIconStandsOut();
    void chosenTaskListRowIsReadable_data();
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
        inkContrast(shownPart(*plus, symbol.translated(plus->rect().center() - symbol.center())));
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
    const double measured = inkContrast(shownPart(*mark, text.intersected(mark->rect())));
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
    const double editContrast = inkContrast(shownPart(*rows->viewport(), edit));
    QVERIFY2(editContrast >= 4.5, qPrintable(describe(u"編集"_s, editContrast)));
    const double circleContrast = inkContrast(shownPart(*rows->viewport(), circle));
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
        shownPart(*list->viewport(), dot).pixelColor(1, 1),
        shownPart(*list->viewport(), QRect(line.left() + 2, title.top(), 1, 1)).pixelColor(0, 0));
    QVERIFY2(dotContrast >= 3, qPrintable(describe(u"dot"_s, dotContrast)));

    // Thin, but a mark like the dot.
    const QRect taskRow = list->visualRect(model->index(titleRow + 1));
    const int x = taskRow.left() + int(DayPanelRowDelegate::ruleInset);
    const QRect rule(x - 2, taskRow.top() + 2, 6, taskRow.height() - 4);
    const double ruleContrast = inkContrast(shownPart(*list->viewport(), rule));
    QVERIFY2(ruleContrast >= 3, qPrintable(describe(u"rule"_s, ruleContrast)));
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
    const double measured = inkContrast(shownPart(*chosen, foot));
    QVERIFY2(measured >= 3, qPrintable(describe(u"underline"_s, measured)));
}

// A primary button's label on its plate, such as 保存 or the quick-add
// window's →.
void tst_AccentInk::primaryButtonLabelIsReadable()
{
    useAccent();
    QFETCH(QColor, accent);
    QWidget window;
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(20, 20, 20, 20);
    auto *save = new DorvikPrimaryButton(u"保存"_s, &window);
    save->setThemeAccent({accent, {accent, accent}});
    row->addWidget(save);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The label, clear of the plate's rounded ends and its shadow.
    const QRect body = save->rect().adjusted(7, 0, -7, -7);
    const QRect label(save->mapTo(&window, body.topLeft() + QPoint(14, 4)),
                      body.size() - QSize(28, 8));
    const double labelContrast = inkContrast(shownPart(window, label));
    QVERIFY2(labelContrast >= 4.5, qPrintable(describe(u"保存"_s, labelContrast)));
}

void tst_AccentInk::labelledPlateKeepsTheChosenColour_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("darkLabel");
    const QColor paleYellow(u"#ffff99"_s), deepRed(u"#8b0000"_s), navy(u"#000080"_s),
        lightGreen(u"#80ff80"_s);
    QTest::newRow("pale yellow light") << paleYellow << Scheme::light << false << false;
    QTest::newRow("pale yellow dark") << paleYellow << Scheme::dark << true << true;
    QTest::newRow("deep red light") << deepRed << Scheme::light << true << false;
    QTest::newRow("deep red dark") << deepRed << Scheme::dark << false << false;
    QTest::newRow("navy light") << navy << Scheme::light << true << false;
    QTest::newRow("navy dark") << navy << Scheme::dark << false << false;
    QTest::newRow("light green light") << lightGreen << Scheme::light << false << false;
    QTest::newRow("light green dark") << lightGreen << Scheme::dark << true << true;
}

// A plate that carries a label shows the colour the user chose wherever it
// stands out from the window, and the label turns dark on a pale accent and
// light on a deep one. Where the plate would melt into the window (a pale
// accent on a light one, a deep accent on a dark one), it keeps its hue in
// more or less light, and its label reads on it.
void tst_AccentInk::labelledPlateKeepsTheChosenColour()
{
    useAccent();
    QFETCH(QColor, accent);
    QFETCH(bool, kept);
    QFETCH(bool, darkLabel);
    QWidget window;
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(20, 20, 20, 20);
    auto *save = new DorvikPrimaryButton(u"保存"_s, &window);
    save->setThemeAccent({accent, {accent, accent}});
    row->addWidget(save);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage drawn = looks(*save);
    // The plate beside the label, inside its rounded left end.
    const QColor plate = drawn.pixelColor(16, 6);
    const QRect body = save->rect().adjusted(7, 0, -7, -7);
    const QImage label = shownPart(*save, body.adjusted(14, 4, -14, -4));
    if (!kept) {
        const int apart = std::abs(plate.hslHue() - accent.hslHue());
        QVERIFY2(std::min(apart, 360 - apart) <= 6, qPrintable(plate.name()));
        const QColor ground = shownPart(window, QRect(4, 4, 1, 1)).pixelColor(0, 0);
        QVERIFY2(DorvikPalette::contrast(plate, ground) >= 3,
                 qPrintable(describe(plate.name(), DorvikPalette::contrast(plate, ground))));
        QVERIFY2(inkContrast(label) >= 4.5, qPrintable(describe(u"保存"_s, inkContrast(label))));
        return;
    }
    QCOMPARE(plate.name(), accent.name());
    QColor ink = accent;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            if (DorvikPalette::contrast(label.pixelColor(x, y), accent) >
                DorvikPalette::contrast(ink, accent))
                ink = label.pixelColor(x, y);
    QCOMPARE(ink.lightnessF() < 0.5f, darkLabel);
}

// Qt's highlight pair, as menus, selected text and chosen rows draw it: the
// highlighted text reads on the highlight in every group a window shows.
void tst_AccentInk::highlightPairIsReadable()
{
    useAccent();
    const QPalette palette = QApplication::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const double measured =
            DorvikPalette::contrast(palette.color(group, QPalette::Highlight),
                                    palette.color(group, QPalette::HighlightedText));
        QVERIFY2(measured >= 4.5, qPrintable(describe(u"highlighted text"_s, measured)));
    }
    QListWidget list;
    list.addItems({u"09:00"_s, u"09:15"_s, u"09:30"_s});
    list.resize(160, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(1);
    list.setFocus();
    const QRect chosen = list.visualItemRect(list.item(1));
    const double measured = inkContrast(shownPart(*list.viewport(), chosen));
    QVERIFY2(measured >= 4.5, qPrintable(describe(u"chosen row"_s, measured)));
}

// 選択日 or タスク above the day panel: the chosen segment's plate alone
// tells the mode, so it stands from the panel as a mark, and its label
// reads on it.
void tst_AccentInk::daySegmentStandsOutAndReads()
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
    auto *segment = panel.findChild<QToolButton *>(u"dayPanelDaySegment"_s);
    QVERIFY(segment);
    QVERIFY(segment->isChecked());
    const QImage drawn = looks(*segment);
    const QColor plate = commonestColor(drawn);
    // The header's own ground, level with the segments and clear of them:
    // the segments sit too near the panel's top to look above them.
    auto *other = panel.findChild<QToolButton *>(u"dayPanelTaskSegment"_s);
    QVERIFY(other);
    const QPoint beside = other->mapTo(&panel, QPoint(other->width() + 12, other->height() / 2));
    const QColor ground = looks(panel).pixelColor(beside);
    const double plateContrast = DorvikPalette::contrast(plate, ground);
    QVERIFY2(plateContrast >= 3, qPrintable(describe(u"選択日's plate"_s, plateContrast)));
    const double labelContrast = inkContrast(drawn);
    QVERIFY2(labelContrast >= 4.5, qPrintable(describe(u"選択日"_s, labelContrast)));
}

// The day panel's list lets the panel show through its base; its ring is
// still the one every other list draws in the accent.
void tst_AccentInk::dayPanelRingIsTheAccentsRing()
{
    useAccent();
    QFETCH(QColor, accent);
    QTemporaryDir folder;
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    Settings settings(folder.filePath(u"settings.ini"_s));
    DayTaskPanel panel(settings, clock);
    DayTaskPanelInputs in;
    in.day = today;
    in.tasks = {task(u"t1"_s, TaskRecord::statusNeedsAction)};
    in.allTasks = in.tasks;
    in.themeAccent = {accent, {accent, accent}};
    panel.setInputs(in);
    panel.resize(320, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PaintedItemList *list = panel.list();
    const QImage unfocused = looks(*list->viewport());
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Home);
    const QImage focused = looks(*list->viewport());
    const QColor ring = DorvikPalette::focusRing(QApplication::palette());
    int ringPixels = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            ringPixels +=
                focused.pixel(x, y) != unfocused.pixel(x, y) && focused.pixel(x, y) == ring.rgb();
    QVERIFY2(ringPixels >= 4 * 14,
             qPrintable(u"%1 pixels of %2"_s.arg(ringPixels).arg(ring.name())));
    const double measured =
        DorvikPalette::contrast(ring, QApplication::palette().color(QPalette::Window));
    QVERIFY2(measured >= 3, qPrintable(describe(u"ring"_s, measured)));
}

// 日 and 土 over the month and the week, in their tints.
void tst_AccentInk::weekendHeadingsAreReadable()
{
    useAccent();
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    MonthCalendarGrid grid(clock);
    grid.resize(840, 720);
    grid.setMonth(QDateTime(today, QTime(0, 0), QTimeZone::systemTimeZone()));
    CalendarGridData month;
    const QDate first = today.addDays(-today.day() + 1);
    for (int offset = 0; offset < 42; ++offset)
        month.days.append(first.addDays(offset - first.dayOfWeek() % 7));
    grid.setData(month);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    int weekend = 0;
    for (const MonthGridLayout::HeaderLabel &label : grid.layout().header()) {
        if (label.text.text() != u"日"_s && label.text.text() != u"土"_s)
            continue;
        ++weekend;
        const double measured = inkContrast(shownPart(grid, label.rect.toAlignedRect()));
        QVERIFY2(measured >= 4.5, qPrintable(describe(label.text.text(), measured)));
    }
    QCOMPARE(weekend, 2);

    WeekHeader header(clock);
    header.resize(WeekHeader::gutterWidth + 7 * 120, 218);
    CalendarGridData week;
    for (int offset = 0; offset < 7; ++offset)
        week.days.append(today.addDays(offset - today.dayOfWeek() % 7));
    header.setData(week);
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    weekend = 0;
    for (const WeekHeaderLayout::Column &column : header.layout().columns()) {
        if (column.day.dayOfWeek() < Qt::Saturday)
            continue;
        ++weekend;
        const double measured = inkContrast(shownPart(header, column.weekdayRect.toAlignedRect()));
        QVERIFY2(measured >= 4.5, qPrintable(describe(column.weekdayName, measured)));
    }
    QCOMPARE(weekend, 2);
}

// The tick in a ticked check box, a done task's circle and the chosen day
// of the date picker, each on its accent fill.
void tst_AccentInk::tickInkIsTheBetterOfTheTwo()
{
    useAccent();
    QWidget window;
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    auto *box = new QCheckBox(u"終日"_s, &window);
    box->setChecked(true);
    row->addWidget(box);
    auto *picker = new EventDateCalendar(today, {}, today, Qt::Sunday, &window);
    row->addWidget(picker);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage tick = shownPart(*box, indicator);
    checkBetterInk(tick, commonestColor(tick), u"check box tick"_s);

    EventDateCalendarDay *chosen = nullptr;
    for (int index = 0; index < EventDateCalendar::dayCount; ++index)
        if (picker->day(index)->isSelected())
            chosen = picker->day(index);
    QVERIFY(chosen);
    const QImage day = looks(*chosen);
    checkBetterInk(day, commonestColor(day), u"chosen day"_s);

    TaskListPanel panel;
    panel.resize(480, 320);
    panel.setContents({u"個人"_s, {task(u"t1"_s, TaskRecord::statusCompleted)}});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListView *rows = panel.rowsView();
    QVERIFY(panel.rowModel()->rowCount() > 0);
    const QRect circle = panel.rowDelegate()->buttonRect(
        rows->visualRect(panel.rowModel()->index(0)), panel.rowModel()->row(0),
        panel.rowModel()->isManualOrder(), TaskRowDelegate::Button::complete);
    // Inside the filled circle only: the button's square shows more of the
    // row around the circle than of the circle's own fill.
    const QImage done = shownPart(*rows->viewport(), circle.adjusted(4, 4, -4, -4));
    checkBetterInk(done, commonestColor(done), u"task circle tick"_s);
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
    checkLabelOnPlate(grid, circle.adjusted(circle.height() / 4, 3, -circle.height() / 4, -3),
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
    checkLabelOnPlate(header, circle.adjusted(circle.width() / 5, 3, -circle.width() / 5, -3),
                      DorvikPalette::minimumTextContrast);
}

// The plate behind the chosen screen's icon in the left column, standing
// out from the column's ground, and the symbol on it.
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
    checkLabelOnPlate(*window, symbol.translated(bounds.center() - symbol.center()),
                      DorvikPalette::minimumMarkContrast);
    // The plate, as the symbol's ground, against the window round it.
    const QColor plate =
        commonestColor(shownPart(*window, symbol.translated(bounds.center() - symbol.center())));
    const QColor ground = shownPart(*window, QRect(4, 4, 1, 1)).pixelColor(0, 0);
    QVERIFY2(DorvikPalette::contrast(plate, ground) >= 3,
             qPrintable(describe(u"plate "_s + plate.name() + u" on "_s + ground.name(),
                                 DorvikPalette::contrast(plate, ground))));
}

void tst_AccentInk::chosenTaskListRowIsReadable_data()
{
    accentKeepsItsContrast_data();
    // The pale accent that melted into the light sidebar.
    for (const auto &[scheme, name] :
         {std::pair{Scheme::light, "light"}, std::pair{Scheme::dark, "dark"}})
        QTest::addRow("#ffff99 %s", name) << QColor(u"#ffff99"_s) << scheme;
}

// The plate of the chosen list in the task sidebar, standing out from the
// sidebar's ground, and its name, count and symbol on it.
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
    checkLabelOnPlate(*window, name, DorvikPalette::minimumTextContrast);
    if (QTest::currentTestFailed())
        return;
    // The list's symbol before the name, a mark on the same plate.
    const QRect symbol(bounds.left() + 6, bounds.top() + 6, 26, bounds.height() - 12);
    const double symbolContrast = inkContrast(shownPart(*window, symbol));
    QVERIFY2(symbolContrast >= 3, qPrintable(describe(u"symbol"_s, symbolContrast)));
    // The count at the row's end, text on the same plate.
    const QRect count(bounds.right() - 30, bounds.top() + 6, 28, bounds.height() - 12);
    const double countContrast = inkContrast(shownPart(*window, count));
    QVERIFY2(countContrast >= 4.5, qPrintable(describe(u"count"_s, countContrast)));
    // The plate, beside the name, against the ground round the row.
    const QColor plate = commonestColor(shownPart(*window, name));
    const QColor ground = shownPart(*window, QRect(4, 4, 1, 1)).pixelColor(0, 0);
    QVERIFY2(DorvikPalette::contrast(plate, ground) >= 3,
             qPrintable(describe(u"plate "_s + plate.name() + u" on "_s + ground.name(),
                                 DorvikPalette::contrast(plate, ground))));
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
