// What the window writes and marks reads on the ground it stands on, as
// the screen shows it, in light, in dark and following the system, for the
// standard accent, a pale one and a deep one: text by four and a half to
// one, marks (a ring, a circle, a plate) by three to one.

#include "PixelInk.h"

#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/StatusText.h"
#include "ui/base/TitleCapsule.h"
#include "ui/calendar/CalendarStatusBar.h"
#include "ui/calendar/EventCollaborationDetails.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/window/ConnectionView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Scheme = std::optional<DorvikTheme::ColorScheme>;

namespace {

// Fixed so the layout can be worked out by hand: 4 March 2026 is a Wednesday, and 1 March is a
// Sunday.
const QDate today(2026, 3, 4);

// The message for a failed check, with the ratio to two decimals: a measured 3.127 for "today"
// gives "today: 3.13 to 1".
QString describe(const QString &what, double measured)
{
    return u"%1: %2 to 1"_s.arg(what).arg(measured, 0, 'f', 2);
}

// `what` in `part` of `widget`: its strongest pixel against its ground.
void checkText(QWidget &widget, const QRect &part, const QString &what)
{
    const double measured = inkContrast(shownPart(widget, part));
    // On failure QVERIFY2 returns from this helper only, not from the test that called it, so a
    // caller that loops has to ask QTest::currentTestFailed() itself.
    QVERIFY2(measured >= DorvikPalette::minimumTextContrast, qPrintable(describe(what, measured)));
}

// A plate that marks something by its colour alone: its fill, the commonest
// colour of `inside`, against `ground`; and the label on it.
void checkPlate(QWidget &widget, const QRect &inside, const QColor &ground, const QString &what)
{
    // `inside` has to hold more fill than letters or surroundings, since the fill is taken to be
    // the commonest colour. Callers inset the rectangle for that reason. One image serves both
    // measurements, so plate and label are judged on the same pixels.
    const QImage drawn = shownPart(widget, inside);
    const double plate = DorvikPalette::contrast(commonestColor(drawn), ground);
    QVERIFY2(plate >= DorvikPalette::minimumMarkContrast,
             qPrintable(describe(what + u"'s plate "_s + commonestColor(drawn).name() + u" on "_s +
                                     ground.name(),
                                 plate)));
    // Reached only when the plate has passed: the check above returns first, so a failing row
    // names one of the two faults, not both.
    const double label = inkContrast(drawn);
    QVERIFY2(label >= DorvikPalette::minimumTextContrast,
             qPrintable(describe(what + u"'s label"_s, label)));
}

// The colour at one point, in the widget's own coordinates. Tests use it to sample the ground
// beside a plate, so the point must lie clear of the plate and of any text.
QColor pixelOf(QWidget &widget, const QPoint &point)
{
    return shownPart(widget, QRect(point, QSize(1, 1))).pixelColor(0, 0);
}

// An open task due on `due`, written as an ISO date such as 2026-03-05. The title is the same for
// each, so only the id tells them apart.
std::shared_ptr<TaskRecord> taskDue(const QString &id, QDate due)
{
    return std::make_shared<TaskRecord>(id, u"list-1"_s, u"請求書を送る"_s, std::nullopt,
                                        TaskRecord::statusNeedsAction, due.toString(Qt::ISODate),
                                        u"2026-03-01T00:00:00.000Z"_s, false, std::nullopt,
                                        std::nullopt);
}

// The month of `today`, with more tasks than fit on the day after it and on
// the first day of the next month.
CalendarGridData crowdedMonth()
{
    CalendarGridData data;
    const QDate first = today.addDays(-today.day() + 1);
    // Six weeks from the Sunday on or before the first. dayOfWeek() runs from 1 for Monday to 7
    // for Sunday, so % 7 turns Sunday into 0 and leaves the others as days since Sunday. 1 March
    // 2026 is a Sunday, so the days run from 1 March to 11 April and none of February shows.
    for (int offset = 0; offset < 42; ++offset)
        data.days.append(first.addDays(offset - first.dayOfWeek() % 7));
    // Both days lie in the 42 above: 5 March inside the month, 1 April outside it.
    // monthGridTextReads counts on exactly these two overflowing. The ids carry the day of the
    // month, t5-0 to t5-7 and t1-0 to t1-7, so they stay distinct; two dates sharing a day number
    // would clash.
    for (const QDate day : {today.addDays(1), QDate(2026, 4, 1)})
        for (int index = 0; index < 8; ++index)
            data.tasks.append(taskDue(u"t%1-%2"_s.arg(day.day()).arg(index), day));
    return data;
}

// The month of `today` beside a button that can take the keys from it.
struct MonthGridWindow
{
    explicit MonthGridWindow(const DorvikThemeAccent &accent)
    {
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        // No margins, so the grid reaches the window's edge and its outermost pixels are its own.
        row->setContentsMargins(0, 0, 0, 0);
        grid = new MonthCalendarGrid(clock, &window);
        row->addWidget(grid);
        elsewhere = new QPushButton(u"他"_s, &window);
        row->addWidget(elsewhere);
        window.resize(900, 720);
        // Accent, month and data are all set before the window is shown, so the first picture
        // already has the crowded days.
        grid->setThemeAccent(accent);
        grid->setMonth(QDateTime(today, QTime(0, 0), QTimeZone::systemTimeZone()));
        grid->setData(crowdedMonth());
        window.show();
    }

    // Declared before `window` so that it is destroyed after it: members go in reverse order, and
    // the grid, a child of the window, was built on this clock. Ten in the morning on `today`
    // makes 4 March the grid's current day.
    ManualClock clock{QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone())};
    QWidget window;
    // Both are owned by `window` through their parent; these are only handles for the tests.
    MonthCalendarGrid *grid = nullptr;
    QPushButton *elsewhere = nullptr;
};

} // namespace

// Each of the nine tests runs over the same nine rows, 81 runs in all. The look under test is
// application-wide, so a test calls useAccent() before it builds a widget, and cleanup() undoes it
// after each row. The widgets are really shown, and the checks read pixels from them, not palette
// entries.
class tst_ReadableOnEveryAccent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void secondaryTextReads_data();
    void secondaryTextReads();
    void monthGridTextReads_data() { secondaryTextReads_data(); }
    void monthGridTextReads();
    void monthTodayCircleStandsOut_data() { secondaryTextReads_data(); }
    void monthTodayCircleStandsOut();
    void monthGridRingStandsOut_data() { secondaryTextReads_data(); }
    void monthGridRingStandsOut();
    void weekTodayCircleStandsOut_data() { secondaryTextReads_data(); }
    void weekTodayCircleStandsOut();
    void weekHeaderRingStandsOut_data() { secondaryTextReads_data(); }
    void weekHeaderRingStandsOut();
    void primaryPlatesStandOut_data() { secondaryTextReads_data(); }
    void primaryPlatesStandOut();
    void menuHighlightStandsOut_data() { secondaryTextReads_data(); }
    void menuHighlightStandsOut();
    void statusTextOnAButtonReads_data() { secondaryTextReads_data(); }
    void statusTextOnAButtonReads();

private:
    // Applies the current row's scheme and accent to the application and returns the accent, for
    // widgets that must be handed it through setThemeAccent() or a constructor argument. It reads
    // the row with QFETCH, so it works only inside a test that has these data columns.
    DorvikThemeAccent useAccent();
};

void tst_ReadableOnEveryAccent::initTestCase()
{
    // Set before any widget or date-time is made; tzset() has the C library read the variable
    // again. The clocks and the grid's month are all built in the system time zone, so they agree
    // on which day is today.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    DorvikTheme::installApplicationLook();
}

void tst_ReadableOnEveryAccent::cleanup()
{
    // Runs after each row, also after a failed one, so no accent or scheme leaks into the next.
    DorvikTheme::applyThemeAccent(DorvikThemeAccent::standard());
    DorvikTheme::applyColorScheme(std::nullopt);
}

// Three accents by three schemes, nine rows with tags such as "pale yellow, dark". The other
// tests' _data slots call this one, so a row added here is added to all of them.
void tst_ReadableOnEveryAccent::secondaryTextReads_data()
{
    QTest::addColumn<QColor>("accent");
    // QFETCH in useAccent() must name this very type. An empty optional stands for following the
    // system.
    QTest::addColumn<Scheme>("scheme");
    const std::pair<QColor, const char *> accents[] = {
        {DorvikThemeAccent::standard().color, "standard"},
        {QColor(u"#ffff99"_s), "pale yellow"},
        {QColor(u"#8b0000"_s), "deep red"}};
    const std::pair<Scheme, const char *> schemes[] = {{DorvikTheme::ColorScheme::light, "light"},
                                                       {DorvikTheme::ColorScheme::dark, "dark"},
                                                       {std::nullopt, "system"}};
    for (const auto &[accent, accentName] : accents)
        for (const auto &[scheme, schemeName] : schemes)
            QTest::addRow("%s, %s", accentName, schemeName) << accent << scheme;
}

DorvikThemeAccent tst_ReadableOnEveryAccent::useAccent()
{
    QFETCH(QColor, accent);
    QFETCH(Scheme, scheme);
    DorvikTheme::applyColorScheme(scheme);
    // The one colour fills every place of the accent, so nothing in it falls back on the standard
    // accent's colours.
    const DorvikThemeAccent chosen{accent, {accent, accent}};
    DorvikTheme::applyThemeAccent(chosen);
    return chosen;
}

// The status bar's interval line, the sign-in invitation and a guest's
// address: the secondary style, wherever it is written.
void tst_ReadableOnEveryAccent::secondaryTextReads()
{
    useAccent();
    CalendarStatusBar bar;
    bar.resize(900, 40);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *intervals = bar.findChild<QLabel *>(u"syncIntervalsText"_s);
    QVERIFY(intervals);
    checkText(*intervals, intervals->contentsRect(), intervals->text());

    ConnectionView invitation([] {}, [] {});
    invitation.setState(GoogleSignInService::State::signedOut());
    invitation.resize(720, 600);
    invitation.show();
    QVERIFY(QTest::qWaitForWindowExposed(&invitation));
    QLabel *note = nullptr;
    // Found by the start of its text. Hidden labels are passed over because they are not drawn and
    // have no pixels to measure. If several match, the last one wins; if none does, `note` stays
    // null and the check below fails.
    for (QLabel *label : invitation.findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(u"接続後に"_s))
            note = label;
    QVERIFY(note);
    checkText(*note, note->contentsRect(), u"invitation"_s);

    EventCollaboration guests;
    guests.organizer = RemoteEventOrganizer{u"hanako@example.com"_s, false, u"山田花子"_s};
    EventCollaborationDetails details(guests);
    details.resize(320, details.sizeHint().height());
    details.show();
    QVERIFY(QTest::qWaitForWindowExposed(&details));
    auto *address = details.findChild<QLabel *>(u"organizerEmail"_s);
    QVERIFY(address);
    checkText(*address, address->contentsRect(), address->text());
}

// 「ほか n 件」 and a neighbouring month's day, in and out of the month.
void tst_ReadableOnEveryAccent::monthGridTextReads()
{
    MonthGridWindow month(useAccent());
    QVERIFY(QTest::qWaitForWindowExposed(&month.window));
    int overflows = 0;
    bool sawNeighbour = false;
    for (const MonthGridLayout::Cell &cell : month.grid->layout().cells()) {
        const QString day = cell.day.toString(Qt::ISODate);
        if (cell.hiddenCount > 0) {
            ++overflows;
            // toAlignedRect() rounds outwards to whole pixels, so no edge of the text is cut off.
            checkText(*month.grid, cell.overflowRect.toAlignedRect(), day + u" ほか n 件"_s);
        }
        // Only the first neighbouring day is measured. With this month that is 1 April, which also
        // overflows, so that cell gets both checks.
        if (!cell.isInMonth && !sawNeighbour) {
            sawNeighbour = true;
            checkText(*month.grid, cell.labelRect.toAlignedRect(), day);
        }
        // A failed checkText() has returned only from itself; without this the loop would go on
        // through the remaining cells.
        if (QTest::currentTestFailed())
            return;
    }
    // Guards against a loop that measured nothing: 5 March and 1 April must both have hidden
    // tasks.
    QCOMPARE(overflows, 2);
    QVERIFY(sawNeighbour);
}

// Today's circle in the month and its number.
void tst_ReadableOnEveryAccent::monthTodayCircleStandsOut()
{
    MonthGridWindow month(useAccent());
    QVERIFY(QTest::qWaitForWindowExposed(&month.window));
    const auto &cells = month.grid->layout().cells();
    const auto cell = std::find_if(cells.cbegin(), cells.cend(),
                                   [](const MonthGridLayout::Cell &each) { return each.isToday; });
    QVERIFY(cell != cells.cend());
    const QRect circle = cell->todayCircle.toAlignedRect();
    // Eight pixels to the right of the circle at mid-height: still in today's cell, past the
    // circle's softened edge.
    const QColor ground = pixelOf(*month.grid, QPoint(circle.right() + 8, circle.center().y()));
    // The inset keeps the corners outside the circle from being measured as fill or ink. A circle
    // 24 across loses 6 at each side and 3 at top and bottom; the corners of what is left lie
    // about 10.8 from the centre, within the radius of 12.
    checkPlate(*month.grid, circle.adjusted(circle.height() / 4, 3, -circle.height() / 4, -3),
               ground, u"today"_s);
}

// The grid's own ring while it has the keys, on a neighbouring month's
// shaded day.
void tst_ReadableOnEveryAccent::monthGridRingStandsOut()
{
    MonthGridWindow month(useAccent());
    QVERIFY(QTest::qWaitForWindowExposed(&month.window));
    // hasFocus() is true only in the active window, so the window is activated before either
    // widget is given the keys.
    month.window.activateWindow();
    // The keys go to the button first, so that the picture of the grid without its ring is certain
    // to be one without focus.
    month.elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(month.elsewhere->hasFocus());
    MonthCalendarGrid &grid = *month.grid;
    const QImage unfocused = shownPart(grid, grid.rect());
    grid.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid.hasFocus());
    const QImage focused = shownPart(grid, grid.rect());
    // Down the left edge of the last week, which ends in the next month.
    QVERIFY(!grid.layout().cells().constLast().isInMonth);
    // The second pixel from the left, 40 above the bottom: in a grid 720 high that is y 680,
    // within the last of six weeks.
    const QPoint edge(1, grid.height() - 40);
    // The same pixel before and after. If it did not change, no ring was drawn there, and the
    // contrast below would compare the ground with itself.
    QVERIFY(focused.pixel(edge) != unfocused.pixel(edge));
    const double frame =
        DorvikPalette::contrast(focused.pixelColor(edge), unfocused.pixelColor(edge));
    QVERIFY2(frame >= DorvikPalette::minimumMarkContrast,
             qPrintable(describe(u"the grid's ring "_s + focused.pixelColor(edge).name() +
                                     u" on "_s + unfocused.pixelColor(edge).name(),
                                 frame)));
}

// The circle at the head of today's column in the week.
void tst_ReadableOnEveryAccent::weekTodayCircleStandsOut()
{
    const DorvikThemeAccent accent = useAccent();
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    WeekHeader header(clock);
    header.setAutoFillBackground(true);
    // The gutter and seven days at 120 pixels each.
    header.resize(WeekHeader::gutterWidth + 7 * 120, 218);
    header.setThemeAccent(accent);
    CalendarGridData data;
    // The Sunday-first week around `today`: Wednesday is 3, so the offsets run from -3 to 3,
    // giving 1 to 7 March with today fourth.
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
    // Taken inside today's own column, so a tint there counts as the ground the circle stands on.
    const QColor ground = pixelOf(header, QPoint(circle.right() + 6, circle.center().y()));
    // Trimmed by a fifth of the width at each side and 3 at top and bottom, so the fill outweighs
    // the ground left in the corners: a circle 40 wide loses 8 left and right.
    checkPlate(header, circle.adjusted(circle.width() / 5, 3, -circle.width() / 5, -3), ground,
               u"today"_s);
}

// The all-day row's own ring while it has the keys, across today's tinted
// column.
void tst_ReadableOnEveryAccent::weekHeaderRingStandsOut()
{
    const DorvikThemeAccent accent = useAccent();
    ManualClock clock(QDateTime(today, QTime(10, 0), QTimeZone::systemTimeZone()));
    QWidget window;
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    auto *header = new WeekHeader(clock, &window);
    // Fixed, so the layout cannot stretch the row and move the point sampled below.
    header->setFixedSize(WeekHeader::gutterWidth + 7 * 120, 218);
    column->addWidget(header);
    auto *elsewhere = new QPushButton(u"他"_s, &window);
    column->addWidget(elsewhere);
    header->setThemeAccent(accent);
    CalendarGridData data;
    for (int offset = 0; offset < 7; ++offset)
        data.days.append(today.addDays(offset - today.dayOfWeek() % 7));
    header->setData(data);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    const QImage unfocused = shownPart(*header, header->rect());
    header->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(header->hasFocus());
    const QImage focused = shownPart(*header, header->rect());
    const auto &columns = header->layout().columns();
    const auto todays =
        std::find_if(columns.cbegin(), columns.cend(),
                     [](const WeekHeaderLayout::Column &each) { return each.isToday; });
    QVERIFY(todays != columns.cend());
    // The ring's foot, under today's column.
    const QPoint foot(int(todays->rect.center().x()), header->height() - 2);
    QVERIFY(focused.pixel(foot) != unfocused.pixel(foot));
    const double frame =
        DorvikPalette::contrast(focused.pixelColor(foot), unfocused.pixelColor(foot));
    QVERIFY2(frame >= DorvikPalette::minimumMarkContrast,
             qPrintable(describe(u"the row's ring "_s + focused.pixelColor(foot).name() +
                                     u" on "_s + unfocused.pixelColor(foot).name(),
                                 frame)));
}

// 保存 on a sheet and the capsule at an editor's head.
void tst_ReadableOnEveryAccent::primaryPlatesStandOut()
{
    const DorvikThemeAccent accent = useAccent();
    QWidget window;
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    // Leaves a bare band round both plates; the ground is sampled at (4, 4), inside that band.
    row->setContentsMargins(20, 20, 20, 20);
    auto *save = new DorvikPrimaryButton(u"保存"_s, &window);
    save->setThemeAccent(accent);
    row->addWidget(save);
    QLabel *capsule = TitleCapsule::create(u"予定を編集"_s, u"capsule"_s, accent, &window);
    row->addWidget(capsule);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QColor ground = pixelOf(window, QPoint(4, 4));
    // The label, clear of the plate's rounded ends and its shadow.
    const QRect body = save->rect().adjusted(7, 0, -7, -7);
    checkPlate(*save, body.adjusted(10, 4, -10, -4), ground, u"保存"_s);
    checkPlate(*capsule, capsule->rect().adjusted(10, 4, -10, -4), ground, capsule->text());
}

// The row under the keys in a menu.
void tst_ReadableOnEveryAccent::menuHighlightStandsOut()
{
    useAccent();
    QMenu menu;
    menu.addAction(u"予定を追加"_s);
    QAction *chosen = menu.addAction(u"タスクを追加"_s);
    menu.addAction(u"リストを追加"_s);
    // popup() returns at once, where exec() would wait for the menu to close and the test could
    // not go on.
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(chosen);
    const QRect row = menu.actionGeometry(chosen);
    // The first row is not highlighted, so its commonest colour is the menu's plain ground; a
    // single pixel might fall on a letter.
    const QColor ground = commonestColor(shownPart(menu, menu.actionGeometry(menu.actions()[0])));
    checkPlate(menu, row, ground, chosen->text());
    menu.close();
}

// 「接続を解除」, said in the error colour on the button's own plate.
void tst_ReadableOnEveryAccent::statusTextOnAButtonReads()
{
    useAccent();
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *disconnect = new QPushButton(u"接続を解除"_s, &window);
    // ButtonText is the palette role a push button writes its label with, so the error colour has
    // to go there and not to WindowText.
    StatusText::apply(*disconnect, StatusText::Tone::error, QPalette::ButtonText);
    row->addWidget(disconnect);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Inset by 4 so that the button's frame is not taken for the strongest ink.
    checkText(*disconnect, disconnect->rect().adjusted(4, 4, -4, -4), disconnect->text());
}

QTEST_MAIN(tst_ReadableOnEveryAccent)
#include "tst_ReadableOnEveryAccent.moc"
