#include "CalendarQueueFixture.h"

#include "GoogleSignInTesting.h"

#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/retry/InMemoryQueueMessages.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString insertRoute = u"calendar.events.insert"_s;
const QString patchRoute = u"calendar.events.patch"_s;
const QString deleteRoute = u"calendar.events.delete"_s;
const QDateTime eventStart(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);
const QString googleWords =
    u"Cannot specify both default reminders and overrides at the same time"_s;

// Google's answer to a request it will never accept, whatever the wait.
FakeFault invalidRequest()
{
    return FakeFault::googleError(400, u"invalid"_s, googleWords);
}

} // namespace

Q_DECLARE_METATYPE(FakeFault)

// What the event queue does with a write Google refuses for good, and with
// the answers that only look alike: a refusal stops its row, named, while
// other events go on; limits and server errors still wait out their back-off.
class tst_CalendarWriteRefusals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }
    void init() { f = std::make_unique<CalendarQueueFixture>(); }
    void cleanup() { f.reset(); }
    void refusedWriteStopsOnlyItsEvent_data();
    void refusedWriteStopsOnlyItsEvent();
    void limitsAndServerErrorsStillBackOff_data();
    void limitsAndServerErrorsStillBackOff();
    void discardBringsBackGooglesCopy_data();
    void discardBringsBackGooglesCopy();
    void refusedDeleteBringsTheEventBack();
    void refusedDeleteQuotesALongTitleShort();
    void refusedDeleteIsNamedBesideAnotherEventsFailure();
    void editQueuedBehindARefusedOneWaitsForTheDiscard();
    void createWithoutAnAnswerSaysItIsLookedFor_data();
    void createWithoutAnAnswerSaysItIsLookedFor();

private:
    // A new event, or Google's event edited here: the write under test.
    std::shared_ptr<CalendarEventRecord> write(bool creates, const QString &title)
    {
        if (creates)
            return f->controller->createEvent(title, eventStart, eventStart.addSecs(3600), false,
                                              f->account, std::nullopt, *f->signIn, *f->context);
        const auto record = f->seedSingle(u"企画書レビュー"_s);
        update(record, title);
        return record;
    }
    void update(const std::shared_ptr<CalendarEventRecord> &record, const QString &title)
    {
        const QDateTime from = *record->startAt();
        f->controller->updateEvent(record, title, from, from.addSecs(3600), false, *f->signIn,
                                   *f->context);
    }
    // The requests of `route` that named the event (all of them without one).
    int sendsOf(const QString &route, const QString &eventID) const
    {
        const auto sent = f->fake->requests(route);
        return int(std::count_if(sent.cbegin(), sent.cend(), [&](const auto &request) {
            return request.rawPath().contains(eventID.toUtf8());
        }));
    }
    void syncCalendars()
    {
        CalendarSyncController sync(*f->settings, *f->clock, f->root());
        settle([](CalendarSyncController *controller, GoogleSignInService *signIn,
                  ModelContext *context) -> QCoro::Task<bool> {
            co_await controller->syncNow(signIn, context);
            co_return true;
        }(&sync, f->signIn.get(), f->context.get()));
    }

    std::unique_ptr<CalendarQueueFixture> f;
};

void tst_CalendarWriteRefusals::refusedWriteStopsOnlyItsEvent_data()
{
    QTest::addColumn<bool>("creates");
    QTest::newRow("edit of a Google event") << false;
    QTest::newRow("new event") << true;
}

void tst_CalendarWriteRefusals::refusedWriteStopsOnlyItsEvent()
{
    QFETCH(bool, creates);
    const QString route = creates ? insertRoute : patchRoute;
    f->fake->injectFault(route, invalidRequest());
    const auto refused = write(creates, u"企画書レビュー（通知変更）"_s);
    const auto other = f->seedSingle(u"定例"_s, 12);
    update(other, u"定例（延長）"_s);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->store().event(f->account, other->remoteID()).value(u"summary"_s).toString(),
             u"定例（延長）"_s);
    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::refusedWrite});
    QCOMPARE(f->queue().first()->eventRemoteKey(), refused->remoteKey());
    // The user learns which event waits, in Japanese, with Google's words below.
    const QString named =
        CalendarMutationController::refusedWriteStoppedMessage.arg(u"企画書レビュー（通知変更）"_s);
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named + u'\n'));
    QVERIFY(f->controller->errorMessage().value_or(QString()).endsWith(googleWords));
    QCOMPARE(mainMessage(*f->controller->errorMessage()), named);

    // No back-off is armed, and no amount of waiting sends it again.
    QVERIFY(!f->controller->hasRetryTask());
    f->startProcessing();
    QVERIFY(f->advance(30min));
    QCOMPARE(sendsOf(route, creates ? QString() : refused->remoteID()), 1);
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named));
    // A new edit of the event would only wait behind the refused one.
    QVERIFY(!f->controller->updateEvent(refused, u"別の題"_s, eventStart, eventStart.addSecs(3600),
                                        false, *f->signIn, *f->context));
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::refusedWriteWaitsMessage);
}

void tst_CalendarWriteRefusals::limitsAndServerErrorsStillBackOff_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::newRow("429") << FakeFault::googleError(429, u"rateLimitExceeded"_s);
    QTest::newRow("403 rate limit") << FakeFault::googleError(403, u"rateLimitExceeded"_s);
    QTest::newRow("400 naming a quota") << FakeFault::googleError(400, u"quotaExceeded"_s);
    QTest::newRow("500") << FakeFault::googleError(500);
    QTest::newRow("503") << FakeFault::googleError(503);
}

void tst_CalendarWriteRefusals::limitsAndServerErrorsStillBackOff()
{
    QFETCH(FakeFault, fault);
    f->fake->injectFault(patchRoute, fault);
    const auto record = write(false, u"混雑中"_s);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE(f->queuedKinds(), QStringList{PendingCalendarKind::update});
    QCOMPARE(f->controller->errorMessage(), CalendarMutationController::transientFailureMessage);
    QCOMPARE(f->clock->nextDeadline(), f->clock->now().addSecs(5));
    QVERIFY(f->advance(5s));
    QCOMPARE(f->count(patchRoute), 2);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->store().event(f->account, record->remoteID()).value(u"summary"_s).toString(),
             u"混雑中"_s);
}

void tst_CalendarWriteRefusals::discardBringsBackGooglesCopy_data()
{
    QTest::addColumn<bool>("creates");
    QTest::newRow("edit of a Google event") << false;
    QTest::newRow("new event") << true;
}

void tst_CalendarWriteRefusals::discardBringsBackGooglesCopy()
{
    QFETCH(bool, creates);
    f->fake->injectFault(creates ? insertRoute : patchRoute, invalidRequest());
    const auto refused = write(creates, u"企画書レビュー（通知変更）"_s);
    QVERIFY(f->waitUntilIdle());
    const QString key = refused->remoteKey();
    const auto other = f->seedSingle(u"定例"_s, 12);
    QVERIFY(!f->controller->discardStoppedEdits(other, *f->context));

    QVERIFY(f->controller->discardStoppedEdits(refused, *f->context));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
    // An event Google never had is gone at once, not at the next sync.
    QCOMPARE(bool(f->context->fetchByKey<CalendarEventRecord>(key)), !creates);
    syncCalendars();

    const auto cached = f->context->fetchByKey<CalendarEventRecord>(key);
    if (creates) {
        QVERIFY(!cached);
        QCOMPARE(f->liveEvents().size(), 1);
        return;
    }
    QVERIFY(cached);
    QCOMPARE(cached->title(), u"企画書レビュー"_s);
    QVERIFY(!cached->isDeleted());
    QCOMPARE(f->count(patchRoute), 1);
}

void tst_CalendarWriteRefusals::refusedDeleteBringsTheEventBack()
{
    const auto record = f->seedSingle(u"消せない予定"_s);
    f->fake->injectFault(deleteRoute, invalidRequest());
    f->controller->deleteEvent(record, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(8s));

    QCOMPARE(f->count(deleteRoute), 1);
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!record->isDeleted());
    QCOMPARE(record->localDeletedAt(), std::nullopt);
    const QString named = CalendarMutationController::deleteRefusedMessage.arg(u"消せない予定"_s);
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named + u'\n'));
    // Google's status and words are for a report, behind the detail.
    QCOMPARE(mainMessage(*f->controller->errorMessage()), named);
    QVERIFY(messageDetail(*f->controller->errorMessage()).contains(u"HTTP 400"_s));
    QVERIFY(!f->controller->hasRetryTask());
}

// An event's title has no limit: the message quotes its first characters,
// so that the reason after the quote still shows.
void tst_CalendarWriteRefusals::refusedDeleteQuotesALongTitleShort()
{
    const auto record = f->seedSingle(u"長"_s.repeated(5000));
    f->fake->injectFault(deleteRoute, invalidRequest());
    f->controller->deleteEvent(record, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(8s));

    QCOMPARE(record->title().size(), 5000);
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())),
             CalendarMutationController::deleteRefusedMessage.arg(u"長"_s.repeated(40) + u"…"_s));
}

// The delete is given up in the same pass in which another event's write
// fails: that failure's message must not hide the event that came back.
void tst_CalendarWriteRefusals::refusedDeleteIsNamedBesideAnotherEventsFailure()
{
    const auto kept = f->seedSingle(u"消せない予定"_s);
    const auto other = f->seedSingle(u"定例"_s, 12);
    f->fake->injectFault(deleteRoute, invalidRequest());
    f->fake->injectFault(patchRoute, FakeFault::googleError(503), 1, 0);
    f->controller->deleteEvent(kept, *f->signIn, *f->context);
    f->clock->advance(1ms);
    update(other, u"定例（延長）"_s);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->count(deleteRoute), 0);

    const QString named = CalendarMutationController::deleteRefusedMessage.arg(u"消せない予定"_s);
    // Both rows come due in one pass, the delete first.
    for (int second = 0; second < 30 && f->count(deleteRoute) == 0; ++second)
        QVERIFY(f->advance(1s));
    QCOMPARE(f->count(deleteRoute), 1);
    QVERIFY(!kept->isDeleted());
    // Both sentences stand in the message's own line; Google's words for the
    // refused delete wait behind its detail, not in front of the other one.
    QCOMPARE(mainMessage(f->controller->errorMessage().value_or(QString())),
             named + u"\n\n"_s + CalendarMutationController::transientFailureMessage);
    QVERIFY(!messageDetail(*f->controller->errorMessage()).isEmpty());
    // The other write's retries keep it named; once it lands, it stands alone.
    QVERIFY(f->advance(30s));
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named + u'\n'));
    f->fake->clearFaults();
    QVERIFY(f->advance(2min));
    QVERIFY(f->queue().isEmpty());
    QVERIFY(f->controller->errorMessage().value_or(QString()).startsWith(named + u'\n'));
    QVERIFY(!f->controller->errorMessage()->contains(
        CalendarMutationController::transientFailureMessage));
}

// The user edited again while the write Google then refused was on its way:
// the later edit waits behind it, and goes with it when the user discards.
void tst_CalendarWriteRefusals::editQueuedBehindARefusedOneWaitsForTheDiscard()
{
    const auto record = f->seedSingle(u"企画書レビュー"_s);
    f->fake->injectFault(patchRoute, invalidRequest());
    bool editedAgain = false;
    QObject::connect(f->fake.get(), &FakeGoogle::requestReceived, f->fake.get(),
                     [&](const QString &route) {
                         if (route != patchRoute || editedAgain)
                             return;
                         editedAgain = true;
                         update(record, u"企画書レビュー（第二版）"_s);
                     });
    update(record, u"企画書レビュー（第一版）"_s);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(editedAgain);
    QStringList kinds = f->queuedKinds();
    kinds.sort();
    QCOMPARE(kinds, (QStringList{PendingCalendarKind::refusedWrite, PendingCalendarKind::update}));

    f->startProcessing();
    QVERIFY(f->advance(30min));
    QCOMPARE(f->count(patchRoute), 1);
    kinds = f->queuedKinds();
    kinds.sort();
    QCOMPARE(kinds, (QStringList{PendingCalendarKind::refusedWrite, PendingCalendarKind::update}));

    QVERIFY(f->controller->discardStoppedEdits(record, *f->context));
    f->startProcessing();
    QVERIFY(f->advance(30min));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->count(patchRoute), 1);
    QCOMPARE(f->store().event(f->account, record->remoteID()).value(u"summary"_s).toString(),
             u"企画書レビュー"_s);
}

void tst_CalendarWriteRefusals::createWithoutAnAnswerSaysItIsLookedFor_data()
{
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<bool>("creates");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("message");
    // A store in memory saves nothing on the device, and must not say it did.
    for (const bool inMemory : {false, true}) {
        const char *store = inMemory ? "store in memory" : "store file";
        const QString lookedFor = inMemory
                                      ? InMemoryQueueMessages::eventCreateOutcomeUnknown
                                      : CalendarMutationController::createOutcomeUnknownMessage;
        const QString retried = inMemory ? InMemoryQueueMessages::eventRetry
                                         : CalendarMutationController::transientFailureMessage;
        QTest::addRow("create applied, answer lost, %s", store)
            << inMemory << true << FakeFault::applyThenDrop() << lookedFor;
        QTest::addRow("create met a server error, %s", store)
            << inMemory << true << FakeFault::googleError(503) << lookedFor;
        // Refused before anything was made: a plain retry.
        QTest::addRow("create met a rate limit, %s", store)
            << inMemory << true << FakeFault::googleError(429, u"rateLimitExceeded"_s) << retried;
        QTest::addRow("edit met a server error, %s", store)
            << inMemory << false << FakeFault::googleError(503) << retried;
    }
}

void tst_CalendarWriteRefusals::createWithoutAnAnswerSaysItIsLookedFor()
{
    QFETCH(bool, inMemory);
    QFETCH(bool, creates);
    QFETCH(FakeFault, fault);
    QFETCH(QString, message);
    if (inMemory)
        f->useStoreInMemory();
    QCOMPARE(message.contains(u"ローカル保存済み"_s), !inMemory);
    f->fake->injectFault(creates ? insertRoute : patchRoute, fault);
    write(creates, u"会議"_s);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->controller->errorMessage(), message);

    QVERIFY(f->advance(5s));
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->liveEvents().size(), 1);
    QCOMPARE(f->controller->errorMessage(), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_CalendarWriteRefusals)
#include "tst_CalendarWriteRefusals.moc"
