// Measures the settings window over a busy account (50,000 events, 50
// calendars) with the signed-in main window on the week view at 1280 × 800,
// offscreen: opening the window, and each change until the main window has
// painted it. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "BusyCalendar.h"
#include "WindowFixture.h"

#include "app/SettingsWindow.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/settings/CalendarSettingsView.h"
#include "ui/settings/ColorSwatchButton.h"
#include "ui/settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QTest>

#include <ctime>

namespace {

constexpr int appearanceRuns = 10;
constexpr int accentRuns = 20;
constexpr int weekdayRuns = 10;
constexpr int calendarCount = 50;
const QSize windowSize(1280, 800);

struct BenchWindow
{
    WindowFixture fixture;
    WeekCalendarView *screen = nullptr;
    std::unique_ptr<SettingsWindow> settingsWindow;

    BenchWindow()
    {
        fixture.session->setApplicationActive(false);
        fixture.settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
        BusyCalendar::addCalendars(*fixture.context, calendarCount,
                                   QStringLiteral("プロジェクト・カレンダー "));
        BusyCalendar::fill(*fixture.context);
        fixture.restore(WindowFixture::accountA);
        check(fixture.waitForState(GoogleSignInService::State::Case::signedIn), "no sign-in");
        ContentView &view = fixture.show();
        view.resize(windowSize);
        screen = view.weekCalendarView();
        check(screen, "no calendar screen");
        screen->setDisplayMode(CalendarDisplayMode::week);
        QCoreApplication::processEvents();
        view.repaint();
        fixture.calendarMutations->stop();
    }

    // What "設定…" does the first time: the window, its view, and showing it.
    void openSettings()
    {
        settingsWindow = std::make_unique<SettingsWindow>(std::nullopt);
        settingsWindow->setContentWidget(
            new CalendarSettingsView({*fixture.settings, *fixture.context, *fixture.signIn}));
        settingsWindow->open();
        settingsWindow->repaint();
    }

    template<typename W> W *settingsChild(const QString &name) const
    {
        W *child = settingsWindow->findChild<W *>(name);
        check(child, "a settings control is missing");
        return child;
    }

    // Lets the change reach the window, then paints it.
    void paintMainWindow()
    {
        QCoreApplication::processEvents();
        fixture.view->repaint();
    }
};

double appearanceSwitch(BenchWindow &bench)
{
    auto *picker = bench.settingsChild<QComboBox>(QStringLiteral("appearancePicker"));
    QList<double> times;
    for (int run = 0; run < appearanceRuns; ++run) {
        const int choice = run % 2 ? 1 : 2; // "ライト", "ダーク"
        times.append(millisecondsOf([&] {
            picker->setCurrentIndex(choice);
            Q_EMIT picker->activated(choice);
            bench.paintMainWindow();
        }));
    }
    check(bench.fixture.settings->string(SettingsKeys::appearance) == QStringLiteral("light"),
          "the appearance was not stored");
    return median(times);
}

double accentChange(BenchWindow &bench)
{
    auto *mode = bench.settingsChild<SegmentedPicker>(QStringLiteral("themeModePicker"));
    mode->button(1)->click(); // "単色"
    QCoreApplication::processEvents();
    auto *swatch = bench.settingsChild<ColorSwatchButton>(QStringLiteral("singleAccentSwatch"));
    swatch->click();
    QColorDialog *dialog = swatch->dialog();
    check(dialog, "no colour dialog");
    QList<double> times;
    for (int run = 0; run < accentRuns; ++run) {
        const QColor color = QColor::fromHsv(run * 360 / accentRuns, 200, 200);
        times.append(millisecondsOf([&] {
            dialog->setCurrentColor(color);
            bench.paintMainWindow();
        }));
    }
    dialog->close();
    return median(times);
}

double firstWeekdayToggle(BenchWindow &bench)
{
    auto *picker = bench.settingsChild<SegmentedPicker>(QStringLiteral("firstWeekdayPicker"));
    QList<double> times;
    for (int run = 0; run < weekdayRuns; ++run) {
        times.append(millisecondsOf([&] {
            picker->button(run % 2 ? 0 : 1)->click();
            QCoreApplication::processEvents();
            bench.screen->repaint();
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
    print("settings_open_ms", millisecondsOf([&] { bench.openSettings(); }), "ms");
    print("appearance_switch_ms", appearanceSwitch(bench), "ms");
    print("accent_change_ms", accentChange(bench), "ms");
    print("first_weekday_ms", firstWeekdayToggle(bench), "ms");
    return 0;
}
