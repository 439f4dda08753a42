// Measures the calendar screen over a busy account (50,000 events in 3
// calendars over two years, 10,000 tasks, and one week of 500 overlapping
// events and 50 all-day ones) in the real main window, offscreen at
// 1440 × 900, and the search over that cache. Prints "name: value unit" lines; repeated figures are
// medians.

#include "BenchSupport.h"
#include "BusyCalendar.h"
#include "WindowFixture.h"

#include "model/CalendarRangeIndex.h"
#include "model/DayKey.h"
#include "platform/SettingsKeys.h"
#include "ui/calendar/GlobalCalendarSearchView.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/window/EventActions.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>

#include <ctime>

namespace {

constexpr int layoutRuns = 50;
constexpr int switchRuns = 20;
constexpr int editRuns = 20;
constexpr int searchRuns = 20;
const QSize windowSize(1440, 900);

// The bench's window: signed in, the calendar's queue stopped so that a move
// is saved and queued but not sent, and no automatic sync.
struct BenchWindow
{
    WindowFixture fixture;
    WeekCalendarView *screen = nullptr;

    BenchWindow()
    {
        fixture.clock->setNow(QDateTime(BusyCalendar::crowdedWeekStart.addDays(2), QTime(10, 0),
                                        QTimeZone::systemTimeZone()));
        fixture.session->setApplicationActive(false);
        fixture.settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    }

    void fillStore()
    {
        BusyCalendar::addCalendars(*fixture.context);
        BusyCalendar::fill(*fixture.context);
        BusyCalendar::addCrowdedWeek(*fixture.context);
        fixture.context.reset();
    }

    // From opening the store to the first painted week.
    void open()
    {
        fixture.openStore();
        fixture.restore(WindowFixture::accountA);
        check(fixture.waitForState(GoogleSignInService::State::Case::signedIn), "no sign-in");
        ContentView &view = fixture.show();
        view.resize(windowSize);
        screen = view.weekCalendarView();
        check(screen, "no calendar screen");
        screen->setDisplayMode(CalendarDisplayMode::week);
        QCoreApplication::processEvents();
        screen->repaint();
        fixture.calendarMutations->stop();
    }
};

double weekLayoutAndPaint(WeekCalendarView &screen)
{
    const CalendarGridData data = screen.gridData();
    check(data.events.size() >= BusyCalendar::crowdedTimedCount, "the crowded week is not shown");
    QList<double> times;
    for (int run = 0; run < layoutRuns; ++run) {
        times.append(millisecondsOf([&] {
            screen.weekHeader()->setData(data);
            screen.weekTimeGrid()->setData(data);
            screen.weekHeader()->repaint();
            screen.weekTimeGrid()->repaint();
        }));
    }
    return median(times);
}

double monthSwitch(WeekCalendarView &screen)
{
    screen.setDisplayMode(CalendarDisplayMode::month);
    screen.window()->activateWindow();
    QApplication::setActiveWindow(screen.window());
    QList<double> times;
    for (int run = 0; run < switchRuns; ++run) {
        const QDateTime before = screen.navigation().monthDate;
        times.append(millisecondsOf([&] {
            QTest::keyClick(screen.window(), Qt::Key_Right, Qt::ControlModifier);
            QTest::qWaitFor([&] { return screen.navigation().monthDate != before; }, 1000);
            screen.monthGrid()->repaint();
        }));
        check(screen.navigation().monthDate != before, "Ctrl+Right moved nothing");
    }
    screen.goToToday();
    screen.setDisplayMode(CalendarDisplayMode::week);
    return median(times);
}

// The crowded week's events are moved by 15 minutes, one at a time, through
// the window's action, each until the hour grid has painted it.
double editVisible(ContentView &window, WeekCalendarView &screen)
{
    QList<std::shared_ptr<CalendarEventRecord>> moved;
    for (const auto &event : screen.gridData().events) {
        if (!event->isAllDay() && event->startAt() && moved.size() < editRuns)
            moved.append(event);
    }
    QList<double> times;
    for (const auto &event : moved) {
        const QDateTime newStart = event->startAt()->addSecs(15 * 60);
        times.append(millisecondsOf([&] {
            window.eventActions().moveEvent(event, newStart);
            QCoreApplication::processEvents();
            screen.weekTimeGrid()->repaint();
        }));
        if (event->startAt() != newStart)
            std::fprintf(stderr, "refused: %s\n",
                         qPrintable(window.calendarWriteError().value_or(QString())));
        check(event->startAt() == newStart, "the move was refused");
    }
    return median(times);
}

// Queries typed into the search, from one matching every event to ones
// matching a handful, each until the result list has painted.
double searchQuery(WeekCalendarView &screen)
{
    screen.setShowsGlobalSearch(true);
    GlobalCalendarSearchView *search = screen.globalSearch();
    check(search, "no search sheet");
    auto *field = search->findChild<QLineEdit *>(QStringLiteral("searchQueryField"));
    const QStringList queries = {QStringLiteral("予定"),         QStringLiteral("予定 1"),
                                 QStringLiteral("予定 12"),      QStringLiteral("予定 123"),
                                 QStringLiteral("打ち合わせ"),   QStringLiteral("タスク"),
                                 QStringLiteral("タスク 9"),     QStringLiteral("終日"),
                                 QStringLiteral("見つからない"), QStringLiteral(" 4")};
    QList<double> times;
    for (int run = 0; run < searchRuns; ++run) {
        const QString query = queries[run % queries.size()];
        times.append(millisecondsOf([&] {
            field->setText(query);
            search->repaint();
        }));
        check(search->query() == query, "the query was not taken");
    }
    check(!search->results().events.isEmpty(), "the search found no event");
    screen.setShowsGlobalSearch(false);
    return median(times);
}

double weekFetch(ModelContext &context)
{
    CalendarRangeIndex index(context);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<double> times;
    for (int week = 0; week < 100; ++week) {
        const QDate first = BusyCalendar::firstDay.addDays(7 * week);
        times.append(millisecondsOf([&] {
            index.timedEvents(QDateTime(first, QTime(0, 0), zone),
                              QDateTime(first.addDays(7), QTime(0, 0), zone));
            index.allDayEvents(dayKey(first), dayKey(first.addDays(7)));
        }));
    }
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DorvikTheme::installApplicationLook();

    BenchWindow bench;
    bench.fillStore();
    print("startup_to_week_ms", millisecondsOf([&] { bench.open(); }), "ms");
    WeekCalendarView &screen = *bench.screen;
    print("week_layout_paint_ms", weekLayoutAndPaint(screen), "ms");
    print("month_switch_ms", monthSwitch(screen), "ms");
    print("edit_visible_ms", editVisible(*bench.fixture.view, screen), "ms");
    print("week_fetch_ms", weekFetch(*bench.fixture.context), "ms");
    print("search_query_ms", searchQuery(screen), "ms");
    return 0;
}
