/*
 * Drives CalendarSyncController against a fake Google server and checks what a pass leaves in the
 * cache, the settings, the sign-in state and the controller's own status. init() connects the
 * fake, the sign-in service, a cache on disk and the controller, with one manual clock for the
 * fake and the controller. Tests seed events, inject faults per route, and run single passes
 * through sync() or the polling loop through start(). The loop waits on the manual clock, so a
 * test lets it fall asleep, reads the status and then moves time on.
 */
#include "CalendarTesting.h"
#include "FixedTokenSignInClient.h"
#include "GatedTokenSignInClient.h"
#include "platform/FailureDescription.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString alice = u"alice@example.com"_s;
const QString team = u"team@group.calendar.google.com"_s;
// The # would begin the fragment of a URL, so this id has to be escaped when it goes into a
// request path.
const QString holidays = u"ja.japanese#holiday@group.v.calendar.google.com"_s;
const QDateTime start({2025, 3, 1}, {9, 0}, Qt::UTC);
const QString failurePrefix = u"Google Calendarの同期に失敗しました: "_s;
// Google's server error in plain words; the API's status text waits behind
// the detail marker.
const QString serverFailure = failurePrefix + u"Googleのサーバーで一時的な問題が起きています。"_s +
                              detailMarker + u"Google Calendar API エラー (HTTP 503)"_s;

GoogleClientConfiguration testConfiguration()
{
    return {QJsonValue(u"test.apps.googleusercontent.com"_s), u"secret"_s};
}

// Pads the day to two digits, so day 3 gives an event on 2025-03-03 from 10:00 to 11:00 UTC. The
// day must exist in March, as nothing here checks it.
QJsonObject timedBody(const QString &summary, int day)
{
    const QString date = u"2025-03-%1"_s.arg(day, 2, 10, QLatin1Char('0'));
    return {{u"summary"_s, summary},
            {u"start"_s, QJsonObject{{u"dateTime"_s, QString(date + u"T10:00:00Z"_s)}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, QString(date + u"T11:00:00Z"_s)}}}};
}

std::shared_ptr<PendingCalendarMutation> pendingRow(const QString &kind, const QString &calendarID,
                                                    const QString &eventID)
{
    return std::make_shared<PendingCalendarMutation>(
        kind, calendarID, CalendarEventRecord::remoteKeyFor(calendarID, eventID), eventID,
        u"保留中"_s, start, start.addSecs(3600), false, std::nullopt, start);
}

} // namespace

class tst_CalendarSyncController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pollingDelayDoublesUpToFiveMinutes();
    void firstPassCachesCalendarsColorsAndEvents();
    void expiredTokenReloadsInFull();
    void reloadRules_data();
    void reloadRules();
    void localStateWinsOverGoogle();
    void pendingCreateLeavesItsCalendarAlone();
    void forgottenSyncDatesNothingUntilTheNextPass();
    void unauthorizedSignsOutWithoutCountingAFailure();
    void failuresBackOffUpToFiveMinutes();
    void unreachableGoogleKeepsTheUsualInterval();
    void failingCalendarEndsThePassUnsaved();
    void stopDuringAHeldRequestAppliesNothing();
    void stopWhileAPassWaitsLeavesEverything_data();
    void stopWhileAPassWaitsLeavesEverything();
    void syncNowWaitsForTheRunningPass();
    void unreadableCacheFailsThePassAndKeepsTheToken();
    void pullTheStoreCannotKeepIsTakenBack();
    void oddListingsLeaveTicksAndTargetAsTheyWere_data();
    void oddListingsLeaveTicksAndTargetAsTheyWere();

private:
    void sync();
    void waitForLoopToSleep();
    QString seed(const QString &calendarID, const QString &summary, int day = 3);
    std::shared_ptr<CalendarRecord> calendar(const QString &id) const
    {
        return m_context->fetchByKey<CalendarRecord>(id);
    }
    std::shared_ptr<CalendarEventRecord> event(const QString &calendarID,
                                               const QString &eventID) const
    {
        return m_context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, eventID));
    }
    FakeCalendarStore &store() { return m_fake->calendar(alice); }
    QJsonObject listingWithout(const QString &calendarID);
    // Each cached calendar's tick, and "*" after the default write target.
    QMap<QString, QString> choices() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<FixedTokenSignInClient> m_client;
    std::unique_ptr<GoogleSignInService> m_signIn;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<CalendarSyncController> m_controller;
};

void tst_CalendarSyncController::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The order matters: the fake takes a pointer to the clock, the client needs a token that the
    // fake issues, the sign-in service takes the client, and the controller needs the settings,
    // the clock and the fake's address.
    m_clock = std::make_unique<ManualClock>(start);
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    m_fake->addAccount(alice);
    FakeCalendar shared;
    shared.id = team;
    shared.summary = u"チーム"_s;
    shared.accessRole = u"writer"_s;
    store().addCalendar(shared);
    FakeCalendar holidayCalendar;
    holidayCalendar.id = holidays;
    holidayCalendar.summary = u"日本の祝日"_s;
    holidayCalendar.accessRole = u"reader"_s;
    store().addCalendar(holidayCalendar);
    m_client = std::make_unique<FixedTokenSignInClient>(alice, m_fake->issueAccessToken(alice));
    m_signIn = std::make_unique<GoogleSignInService>(*m_client, testConfiguration());
    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
    // A file and not an in-memory store, so that a test can open it a second time and see what was
    // really saved.
    m_context = ModelContext::openFile(m_folder->filePath(u"cache.sqlite"_s));
    m_controller = std::make_unique<CalendarSyncController>(*m_settings, *m_clock,
                                                            *ApiRoot::loopback(m_fake->baseUrl()));
}

// Users go before what they use: the controller first, while the sign-in service, the cache and
// the clock still exist, and the fake before the clock it points to.
void tst_CalendarSyncController::cleanup()
{
    m_controller.reset();
    m_context.reset();
    m_signIn.reset();
    m_client.reset();
    m_fake.reset();
    m_clock.reset();
}

// Runs syncNow() until it finishes. A call made about a second after a successful pass sends no
// request, which is why tests move the clock, for example by 60 seconds, between two calls that
// should both reach the fake.
void tst_CalendarSyncController::sync()
{
    settleVoid(m_controller->syncNow(m_signIn.get(), m_context.get()));
}

// After a pass the loop sleeps on the manual clock until the next one, so one sleeper means that
// the pass has ended, provided the pass itself does not pause, as it does after a 401. The 20
// seconds are real time and do not move m_clock.
void tst_CalendarSyncController::waitForLoopToSleep()
{
    QVERIFY(QTest::qWaitFor([&] { return m_clock->sleeperCount() == 1; }, 20'000));
}

// Puts the event straight into the fake's store and returns the id it got there. The cache does
// not see it until a pass has run.
QString tst_CalendarSyncController::seed(const QString &calendarID, const QString &summary, int day)
{
    return store().insertEvent(calendarID, timedBody(summary, day)).value(u"id"_s).toString();
}

// The calendar list as Google would send it, but without one calendar.
QJsonObject tst_CalendarSyncController::listingWithout(const QString &calendarID)
{
    QJsonArray items;
    for (const FakeCalendar *entry : store().calendars()) {
        if (entry->id != calendarID)
            items.append(entry->toListEntry());
    }
    return {{u"kind"_s, u"calendar#calendarList"_s}, {u"items"_s, items}};
}

QMap<QString, QString> tst_CalendarSyncController::choices() const
{
    // A plain "-" means neither ticked nor the write target; an unticked target would read "-*". A
    // calendar without a row has no entry at all.
    QMap<QString, QString> choices;
    for (const auto &record : m_context->fetch<CalendarRecord>()) {
        choices.insert(record->remoteID(),
                       QString((record->isVisible() ? u"ticked"_s : u"-"_s) +
                               (record->isDefaultWriteTarget() ? u"*"_s : QString())));
    }
    return choices;
}

void tst_CalendarSyncController::pollingDelayDoublesUpToFiveMinutes()
{
    // The wait is 60 s, doubled for each failure in a row and cut at 300 s: two failures give 240
    // s, and three would give 480 s and so give 300 s.
    const QList<int> seconds{60, 120, 240, 300, 300, 300, 300};
    for (int failures = 0; failures < seconds.size(); ++failures)
        QCOMPARE(CalendarSyncController::pollingDelay(failures),
                 std::chrono::seconds(seconds.at(failures)));
}

void tst_CalendarSyncController::firstPassCachesCalendarsColorsAndEvents()
{
    const QString meeting = seed(alice, u"会議"_s);
    seed(team, u"チームの予定"_s);

    sync();
    QVERIFY(!m_controller->errorMessage());
    // Manual time stands still during the pass, so its end is dated exactly start.
    QCOMPARE(m_controller->lastSyncedAt(), start);
    QCOMPARE(m_context->count<CalendarRecord>(), 3);
    // Only the primary calendar is visible at first, so only its events come.
    QVERIFY(calendar(alice)->isVisible() && calendar(alice)->isDefaultWriteTarget());
    QVERIFY(!calendar(team)->isVisible());
    QCOMPARE(m_context->count<CalendarEventRecord>(), 1);
    QCOMPARE(event(alice, meeting)->title(), u"会議"_s);
    QCOMPARE(calendar(alice)->lastFullSyncAt(), start);
    QVERIFY(!m_context->hasChanges());

    QCOMPARE(m_controller->eventColors().value(u"1"_s), u"#a4bdfc"_s);
    // The palette is also kept in the settings, as a JSON object from colour id to hex value.
    const QJsonObject palette =
        QJsonDocument::fromJson(m_settings->string(SettingsKeys::eventColorPalette)->toUtf8())
            .object();
    QCOMPARE(palette.value(u"11"_s).toString(), u"#dc2127"_s);

    // Known colours are not asked for again.
    m_clock->advance(60s);
    sync();
    QCOMPARE(m_fake->requestCount(u"calendar.colors.get"_s), 1);
}

void tst_CalendarSyncController::expiredTokenReloadsInFull()
{
    for (int day = 1; day <= 5; ++day)
        seed(alice, u"予定%1"_s.arg(day), day);
    // Five events in pages of two take three requests: 2, 2 and 1.
    m_fake->setPageSizeCap(u"calendar.events.list"_s, 2);
    sync();
    QCOMPARE(m_fake->requestCount(u"calendar.events.list"_s), 3);
    const std::optional<QString> token = calendar(alice)->syncToken();
    QVERIFY(token);

    // An event the cache holds but Google no longer lists.
    auto ghost = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(alice, u"ghost"_s), alice, u"ghost"_s, u"幽霊"_s, start,
        start.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt,
        std::nullopt);
    // These flags keep the ghost from counting as an event that lacks details. If it did, the pass
    // would choose a full reload from the start and never send the expired token that this test is
    // about.
    ghost->setDetailsSynced(true);
    ghost->setOptionsSynced(true);
    ghost->setTimeZonesSynced(true);
    ghost->setRecurrenceSynced(true);
    ghost->setCollaborationSynced(true);
    ghost->setAccessSettingsJSON(u"{}"_s);
    m_context->insert(ghost);
    m_context->save();

    store().expireSyncTokens();
    m_clock->advance(60s);
    m_fake->clearRequests();
    sync();

    const QList<FakeRecordedRequest> listings = m_fake->requests(u"calendar.events.list"_s);
    // One request is refused for its expired token, then the three pages of the full reload
    // follow. The reload must drop the token, or it would be refused again.
    QCOMPARE(listings.size(), 1 + 3);
    QCOMPARE(listings.first().request.queryValue(u"syncToken"_s), token);
    for (int i = 1; i < listings.size(); ++i)
        QVERIFY(!listings.at(i).request.queryValue(u"syncToken"_s));
    QVERIFY(!m_controller->errorMessage());
    // Being absent from a full listing means that the event is gone. An incremental answer would
    // have said nothing about it.
    QVERIFY(!event(alice, u"ghost"_s));
    QCOMPARE(m_context->count<CalendarEventRecord>(), 5);
    QCOMPARE(calendar(alice)->lastFullSyncAt(), m_clock->now());
    QVERIFY(calendar(alice)->syncToken() != token);
}

void tst_CalendarSyncController::reloadRules_data()
{
    QTest::addColumn<std::optional<qint64>>("fullSyncAge");
    QTest::addColumn<bool>("eventLacksDetails");
    QTest::addColumn<bool>("expectFull");

    // 21600 s is 6 × 3600. The limit itself is still incremental, and 21601 s is the first whole
    // second that reloads. An empty age stands for a calendar that has never had a full sync.
    QTest::newRow("exactly six hours old: incremental")
        << std::optional<qint64>(21600) << false << false;
    QTest::newRow("one second older: full") << std::optional<qint64>(21601) << false << true;
    QTest::newRow("never: full") << std::optional<qint64>() << false << true;
    QTest::newRow("event lacking details: full") << std::optional<qint64>(60) << true << true;
}

void tst_CalendarSyncController::reloadRules()
{
    QFETCH(std::optional<qint64>, fullSyncAge);
    QFETCH(bool, eventLacksDetails);
    QFETCH(bool, expectFull);

    const QString meeting = seed(alice, u"会議"_s);
    sync();
    m_clock->advance(60s);
    // Worked out after advance(), so the age is exact at the time of the next pass. With a running
    // clock the limit itself could not be tested.
    std::optional<QDateTime> lastFull;
    if (fullSyncAge)
        lastFull = m_clock->now().addSecs(-*fullSyncAge);
    calendar(alice)->setLastFullSyncAt(lastFull);
    // One missing flag on one event is enough to force a reload, even though the last full sync is
    // only 60 s old.
    if (eventLacksDetails)
        event(alice, meeting)->setCollaborationSynced(false);
    m_context->save();
    m_fake->clearRequests();

    sync();
    QVERIFY(!m_controller->errorMessage());
    const QList<FakeRecordedRequest> listings = m_fake->requests(u"calendar.events.list"_s);
    QCOMPARE(listings.size(), 1);
    // A request without a sync token asks for a full listing. The single event fits on one page,
    // so one request is expected either way.
    QCOMPARE(!listings.first().request.queryValue(u"syncToken"_s).has_value(), expectFull);
    // An incremental pass must keep the old date. If it moved the date on, frequent polling would
    // put off the six-hour reload for ever.
    QCOMPARE(calendar(alice)->lastFullSyncAt(), expectFull ? m_clock->now() : lastFull);
}

void tst_CalendarSyncController::localStateWinsOverGoogle()
{
    const QString changed = seed(alice, u"元A"_s, 3);
    const QString pending = seed(alice, u"元B"_s, 4);
    const QString editedHere = seed(alice, u"元C"_s, 5);
    sync();

    m_clock->advance(60s);
    // Google changes all three events, so a title that stays old in the cache was held back by
    // local state.
    for (const QString &id : {changed, pending, editedHere})
        store().patchEvent(alice, id, {{u"summary"_s, u"Googleで変更"_s}});
    m_context->insert(pendingRow(PendingCalendarKind::update, alice, pending));
    // Edited here at the very moment the fetch begins.
    event(alice, editedHere)->setLastLocalChangeAt(m_clock->now());
    m_context->save();

    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(event(alice, changed)->title(), u"Googleで変更"_s);
    QCOMPARE(event(alice, pending)->title(), u"元B"_s);
    QCOMPARE(event(alice, editedHere)->title(), u"元C"_s);
}

void tst_CalendarSyncController::pendingCreateLeavesItsCalendarAlone()
{
    const QString meeting = seed(alice, u"元"_s);
    sync();
    const std::optional<QString> token = calendar(alice)->syncToken();
    const std::optional<QDateTime> lastApplied = m_controller->lastSyncedAt();

    m_clock->advance(60s);
    store().patchEvent(alice, meeting, {{u"summary"_s, u"変更"_s}});
    // The create names another event than meeting, yet it holds back the whole calendar, unlike a
    // pending update, which protects the event it names.
    const auto create = pendingRow(PendingCalendarKind::create, alice, u"local-new"_s);
    m_context->insert(create);
    m_context->save();
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(event(alice, meeting)->title(), u"元"_s);
    // With the old token kept, a later pass asks for the same changes again. If the new token were
    // stored here, the change to meeting would never be listed again.
    QCOMPARE(calendar(alice)->syncToken(), token);
    // The time shown is when Google's events were last all applied.
    QCOMPARE(m_controller->lastSyncedAt(), lastApplied);

    m_context->remove(create);
    m_context->save();
    m_clock->advance(60s);
    sync();
    QCOMPARE(event(alice, meeting)->title(), u"変更"_s);
    QVERIFY(calendar(alice)->syncToken() != token);
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
}

void tst_CalendarSyncController::forgottenSyncDatesNothingUntilTheNextPass()
{
    seed(alice, u"元"_s);
    sync();
    QVERIFY(m_controller->lastSyncedAt());

    // The clock does not move in this test. Without this call the next sync() would come right
    // after a success and be skipped.
    m_controller->forgetLastSync();
    QVERIFY(!m_controller->lastSyncedAt());
    // The next account's first pass runs at once.
    sync();
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
}

void tst_CalendarSyncController::unauthorizedSignsOutWithoutCountingAFailure()
{
    // The pass is repeated with a refreshed token and, after a pause, once
    // more; Google refuses every try.
    m_fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::googleError(401), 1, 3);
    // The pause before the last try waits on the manual clock, so the clock has to move while the
    // pass runs. The lambda takes pointers as parameters because these are copied into the
    // coroutine's frame; captures would live in the lambda object, which may be gone when the
    // coroutine resumes.
    settleAdvancing(
        [](CalendarSyncController *controller, GoogleSignInService *signIn,
           ModelContext *context) -> QCoro::Task<bool> {
            co_await controller->syncNow(signIn, context);
            co_return true;
        }(m_controller.get(), m_signIn.get(), m_context.get()),
        *m_clock);
    QCOMPARE(m_fake->requestCount(u"calendar.calendarList.list"_s), 3);
    QCOMPARE(m_signIn->state(),
             GoogleSignInService::State::failed(GoogleSignInService::refusedAccessText));
    // The refusal is shown through the sign-in state, so the controller adds no message and the
    // polling delay does not grow.
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    QVERIFY(!m_controller->errorMessage());
    QVERIFY(!m_controller->lastSyncedAt());
}

void tst_CalendarSyncController::failuresBackOffUpToFiveMinutes()
{
    // The fault covers requests 1 to 4 of this route. Each pass asks for the list once, so four
    // passes fail and the fifth gets through.
    m_fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::googleError(503), 1, 4);
    m_controller->start(m_signIn.get(), m_context.get());

    const QList<int> expectedSeconds{120, 240, 300, 300};
    for (int pass = 0; pass < expectedSeconds.size(); ++pass) {
        waitForLoopToSleep();
        QCOMPARE(m_controller->consecutiveFailureCount(), pass + 1);
        QCOMPARE(m_controller->errorMessage(), serverFailure);
        // Reads the wait from the sleeper's own deadline: one failure gives 120 s, two give 240 s,
        // and from the third on it stays at 300 s. Advancing by exactly that much starts the next
        // pass.
        const qint64 delay = m_clock->now().secsTo(*m_clock->nextDeadline());
        QCOMPARE(delay, expectedSeconds.at(pass));
        m_clock->advance(std::chrono::seconds(delay));
    }
    // The fifth pass succeeds and brings back the 60 s wait.
    waitForLoopToSleep();
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(m_clock->now().secsTo(*m_clock->nextDeadline()), 60);
    m_controller->stop();
}

// A pass that got no answer says nothing of Google's load: the loop keeps
// polling every minute, so its first pass after the network returns comes
// when the window said it would.
void tst_CalendarSyncController::unreachableGoogleKeepsTheUsualInterval()
{
    // The star stands for every route, and with 0 as the last argument the fault goes on until
    // clearFaults().
    m_fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    m_controller->start(m_signIn.get(), m_context.get());
    for (int pass = 1; pass <= 6; ++pass) {
        if (pass > 1)
            m_clock->advance(60s);
        waitForLoopToSleep();
        // The count stops at 5, so the sixth pass still shows 5. The wait stays at 60 s all the
        // same, so it cannot follow from the count alone: the kind of failure matters too.
        QCOMPARE(m_controller->consecutiveFailureCount(), std::min(pass, 5));
        QVERIFY(m_controller->errorMessage().value_or(QString()).startsWith(failurePrefix));
        QCOMPARE(m_clock->now().secsTo(*m_clock->nextDeadline()), 60);
    }
    QCOMPARE(m_controller->lastSyncedAt(), std::nullopt);

    m_fake->clearFaults();
    m_clock->advance(60s);
    waitForLoopToSleep();
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    m_controller->stop();
}

void tst_CalendarSyncController::failingCalendarEndsThePassUnsaved()
{
    // Caches three visible calendars beforehand. A first pass would make only the primary one
    // visible and so ask for a single listing.
    for (const QString &id : {alice, team, holidays}) {
        m_context->insert(std::make_shared<CalendarRecord>(id, id, std::nullopt, id == alice, true,
                                                           u"owner"_s, false, true, std::nullopt,
                                                           std::nullopt));
        seed(id, u"予定"_s);
    }
    m_context->save();
    // The second listing fails. By then the first calendar's events have been fetched, and the
    // third calendar must not be asked for at all.
    m_fake->injectFault(u"calendar.events.list"_s, FakeFault::googleError(503), 2);

    sync();
    QCOMPARE(m_fake->requestCount(u"calendar.events.list"_s), 2);
    QCOMPARE(m_controller->errorMessage(), serverFailure);
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    QVERIFY(!m_controller->lastSyncedAt());

    // Read through a second context, since m_context may show rows that were never saved. A token
    // on disk without its events would make later incremental passes miss those events.
    const auto saved = ModelContext::openFile(m_folder->filePath(u"cache.sqlite"_s));
    QCOMPARE(saved->count<CalendarEventRecord>(), 0);
    for (const auto &row : saved->fetch<CalendarRecord>())
        QVERIFY(!row->syncToken());
}

void tst_CalendarSyncController::stopDuringAHeldRequestAppliesNothing()
{
    seed(alice, u"会議"_s);
    m_fake->injectFault(u"calendar.events.list"_s, FakeFault::hold());
    m_controller->start(m_signIn.get(), m_context.get());
    // qWaitFor runs the event loop until the request is held, so the pass is stopped at a known
    // point, with the calendar list already in the cache.
    QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    QVERIFY(m_controller->isSynchronizing());

    m_controller->stop();
    // The status drops at once, before the held answer is released, so a caller need not wait for
    // the old pass to unwind.
    QVERIFY(!m_controller->isSynchronizing());
    QVERIFY(!m_controller->isStarted());
    m_fake->releaseHeld();
    QCOMPARE(m_context->count<CalendarEventRecord>(), 0);
    QVERIFY(!calendar(alice)->syncToken());
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    QVERIFY(!m_controller->lastSyncedAt());

    // A new start runs its first pass at once.
    m_controller->start(m_signIn.get(), m_context.get());
    waitForLoopToSleep();
    QCOMPARE(m_context->count<CalendarEventRecord>(), 1);
    m_controller->stop();
}

// The cases follow a pass from its token through the colours and the calendar list to the events,
// so each one stops it a step later.
void tst_CalendarSyncController::stopWhileAPassWaitsLeavesEverything_data()
{
    QTest::addColumn<QString>("waitsFor"); // "token", or the route that is held
    QTest::newRow("its token") << u"token"_s;
    QTest::newRow("the colours") << u"calendar.colors.get"_s;
    QTest::newRow("the calendar list") << u"calendar.calendarList.list"_s;
    QTest::newRow("a page of events") << u"calendar.events.list"_s;
}

void tst_CalendarSyncController::stopWhileAPassWaitsLeavesEverything()
{
    QFETCH(QString, waitsFor);
    seed(alice, u"会議"_s);
    // An earlier failure leaves a message and a count that a stopped pass must keep.
    m_fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::googleError(503));
    m_fake->injectFault(u"calendar.colors.get"_s, FakeFault::googleError(500));
    sync();
    const std::optional<QString> message = m_controller->errorMessage();
    QVERIFY(message);
    // The next pass has to ask for the colours again because none are known. Otherwise the colours
    // case would have no request to hold.
    QVERIFY(m_controller->eventColors().isEmpty());
    // Records how far the failed pass got, so that the check on the calendar rows below does not
    // depend on it.
    const bool listedBefore = m_context->count<CalendarRecord>() > 0;
    m_fake->clearRequests();

    // This client holds back its token until endRefreshes(), so the pass can be stopped before it
    // sends any request to the fake.
    GatedTokenSignInClient gatedClient({alice, m_fake->issueAccessToken(alice)});
    GoogleSignInService gatedSignIn(gatedClient, testConfiguration());
    const bool waitsForToken = waitsFor == "token"_L1;
    if (!waitsForToken)
        m_fake->injectFault(waitsFor, FakeFault::hold());
    m_controller->start(waitsForToken ? &gatedSignIn : m_signIn.get(), m_context.get());
    // Checked without waiting, since start() gets as far as the token request before it returns.
    // The other cases must wait until a request has reached the fake.
    if (waitsForToken)
        QCOMPARE(gatedClient.refreshes.size(), 1);
    else
        QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    QVERIFY(m_controller->isSynchronizing());

    m_controller->stop();
    QVERIFY(!m_controller->isSynchronizing());
    if (waitsForToken) {
        gatedClient.endRefreshes(false);
        // A stale pass would have asked for something by now.
        QVERIFY(!QTest::qWaitFor([&] { return !m_fake->requests().isEmpty(); }, 500));
    } else {
        // stop() has to drop the connection. The answer is released only after the fake has seen
        // that.
        QVERIFY(QTest::qWaitFor([&] { return m_fake->abandonedHeldCount() == 1; }, 20'000));
        m_fake->releaseHeld();
    }

    QVERIFY(!m_controller->isSynchronizing());
    QCOMPARE(m_context->count<CalendarEventRecord>(), 0);
    // The calendar list is stored before the events are asked for, so a pass stopped at the events
    // leaves calendar rows behind, but no events and no token.
    QCOMPARE(m_context->count<CalendarRecord>() > 0,
             listedBefore || waitsFor == "calendar.events.list"_L1);
    QVERIFY(!calendar(alice) || !calendar(alice)->syncToken());
    QVERIFY(!m_controller->lastSyncedAt());
    QCOMPARE(m_controller->errorMessage(), message);
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    // Colours come only from a pass that was still current when they arrived.
    QCOMPARE(m_controller->eventColors().isEmpty(),
             waitsForToken || waitsFor == "calendar.colors.get"_L1);
    // No sleeper is left, so the stopped loop is not waiting to run another pass.
    QCOMPARE(m_clock->sleeperCount(), 0);
}

void tst_CalendarSyncController::syncNowWaitsForTheRunningPass()
{
    m_fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::hold());
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    bool requestDone = false;
    // A QCoro task starts at once and runs to its first wait, so this request is made while the
    // loop's pass is still held. It writes through the pointer when it ends, so requestDone must
    // live until then.
    [](CalendarSyncController *c, GoogleSignInService *s, ModelContext *m,
       bool *done) -> QCoro::Task<> {
        co_await c->syncNow(s, m);
        *done = true;
    }(m_controller.get(), m_signIn.get(), m_context.get(), &requestDone);
    m_fake->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !m_controller->isSynchronizing(); }, 20'000));
    m_clock->advance(100ms);
    QVERIFY(QTest::qWaitFor([&] { return requestDone; }, 20'000));
    // The running pass succeeded just now, so the request made none of its own.
    QCOMPARE(m_fake->requestCount(u"calendar.calendarList.list"_s), 1);
    // Ends the loop, which would otherwise wake when the clock moves ten minutes further down and
    // add requests of its own.
    m_controller->stop();

    // The running pass ended at start. This call comes 1.1 s later (0.1 + 1) and is skipped, and
    // the next one, 2.1 s later, runs.
    m_clock->advance(1s);
    sync();
    QCOMPARE(m_fake->requestCount(u"calendar.calendarList.list"_s), 1);
    m_clock->advance(1s);
    sync();
    QCOMPARE(m_fake->requestCount(u"calendar.calendarList.list"_s), 2);

    // A pass that ended ten minutes "later" than a clock put back is no
    // reason to skip a request.
    m_clock->advance(10min);
    sync();
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
    const int listings = m_fake->requestCount(u"calendar.calendarList.list"_s);
    // The last pass is now dated 600 s in the future. A check that only asked whether its age is
    // below a limit would take -600 s for recent and skip the request.
    m_clock->setNow(m_clock->now().addSecs(-600));
    sync();
    QVERIFY(m_fake->requestCount(u"calendar.calendarList.list"_s) > listings);
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
}

void tst_CalendarSyncController::unreadableCacheFailsThePassAndKeepsTheToken()
{
    const QString meeting = seed(alice, u"元"_s);
    sync();
    const std::optional<QString> token = calendar(alice)->syncToken();

    m_clock->advance(60s);
    store().patchEvent(alice, meeting, {{u"summary"_s, u"変更"_s}});
    m_context->setFetchFailureForTesting(u"disk I/O error"_s);
    sync();
    // Lifted before the checks, since event() and calendar() read through the same context.
    m_context->setFetchFailureForTesting(std::nullopt);

    QCOMPARE(m_controller->errorMessage(), failurePrefix + u"disk I/O error"_s);
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    // Still the time of the first pass, because a failed pass does not move the date.
    QCOMPARE(m_controller->lastSyncedAt(), start);
    QCOMPARE(event(alice, meeting)->title(), u"元"_s);
    QCOMPARE(calendar(alice)->syncToken(), token);
    QVERIFY(!m_context->hasChanges());
}

void tst_CalendarSyncController::pullTheStoreCannotKeepIsTakenBack()
{
    const QString meeting = seed(alice, u"会議"_s);
    // The failure covers one save, so the second pass can store what the first could not.
    m_context->failNextSaveForTesting(u"disk full"_s);
    sync();
    QCOMPARE(m_controller->errorMessage(), failurePrefix + u"disk full"_s);
    // The cache takes back what the store could not keep.
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!m_context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(alice, meeting)));

    // Nothing changed on Google since: the next pass pulls it again.
    m_clock->advance(60s);
    // If the new token had stayed in memory while its events were taken back, this pass would ask
    // for changes since then, get none, and the event would never arrive.
    sync();
    QVERIFY(!m_controller->errorMessage());
    QVERIFY(!m_context->hasChanges());
    const auto saved = ModelContext::openFile(m_folder->filePath(u"cache.sqlite"_s));
    QVERIFY(
        saved->fetchByKey<CalendarEventRecord>(CalendarEventRecord::remoteKeyFor(alice, meeting)));
    QVERIFY(saved->fetchByKey<CalendarRecord>(alice)->syncToken());
}

void tst_CalendarSyncController::oddListingsLeaveTicksAndTargetAsTheyWere_data()
{
    QTest::addColumn<QString>("leftOut");
    QTest::addColumn<bool>("synced"); // its events are pulled once it is listed again
    QTest::newRow("the primary calendar, the default write target") << alice << true;
    QTest::newRow("a calendar the user ticked") << team << true;
    QTest::newRow("a calendar left unticked") << holidays << false;
}

// One answer that leaves a calendar out and one whose "items" is null must not
// change the ticks or the default write target once Google answers normally
// again, and a calendar ticked again is synced again.
void tst_CalendarSyncController::oddListingsLeaveTicksAndTargetAsTheyWere()
{
    QFETCH(QString, leftOut);
    QFETCH(bool, synced);
    sync();
    QVERIFY(!m_controller->errorMessage());
    calendar(team)->setVisible(true); // the user ticks it
    m_context->save();
    const QMap<QString, QString> chosen = choices();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(chosen, (QMap<QString, QString>{
                         {alice, u"ticked*"_s}, {team, u"ticked"_s}, {holidays, u"-"_s}}));

    m_clock->advance(60s);
    // Both odd answers come with status 200, so the body decides: a list that lacks a calendar is
    // accepted, and one with null items fails the pass.
    m_fake->injectFault(u"calendar.calendarList.list"_s,
                        FakeFault::jsonBody(200, listingWithout(leftOut)));
    sync();
    QVERIFY(!m_controller->errorMessage());
    // The calendar loses its tick and its star but keeps its row; for a missing row value() would
    // return an empty string.
    QCOMPARE(choices().value(leftOut), u"-"_s);
    const QMap<QString, QString> afterLeftOut = choices();

    m_clock->advance(60s);
    m_fake->injectFault(u"calendar.calendarList.list"_s,
                        FakeFault::jsonBody(200, {{u"items"_s, QJsonValue::Null}}));
    sync();
    QVERIFY(m_controller->errorMessage().value_or(QString()).startsWith(failurePrefix));
    // Null items must not be read as an empty list, which would take the ticks from the remaining
    // calendars as well.
    QCOMPARE(choices(), afterLeftOut);

    m_clock->advance(60s);
    // Added while the cache still has the calendar unticked, so it arrives in the next pass only
    // if that pass restores the tick before it pulls events.
    const QString meanwhile = seed(leftOut, u"その間の予定"_s);
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(choices(), chosen);
    QCOMPARE(bool(event(leftOut, meanwhile)), synced);

    // One more normal pass shows that the restored choices last and that nothing is left unsaved.
    m_clock->advance(60s);
    sync();
    QCOMPARE(choices(), chosen);
    QVERIFY(!m_context->hasChanges());
}

QTEST_GUILESS_MAIN(tst_CalendarSyncController)
#include "tst_CalendarSyncController.moc"
