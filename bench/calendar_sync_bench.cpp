// Measures calendar sync against FakeGoogle in this process: a full pass over
// 20,000 listed events in 3 visible calendars (one of them a read-only,
// holiday-like calendar of all-day events; recurring occurrences count among
// the events), then an incremental pass after one event changed on the server.
// The applies and their save are timed on their own on a second, identical
// store. Prints "name: value unit" lines.

#include "BenchSupport.h"
#include "FixedTokenSignInClient.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/HttpTransport.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarListApplier.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/calendar/CalendarSyncEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString account = u"bench@example.com"_s;
const QString team = u"team@group.calendar.google.com"_s;
const QString holidays = u"ja.japanese#holiday@group.v.calendar.google.com"_s;
constexpr int primarySingles = 8'000;
constexpr int seriesCount = 25;
constexpr int occurrencesPerSeries = 40;
constexpr int teamSingles = 9'000;
constexpr int holidayDays = 2'000;

// Runs the event loop until `task` has finished.
QJsonObject timedEvent(const QString &summary, int index)
{
    const QDateTime begin = QDateTime({2025, 1, 1}, {0, 0}, Qt::UTC).addSecs(qint64(index) * 3600);
    return {{u"summary"_s, summary},
            {u"description"_s, u"メモ %1"_s.arg(index)},
            {u"start"_s, QJsonObject{{u"dateTime"_s, begin.toString(Qt::ISODate)},
                                     {u"timeZone"_s, u"Asia/Tokyo"_s}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, begin.addSecs(1800).toString(Qt::ISODate)},
                                   {u"timeZone"_s, u"Asia/Tokyo"_s}}}};
}

QString seed(FakeCalendarStore &store)
{
    QString changed;
    for (int i = 0; i < primarySingles; ++i) {
        const QString id = store.insertEvent(account, timedEvent(u"予定 %1"_s.arg(i), i))
                               .value(u"id"_s)
                               .toString();
        if (i == primarySingles / 2)
            changed = id;
    }
    for (int i = 0; i < seriesCount; ++i) {
        QJsonObject series = timedEvent(u"定例 %1"_s.arg(i), i);
        series.insert(u"recurrence"_s,
                      QJsonArray{u"RRULE:FREQ=DAILY;COUNT=%1"_s.arg(occurrencesPerSeries)});
        store.insertEvent(account, series);
    }
    for (int i = 0; i < teamSingles; ++i)
        store.insertEvent(team, timedEvent(u"チーム %1"_s.arg(i), i));
    const QDate firstDay(2020, 1, 1);
    for (int i = 0; i < holidayDays; ++i) {
        const QDate day = firstDay.addDays(i);
        store.insertEvent(
            holidays, {{u"summary"_s, u"祝日 %1"_s.arg(i)},
                       {u"start"_s, QJsonObject{{u"date"_s, day.toString(Qt::ISODate)}}},
                       {u"end"_s, QJsonObject{{u"date"_s, day.addDays(1).toString(Qt::ISODate)}}}});
    }
    return changed;
}

// Every calendar visible, as after the user turned them on.
void seedCalendars(ModelContext &context)
{
    for (const QString &id : {account, team, holidays})
        context.insert(std::make_shared<CalendarRecord>(
            id, id, std::nullopt, id == account, true, id == holidays ? u"reader"_s : u"owner"_s,
            id == account, true, std::nullopt, std::nullopt));
    context.save();
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    ManualClock clock(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));

    FakeGoogle google(FakeGoogle::Options{0, &clock});
    google.addAccount(account);
    FakeCalendarStore &store = google.calendar(account);
    FakeCalendar shared;
    shared.id = team;
    shared.summary = u"チーム"_s;
    store.addCalendar(shared);
    FakeCalendar holidayCalendar;
    holidayCalendar.id = holidays;
    holidayCalendar.summary = u"日本の祝日"_s;
    holidayCalendar.accessRole = u"reader"_s;
    store.addCalendar(holidayCalendar);
    const QString changedEvent = seed(store);
    clock.advance(10min);

    const QString token = google.issueAccessToken(account);
    FixedTokenSignInClient client(account, token);
    GoogleSignInService signIn(client,
                               {QJsonValue(u"bench.apps.googleusercontent.com"_s), u"secret"_s});
    Settings settings(folder.filePath(u"settings.ini"_s));
    const ApiRoot root = *ApiRoot::loopback(google.baseUrl());
    const auto context = ModelContext::openFile(folder.filePath(u"pass.sqlite"_s));
    seedCalendars(*context);
    CalendarSyncController controller(settings, clock, root);

    // The same applies on an identical second store, timed without the network.
    HttpTransport transport;
    CalendarSyncEngine engine(transport, clock, root);
    const auto applyContext = ModelContext::openFile(folder.filePath(u"apply.sqlite"_s));
    seedCalendars(*applyContext);
    const auto timedApply = [&](bool fullReload) {
        const QList<RemoteCalendar> calendars = finish(engine.fetchCalendars(token));
        QList<CalendarSyncEngine::EventSnapshot> snapshots;
        for (const QString &id : {account, team, holidays}) {
            const auto record = applyContext->fetchByKey<CalendarRecord>(id);
            snapshots.append(finish(engine.syncEvents(id, record->syncToken(), fullReload, token)));
        }
        return millisecondsOf([&] {
            bool changed = CalendarListApplier::apply(calendars, *applyContext);
            for (const auto &snapshot : std::as_const(snapshots)) {
                if (controller.applySnapshot(snapshot, controller.eventColors(), *applyContext)
                        .changed)
                    changed = true;
            }
            if (changed)
                applyContext->save();
        });
    };

    google.clearRequests();
    const double fullPass =
        millisecondsOf([&] { finish(controller.syncNow(&signIn, context.get())); });
    const qsizetype fullRequests = google.requests().size();
    if (controller.errorMessage()) {
        std::fprintf(stderr, "full pass failed: %s\n", qPrintable(*controller.errorMessage()));
        return 1;
    }
    const double fullApply = timedApply(true);

    clock.advance(1min);
    store.patchEvent(account, changedEvent, {{u"summary"_s, u"変更済み"_s}});
    clock.advance(1min);

    google.clearRequests();
    const double incrementalPass =
        millisecondsOf([&] { finish(controller.syncNow(&signIn, context.get())); });
    const qsizetype incrementalRequests = google.requests().size();
    if (controller.errorMessage()) {
        std::fprintf(stderr, "incremental pass failed: %s\n",
                     qPrintable(*controller.errorMessage()));
        return 1;
    }
    const double incrementalApply = timedApply(false);

    print("full_pass_ms", fullPass, "ms", 1);
    print("full_apply_ms", fullApply, "ms", 1);
    print("incremental_pass_ms", incrementalPass, "ms", 1);
    print("incremental_apply_ms", incrementalApply, "ms", 1);
    std::printf("requests_full: %lld requests\n", qlonglong(fullRequests));
    std::printf("requests_incremental: %lld requests\n", qlonglong(incrementalRequests));
    std::printf("cached_events: %lld events\n", qlonglong(context->count<CalendarEventRecord>()));
    print("rss_mb", peakRssMegabytes(), "MB", 1);
    return 0;
}
