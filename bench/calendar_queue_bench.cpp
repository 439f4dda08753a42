// Measures the calendar event queue against FakeGoogle in this process: 1,000
// queued edits, one per event (creates, timed and all-day; updates and
// deletes of single events; updates of occurrences of a daily series;
// restores of cancelled occurrences), drained to Google once the delete
// window has passed, and the cost of queuing one edit on a store that is
// never drained, without and with 1,000 rows pending. Prints "name: value
// unit" lines.

#include "BenchSupport.h"
#include "FixedTokenSignInClient.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/events/CalendarMutationController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int timedCreates = 200;
constexpr int allDayCreates = 100;
constexpr int singleUpdates = 300;
constexpr int singleDeletes = 200;
constexpr int occurrenceUpdates = 100;
constexpr int restores = 100;
constexpr int timedEnqueues = 100;
constexpr int pendingRows = 1000;
const QString account = u"bench@example.com"_s;
const QDateTime day0(QDate(2025, 3, 3), QTime(8, 0), Qt::UTC);

using Events = QList<std::shared_ptr<CalendarEventRecord>>;

QJsonObject timedBody(const QString &summary, const QDateTime &from)
{
    const auto time = [](const QDateTime &instant) {
        return QJsonObject{{u"dateTime"_s, instant.toString(Qt::ISODate)},
                           {u"timeZone"_s, u"UTC"_s}};
    };
    return {
        {u"summary"_s, summary}, {u"start"_s, time(from)}, {u"end"_s, time(from.addSecs(3600))}};
}

// Google's event as a sync pass would have cached it.
std::shared_ptr<CalendarEventRecord> cache(ModelContext &context, const QJsonObject &json)
{
    const RemoteCalendarEvent event = RemoteCalendarEvent::fromJson(json);
    const auto instant = [](const RemoteEventTime &time) {
        return time.dateTime ? std::optional(QDateTime::fromString(*time.dateTime, Qt::ISODate))
                             : std::nullopt;
    };
    auto record = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(account, event.id), account, event.id,
        event.summary.value_or(QString()), instant(event.start), instant(event.end),
        event.start.date, event.end.date, event.start.date.has_value(), event.isCancelled(),
        std::nullopt, event.updated, std::nullopt);
    record->setDetailsSynced(true);
    record->setOptionsSynced(true);
    CalendarRecordOperations::applyAccessSettings(*record, event);
    CalendarRecordOperations::applyRemoteZonesAndRecurrence(*record, event);
    context.insert(record);
    return record;
}

// Local single events that only the enqueue timings edit; they never reach Google.
Events cacheLocalEvents(ModelContext &context, int count)
{
    Events cached;
    for (int i = 0; i < count; ++i) {
        const QString id = u"enqueue%1"_s.arg(i);
        auto record = std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(account, id), account, id, u"予定 %1"_s.arg(i), day0,
            day0.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
            std::nullopt, std::nullopt);
        record->setRecurrenceSynced(true);
        context.insert(record);
        cached.append(record);
    }
    context.save();
    return cached;
}

// Each timed edit is alone in the queue of its event; its row is taken out
// again afterwards, outside the timing.
QList<double> timeEnqueues(CalendarMutationController &queue, GoogleSignInService &signIn,
                           ModelContext &context, const Events &events, bool keepRows)
{
    QList<double> timings;
    for (const auto &event : events) {
        timings.append(millisecondsOf([&] {
            queue.updateEvent(event, event->title() + u" 編集"_s, *event->startAt(),
                              *event->endAt(), false, signIn, context);
        }));
        if (keepRows)
            continue;
        for (const auto &row : context.fetch<PendingCalendarMutation>()) {
            if (row->eventRemoteKey() == event->remoteKey())
                context.remove(row);
        }
        context.save();
    }
    return timings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("TZ", "UTC");
    QTemporaryDir folder;
    ManualClock clock(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));

    FakeGoogle google(FakeGoogle::Options{0, &clock});
    google.addAccount(account);
    FakeCalendarStore &store = google.calendar(account);
    const auto context = ModelContext::openFile(folder.filePath(u"drain.sqlite"_s));

    Events singles;
    for (int i = 0; i < singleUpdates + singleDeletes; ++i) {
        const QJsonObject event =
            store.insertEvent(account, timedBody(u"単発 %1"_s.arg(i), day0.addSecs(3600 * i)));
        singles.append(cache(*context, event));
    }
    QJsonObject seriesBody = timedBody(u"毎日"_s, day0);
    seriesBody.insert(u"recurrence"_s,
                      QJsonArray{u"RRULE:FREQ=DAILY;COUNT=%1"_s.arg(occurrenceUpdates + restores)});
    const QString seriesID = store.insertEvent(account, seriesBody).value(u"id"_s).toString();
    Events occurrences;
    Events cancelled;
    for (int i = 0; i < occurrenceUpdates + restores; ++i) {
        const QString id = seriesID + u'_' + day0.addDays(i).toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
        if (i >= occurrenceUpdates) {
            store.deleteEvent(account, id);
            cancelled.append(cache(*context, store.event(account, id)));
        } else {
            occurrences.append(cache(*context, store.event(account, id)));
        }
    }
    context->save();

    FixedTokenSignInClient client(account, google.issueAccessToken(account));
    GoogleSignInService signIn(client,
                               {QJsonValue(u"bench.apps.googleusercontent.com"_s), u"secret"_s});
    signIn.restorePreviousSignIn();
    while (signIn.state().kind() != GoogleSignInService::State::Case::signedIn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settings settings(folder.filePath(u"settings.ini"_s));
    CalendarMutationController queue(settings, clock, *ApiRoot::loopback(google.baseUrl()));

    // Every edit is queued before the event loop runs, so no pass starts early.
    for (int i = 0; i < timedCreates + allDayCreates; ++i) {
        const bool allDay = i >= timedCreates;
        const QDateTime start = allDay
                                    ? QDateTime(QDate(2025, 4, 1).addDays(i), QTime(0, 0), Qt::UTC)
                                    : day0.addDays(30).addSecs(1800 * i);
        queue.createEvent(u"新規 %1"_s.arg(i), start,
                          allDay ? start.addDays(1) : start.addSecs(1800), allDay, account,
                          std::nullopt, signIn, *context);
    }
    for (int i = 0; i < singleUpdates; ++i) {
        const auto &event = singles.at(i);
        queue.updateEvent(event, u"編集 %1"_s.arg(i), *event->startAt(), *event->endAt(), false,
                          signIn, *context);
    }
    for (int i = singleUpdates; i < singles.size(); ++i)
        queue.deleteEvent(singles.at(i), signIn, *context);
    for (const auto &event : occurrences)
        queue.updateEvent(event, event->title() + u" 編集"_s, *event->startAt(), *event->endAt(),
                          false, signIn, *context);
    for (const auto &event : cancelled)
        queue.restoreInstance(event, signIn, *context);
    const qsizetype edits = context->count<PendingCalendarMutation>();

    clock.advance(9s);
    google.clearRequests();
    const double drain = millisecondsOf([&] {
        while (queue.isProcessing() || context->count<PendingCalendarMutation>() > 0) {
            if (queue.errorMessage() && !queue.isProcessing())
                break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    });
    const qsizetype requests = google.requests().size();
    if (queue.errorMessage() || context->count<PendingCalendarMutation>() > 0) {
        std::fprintf(stderr, "drain failed: %s\n",
                     qPrintable(queue.errorMessage().value_or(u"?"_s)));
        return 1;
    }

    // A second store that is never drained: no event is processed from here on.
    const auto enqueueContext = ModelContext::openFile(folder.filePath(u"enqueue.sqlite"_s));
    const Events enqueueEvents = cacheLocalEvents(*enqueueContext, 2 * timedEnqueues + pendingRows);
    CalendarMutationController enqueueQueue(settings, clock, *ApiRoot::loopback(google.baseUrl()));
    const double enqueueOne = median(timeEnqueues(enqueueQueue, signIn, *enqueueContext,
                                                  enqueueEvents.mid(0, timedEnqueues), false));
    timeEnqueues(enqueueQueue, signIn, *enqueueContext,
                 enqueueEvents.mid(2 * timedEnqueues, pendingRows), true);
    const double enqueueWithPending =
        median(timeEnqueues(enqueueQueue, signIn, *enqueueContext,
                            enqueueEvents.mid(timedEnqueues, timedEnqueues), false));

    std::printf("edits: %lld edits\n", qlonglong(edits));
    std::printf("requests: %lld requests\n", qlonglong(requests));
    print("drain_ms", drain, "ms");
    print("enqueue_one_ms", enqueueOne, "ms");
    print("enqueue_one_with_1000_pending_ms", enqueueWithPending, "ms");
    return 0;
}
