// Measures the operation sheets in the real main window at 1280 × 800,
// offscreen, over a busy account: 50,000 cached events over two years, a
// weekly series of 200 occurrences and a plain event, both on FakeGoogle
// (in-process, on loopback) and synced into the store. Each sheet figure is
// the median of 5 openings, from the open call until a synchronous repaint
// shows the sheet with its loaded preview; the load's requests to FakeGoogle
// are part of it. The move and stored-time-zone sheets open from the plain
// event's editor and load nothing. A keystroke in the zone search counts
// until the popover's synchronous repaint; the figure is the median of 10.
// Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "BusyCalendar.h"
#include "WindowFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "model/CalendarRecord.h"
#include "platform/HttpTransport.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "ui/events/CalendarStoredTimeZoneSheet.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/SeriesOperationSheet.h"
#include "ui/events/TimeZoneChoices.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/OperationSheetPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <ctime>

namespace {

constexpr int runs = 5;
// Ten keystrokes, each narrowing the zone list further.
const QString zoneSearch = QStringLiteral("Asia/Tokyo");
const QString seriesTitle = QStringLiteral("週次定例ミーティング");
// The 100th Monday of the series, which starts on 6 January 2025 at 10:00 in Tokyo.
const QString selectedOccurrence = QStringLiteral("_20261130T010000Z");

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

    // The editor of the plain event, open.
    EventEditorSheet &plainEditor()
    {
        fixture.view->openEventEditor(fixture.context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(WindowFixture::accountA, plainEvent)));
        EventEditorSheet *editor = fixture.view->eventEditor().sheet();
        check(editor && editor->isVisible(), "no editor");
        return *editor;
    }
};

// Counts the paint events a widget receives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget &widget) { widget.installEventFilter(this); }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    int m_paints = 0;
};

// Runs the event loop until `widget`, just shown, has been painted: a new
// window paints only once the platform exposed it.
void spinUntilPainted(QWidget &widget)
{
    const PaintCount count(widget);
    spinUntil([&] { return count.paints() > 0; });
}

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

// Opens one of the editor's sheets (`open` asks the editor for it) and
// waits until its normal-mode block, `normalBlock`, has been painted; the
// sheet is closed outside the measurement.
double editorSheet(EventEditorSheet &editor, const std::function<void()> &open,
                   const QString &normalBlock)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        times.append(millisecondsOf([&] {
            open();
            QDialog *sheet = editor.operations().sheet();
            check(sheet && sheet->isVisible(), "no sheet");
            auto *block = sheet->findChild<QWidget *>(normalBlock);
            check(block && block->isVisibleTo(sheet), "the sheet is not in normal mode");
            spinUntilPainted(*block);
        }));
        QPointer<QDialog> sheet = editor.operations().sheet();
        sheet->reject();
        spinUntil([&] { return !sheet; });
    }
    return median(times);
}

double zoneSearchKeystroke(EventEditorSheet &editor)
{
    editor.openStoredTimeZones();
    QPointer<QDialog> shown = editor.operations().sheet();
    auto *sheet = qobject_cast<CalendarStoredTimeZoneSheet *>(shown.data());
    check(sheet && sheet->isVisible(), "no time-zone sheet");
    spinUntilPainted(*sheet);
    sheet->findChild<QPushButton *>(QStringLiteral("startZoneButton"))->click();
    TimeZoneChoices *choices = sheet->choices();
    check(choices && choices->isVisible(), "no zone choices");
    auto *field = choices->findChild<QLineEdit *>(QStringLiteral("timeZoneSearchField"));
    check(field && field->placeholderText() == TimeZoneChoices::searchPlaceholder,
          "no zone search");
    spinUntilPainted(*choices);
    auto *rows = choices->findChild<QListView *>(QStringLiteral("timeZoneList"))->viewport();
    const PaintCount rowPaints(*rows);
    QList<double> times;
    for (const QChar key : zoneSearch) {
        times.append(millisecondsOf([&] {
            QTest::keyClick(field, key.toLatin1());
            choices->repaint();
        }));
    }
    check(rowPaints.paints() == zoneSearch.size(), "a keystroke did not repaint the list");
    check(choices->shownZones() == QStringList{zoneSearch}, "the search did not narrow the list");
    choices->close();
    sheet->reject();
    spinUntil([&] { return !shown; });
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
    check(bench.occurrence() != nullptr, "the series did not reach the store");
    print("delete_sheet_ms", seriesSheet(bench, PresentationSlot::seriesDeleteSheet), "ms");
    print("trim_sheet_ms", seriesSheet(bench, PresentationSlot::seriesTrimSheet), "ms");
    print("split_sheet_ms", seriesSheet(bench, PresentationSlot::seriesSplitSheet), "ms");
    print("metadata_sheet_ms", seriesSheet(bench, PresentationSlot::seriesMetadataSheet), "ms");
    EventEditorSheet &editor = bench.plainEditor();
    print("move_sheet_ms",
          editorSheet(
              editor, [&] { editor.openMove(); }, QStringLiteral("moveNormalBlock")),
          "ms");
    print("timezone_sheet_ms",
          editorSheet(
              editor, [&] { editor.openStoredTimeZones(); }, QStringLiteral("zoneNormalBlock")),
          "ms");
    print("zone_search_keystroke_ms", zoneSearchKeystroke(editor), "ms");
    editor.reject();
    spinUntil([&] { return !bench.fixture.view->eventEditor().sheet(); });
    print("result_check_sheet_ms", resultCheckSheet(bench), "ms");
    return 0;
}
