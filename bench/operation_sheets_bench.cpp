// Measures the series operation sheets in the real main window at 1280 × 800,
// offscreen, over a busy account: 50,000 cached events over two years, a
// weekly series of 200 occurrences and a plain event, both on FakeGoogle
// (in-process, on loopback) and synced into the store. Each figure is the
// median of 5 openings, from the open call until a synchronous repaint
// shows the sheet with its loaded preview; the load's requests to FakeGoogle
// are part of it. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "BusyCalendar.h"
#include "WindowFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "model/CalendarRecord.h"
#include "platform/HttpTransport.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "ui/events/SeriesOperationSheet.h"
#include "ui/window/OperationSheetPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <ctime>

namespace {

constexpr int runs = 5;
const QString seriesTitle = QStringLiteral("週次定例ミーティング");
// The 100th Monday of the series, which starts on 6 January 2025 at 10:00 in Tokyo.
const QString selectedOccurrence = QStringLiteral("_20261130T010000Z");

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "operation_sheets_bench: %s\n", what);
        std::exit(1);
    }
}

void spinUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QJsonObject timed(const QString &title, const QString &start, const QString &end)
{
    const auto at = [](const QString &time) {
        return QJsonObject{{QStringLiteral("dateTime"), time},
                           {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}};
    };
    return {{QStringLiteral("summary"), title},
            {QStringLiteral("start"), at(start)},
            {QStringLiteral("end"), at(end)}};
}

struct BenchWindow
{
    WindowFixture fixture;
    QString series;
    QString plainEvent;

    BenchWindow()
    {
        fixture.session->setApplicationActive(false);
        fixture.settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
        ModelContext &context = *fixture.context;
        const QStringList calendars =
            BusyCalendar::calendars + QStringList{WindowFixture::accountA};
        for (const QString &id : calendars)
            context.insert(std::make_shared<CalendarRecord>(
                id, id, QStringLiteral("#3F7FBF"), id == WindowFixture::accountA, true,
                QStringLiteral("owner"), id == WindowFixture::accountA, true, std::nullopt,
                std::nullopt));
        context.save();
        BusyCalendar::fill(context);
        seedGoogle();
        fixture.restore(WindowFixture::accountA);
        check(fixture.waitForState(GoogleSignInService::State::Case::signedIn), "no sign-in");
        fixture.show();
        fixture.view->resize(1280, 800);
        QCoreApplication::processEvents();
        fixture.calendarMutations->stop();
    }

    void seedGoogle()
    {
        FakeCalendarStore &store = fixture.fake->calendar(WindowFixture::accountA);
        QJsonObject weekly = timed(seriesTitle, QStringLiteral("2025-01-06T10:00:00+09:00"),
                                   QStringLiteral("2025-01-06T11:00:00+09:00"));
        weekly.insert(QStringLiteral("recurrence"),
                      QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=200;BYDAY=MO")});
        series = store.insertEvent(WindowFixture::accountA, weekly)
                     .value(QStringLiteral("id"))
                     .toString();
        plainEvent = store
                         .insertEvent(WindowFixture::accountA,
                                      timed(QStringLiteral("歯医者"),
                                            QStringLiteral("2025-06-04T15:00:00+09:00"),
                                            QStringLiteral("2025-06-04T16:00:00+09:00")))
                         .value(QStringLiteral("id"))
                         .toString();
        HttpTransport transport;
        CalendarSyncEngine client(transport, *fixture.clock, fixture.calendarRoot());
        const CalendarEventSnapshot snapshot =
            finish(client.syncEvents(WindowFixture::accountA, std::nullopt, true,
                                     fixture.fake->issueAccessToken(WindowFixture::accountA)));
        CalendarSnapshotApplier(*fixture.context, *fixture.clock).apply(snapshot, {});
        fixture.context->save();
    }

    std::shared_ptr<CalendarEventRecord> occurrence() const
    {
        return fixture.context->fetchByKey<CalendarEventRecord>(CalendarEventRecord::remoteKeyFor(
            WindowFixture::accountA, series + selectedOccurrence));
    }
};

// Opens the sheet (`open` makes the window show it), waits for its load and
// repaints it; the sheet is then closed outside the measurement.
double openSheet(BenchWindow &bench, PresentationSlot slot, const std::function<void()> &open,
                 SeriesOperationSheet::Mode expected)
{
    OperationSheetPresenter &sheets = bench.fixture.view->operationSheets();
    const FakeGoogle &fake = *bench.fixture.fake;
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        const qsizetype requestsBefore = fake.requests().size();
        times.append(millisecondsOf([&] {
            open();
            SeriesOperationSheet *sheet = sheets.sheet(slot);
            check(sheet && sheet->isVisible(), "no sheet");
            spinUntil([&] { return !sheet->isBusy(); });
            check(sheet->mode() == expected, "the sheet is not in the expected mode");
            check(!sheet->errorText() || expected != SeriesOperationSheet::Mode::normal,
                  "the sheet failed to load");
            sheet->repaint();
        }));
        // A plan or preview comes from Google; a recorded row is read from the store alone.
        check((fake.requests().size() > requestsBefore) ==
                  (expected == SeriesOperationSheet::Mode::normal),
              "the sheet did not load as expected");
        sheets.sheet(slot)->reject();
        spinUntil([&] { return !sheets.sheet(slot); });
    }
    return median(times);
}

double seriesSheet(BenchWindow &bench, PresentationSlot slot)
{
    OperationSheetPresenter &sheets = bench.fixture.view->operationSheets();
    return openSheet(
        bench, slot, [&] { sheets.open(slot, bench.occurrence()); },
        SeriesOperationSheet::Mode::normal);
}

// Records a whole-series edit whose answer is lost: Google applied it.
void recordUncertainEdit(BenchWindow &bench)
{
    OperationSheetPresenter &sheets = bench.fixture.view->operationSheets();
    const PresentationSlot slot = PresentationSlot::seriesMetadataSheet;
    sheets.open(slot, bench.occurrence());
    SeriesOperationSheet *sheet = sheets.sheet(slot);
    spinUntil([&] { return !sheet->isBusy(); });
    bench.fixture.fake->injectFault(QStringLiteral("calendar.events.patch"),
                                    FakeFault::applyThenDrop());
    sheet->findChild<QLineEdit *>(QStringLiteral("seriesTitleField"))
        ->setText(QStringLiteral("週次定例（新）"));
    sheet->findChild<QCheckBox *>(QStringLiteral("acknowledgedCheckBox"))->setChecked(true);
    sheet->findChild<QPushButton *>(QStringLiteral("seriesMetadataSaveButton"))->click();
    spinUntil([&] { return !sheet->isBusy(); });
    check(sheet->mode() == SeriesOperationSheet::Mode::resultCheck, "no recorded edit");
    sheet->reject();
    spinUntil([&] { return !sheets.sheet(slot); });
}

double resultCheckSheet(BenchWindow &bench)
{
    recordUncertainEdit(bench);
    auto *button = bench.fixture.find<QPushButton>(QStringLiteral("seriesResultBannerButton"));
    check(button && button->isVisible(), "no banner");
    return openSheet(
        bench, PresentationSlot::seriesMetadataSheet, [&] { button->click(); },
        SeriesOperationSheet::Mode::resultCheck);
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
    check(bench.occurrence() != nullptr, "the series did not reach the store");
    print("delete_sheet_ms", seriesSheet(bench, PresentationSlot::seriesDeleteSheet), "ms");
    print("trim_sheet_ms", seriesSheet(bench, PresentationSlot::seriesTrimSheet), "ms");
    print("split_sheet_ms", seriesSheet(bench, PresentationSlot::seriesSplitSheet), "ms");
    print("metadata_sheet_ms", seriesSheet(bench, PresentationSlot::seriesMetadataSheet), "ms");
    // The move and stored-time-zone sheets join here, on the plain event:
    // move_sheet_ms, timezone_sheet_ms and zone_search_keystroke_ms.
    print("result_check_sheet_ms", resultCheckSheet(bench), "ms");
    return 0;
}
