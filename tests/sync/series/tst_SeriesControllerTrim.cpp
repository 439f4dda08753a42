/*
 * Drives a trim of a weekly series ("this and following") through its controller against a fake
 * Google, and checks what each kind of failure leaves behind. A test loads a plan for the selected
 * occurrence, then commits it, arming any fault before the request or save it is meant to hit. The
 * outcome is then read in up to three places: the controller's message and plan, the fake's
 * request count and events, and the pending rows and cached events. Many checks use a reopened
 * store, so that they see what was saved and not just what the context holds in memory.
 */
#include "SeriesControllerTesting.h"

#include "platform/JsonReader.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesTrimController.h"
#include "sync/series/CalendarSeriesTrimError.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The data tables carry faults as column values, so Qt's meta-type system has to know the type.
Q_DECLARE_METATYPE(FakeFault)

namespace {

// The fake counts requests and arms faults under this same key, so one constant keeps both in
// step.
const QString patchRoute = u"calendar.events.patch"_s;
// UNTIL is inclusive, so it stops one second short of the fourth Monday: the occurrences start on
// 3, 10, 17 and 24 March at 01:00:00Z, and 00:59:59Z on the 24th keeps exactly the first three.
const QString trimmedRule = u"RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20250324T005959Z"_s;

// When the account stops being current: not at all, between load and commit, or while the PATCH is
// waiting for its answer.
enum class Switch { never, beforeWrite, whileHeld };

// Takes the expected text from the error type itself, so comparisons prove which case was reported
// and survive a rewording.
QString uncertainText()
{
    return CalendarSeriesTrimError::sentence(CalendarSeriesTrimError::Case::uncertain);
}

} // namespace

// Stays at global scope, outside the anonymous namespace, because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(Switch)

class tst_SeriesControllerTrim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this pair around each test function and each data row, so no row sees another's
    // faults, counts or cache.
    void init();
    void cleanup();

    void commitTrimsGoogleAndTheCache();
    void confirmResultAppliesAfterADroppedAnswer();
    void refusals_data();
    void refusals();
    void failedFirstSaveLeavesNoRow();
    void failedApplySaveStoresNothing();
    void discardOnlyWhatGoogleProvesUnwritten_data();
    void discardOnlyWhatGoogleProvesUnwritten();
    void firstOccurrenceIsRefusedBeforeRecording();

private:
    // Loads the plan, checks its rule and commits, comparing the result with the expected one. By
    // default a failed check returns from this helper only; the calling test goes on with its next
    // line.
    void loadAndCommit(bool expected);
    std::unique_ptr<SeriesControllerFixture> m_f;
    std::shared_ptr<CalendarSeriesTrimController> m_controller;
};

void tst_SeriesControllerTrim::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly();
    m_controller = std::make_shared<CalendarSeriesTrimController>(*m_f->engine, false, *m_f->clock);
}

void tst_SeriesControllerTrim::cleanup()
{
    // The controller was built on the fixture's engine and clock, so it goes first.
    m_controller.reset();
    m_f.reset();
}

void tst_SeriesControllerTrim::loadAndCommit(bool expected)
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    // On failure the controller's own message is printed, which tells why no plan was offered.
    QVERIFY2(m_controller->plan(), qPrintable(m_controller->errorMessageText()));
    QCOMPARE(m_controller->plan()->recurrence, QStringList{trimmedRule});
    const bool trimmed =
        finish(m_controller->commit(m_f->selected(), *m_controller->plan(), *m_f->context,
                                    m_f->tokenProvider(), m_f->isCurrent()));
    QCOMPARE(trimmed, expected);
    QVERIFY(!m_controller->isBusy());
}

void tst_SeriesControllerTrim::commitTrimsGoogleAndTheCache()
{
    loadAndCommit(true);
    // A settled trim uses up its plan; a second commit would need a fresh load.
    QVERIFY(!m_controller->plan());
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
    QVERIFY(m_f->rows().isEmpty());
    QVERIFY(m_f->selected()->isDeleted());
    // Google's copy of the master must hold the new rule, not just the cache.
    QCOMPARE(
        m_f->store().event(SeriesControllerFixture::account, m_f->series).value(u"recurrence"_s),
        QJsonArray{trimmedRule});
}

// Google applies the PATCH but the answer is lost, so the commit reports failure and keeps its
// row. The later check must find the write, bring the cache in line and remove the row without
// sending a second PATCH.
void tst_SeriesControllerTrim::confirmResultAppliesAfterADroppedAnswer()
{
    // A cached master, and an occurrence one second before the cut-off.
    auto master = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(SeriesControllerFixture::account, m_f->series),
        SeriesControllerFixture::account, m_f->series, u"週次"_s, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    master->setRecurrenceJSON(toJsonText(QJsonArray{SeriesControllerFixture::weeklyRule}));
    master->setRecurrenceSynced(true);
    auto earlier = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(SeriesControllerFixture::account, u"earlier"_s),
        SeriesControllerFixture::account, u"earlier"_s, u"週次"_s, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    earlier->setRecurringEventID(m_f->series);
    // 09:59:59+09:00 is 00:59:59Z, the very second UNTIL names, so this event sits on the last
    // instant that must survive the trim.
    earlier->setOriginalStartJSON(u"{\"dateTime\":\"2025-03-24T09:59:59+09:00\"}"_s);
    m_f->context->insert(master);
    m_f->context->insert(earlier);
    m_f->context->save();

    m_f->fake->injectFault(patchRoute, FakeFault::applyThenDrop());
    loadAndCommit(false);
    const auto row = m_f->onlyRow();
    QVERIFY(row);
    QCOMPARE(row->seriesOperationState(), u"unknown"_s);
    QVERIFY(row->lastError());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    // While the outcome is unknown the cache stays as it was; deleting now would be wrong if
    // Google had not taken the write.
    QVERIFY(!m_f->selected()->isDeleted());

    QVERIFY(finish(m_controller->confirmResult(m_f->selected(), *m_f->context, m_f->tokenProvider(),
                                               m_f->isCurrent())));
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), 0);
    for (const auto &event : stored->fetch<CalendarEventRecord>()) {
        // The master has no recurring parent and is not an occurrence, so the cut-off does not
        // apply to it.
        if (!event->recurringEventID())
            continue;
        const auto start = event->startAt();
        // An event without a start counts as before the cut-off and is expected to survive.
        const bool fromCutoff = start && *start >= SeriesControllerFixture::fourthStart;
        QCOMPARE(event->isDeleted(), fromCutoff);
    }
    QVERIFY(!stored->fetchByKey<CalendarEventRecord>(earlier->remoteKey())->isDeleted());
    QCOMPARE(stored->fetchByKey<CalendarEventRecord>(master->remoteKey())->recurrenceJSON(),
             toJsonText(QJsonArray{trimmedRule}));
    const auto calendar = stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account);
    // Applying the trim also clears the calendar's sync marks. Without a token the next listing
    // has to be a full one instead of an incremental one.
    QVERIFY(!calendar->lastFullSyncAt());
    QVERIFY(!calendar->syncToken());
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
}

void tst_SeriesControllerTrim::refusals_data()
{
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<Switch>("accountSwitch");
    // Whether the recorded operation must still be in the store after the failed commit.
    QTest::addColumn<bool>("rowKept");
    QTest::addColumn<QString>("message");

    // A 412 is a definite refusal: nothing was written, so neither row nor plan is kept and
    // Google's reason reaches the message.
    QTest::newRow("412 removes the row")
        << std::optional(FakeFault::googleError(412, {}, u"理由"_s)) << Switch::never << false
        << CalendarSeriesTrimError::rejected(apiErrorText(412, u"理由"_s)).description();
    // These answers do not settle the outcome, so they are treated like a lost one: the row stays
    // and the text says uncertain.
    for (const int status : {408, 429, 503})
        QTest::addRow("%d keeps the row", status) << std::optional(FakeFault::googleError(status))
                                                  << Switch::never << true << uncertainText();
    QTest::newRow("a drop keeps the row")
        << std::optional(FakeFault::dropBeforeApply()) << Switch::never << true << uncertainText();
    // No fault is needed here, since the commit stops before any request. The sentence comes from
    // the delete error type, which the trim shares for this case.
    QTest::newRow("account switched before")
        << std::optional<FakeFault>() << Switch::beforeWrite << false
        << CalendarSeriesDeleteError::sentence(CalendarSeriesDeleteError::Case::changed);
    QTest::newRow("account switched while held")
        << std::optional(FakeFault::hold()) << Switch::whileHeld << true << uncertainText();
}

void tst_SeriesControllerTrim::refusals()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(Switch, accountSwitch);
    QFETCH(bool, rowKept);
    QFETCH(QString, message);

    if (fault)
        m_f->fake->injectFault(patchRoute, *fault);
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    QVERIFY(m_controller->plan());
    // Flipped after the load, so the plan exists and it is the commit that has to notice the
    // switch.
    if (accountSwitch == Switch::beforeWrite)
        *m_f->current = false;
    if (accountSwitch == Switch::whileHeld) {
        connect(m_f->fake.get(), &FakeGoogle::requestHeld, this, [this] {
            *m_f->current = false;
            // The zero timer releases the answer from the event loop, after the fake has finished
            // emitting requestHeld, rather than from inside its signal.
            QTimer::singleShot(0, m_f->fake.get(), [this] { m_f->fake->releaseHeld(); });
        });
    }
    QVERIFY(!finish(m_controller->commit(m_f->selected(), *m_controller->plan(), *m_f->context,
                                         m_f->tokenProvider(), m_f->isCurrent())));

    QCOMPARE(m_controller->errorMessageText(), message);
    QCOMPARE(m_f->fake->requestCount(patchRoute), accountSwitch == Switch::beforeWrite ? 0 : 1);
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), rowKept ? 1 : 0);
    // The plan outlives the attempt when the row is kept, and also when the account changed before
    // anything was sent. Only the 412 row loses it.
    QCOMPARE(m_controller->plan().has_value(), rowKept || accountSwitch == Switch::beforeWrite);
    if (rowKept) {
        QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"unknown"_s);
        QVERIFY(m_f->onlyRow()->lastError());
    }
    QVERIFY(!m_f->selected()->isDeleted());
}

void tst_SeriesControllerTrim::failedFirstSaveLeavesNoRow()
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    // The first save of a commit is the one that records the operation, so failing it must stop
    // the PATCH from being sent at all.
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(!finish(m_controller->commit(m_f->selected(), *m_controller->plan(), *m_f->context,
                                         m_f->tokenProvider(), m_f->isCurrent())));
    QVERIFY(m_controller->errorMessageText().contains(u"ディスクがいっぱいです"_s));
    QCOMPARE(m_f->fake->requestCount(patchRoute), 0);
    QVERIFY(m_f->rows().isEmpty());
    // An unrelated edit and save would carry along a pending row still sitting in the context. A
    // count of zero afterwards shows that the failed recording was taken back in memory too.
    m_f->selected()->setTitle(u"別の編集"_s);
    m_f->context->save();
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerTrim::failedApplySaveStoresNothing()
{
    // The read-back comes after the PATCH; the apply's save is the next one.
    m_f->onRequest(patchRoute, [this] { m_f->context->failNextSaveForTesting(u"書き込み失敗"_s); });
    loadAndCommit(false);
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    const auto stored = m_f->reopened();
    const auto rows = stored->fetch<PendingCalendarMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->seriesOperationState(), u"unknown"_s);
    for (const auto &event : stored->fetch<CalendarEventRecord>())
        QVERIFY(!event->isDeleted());
    // The token would have been cleared by the apply. Finding it next to undeleted events shows
    // that the failed save stored no part of the apply.
    QVERIFY(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)->syncToken());

    // The check applies it later, once.
    QVERIFY(finish(m_controller->confirmResult(m_f->selected(), *m_f->context, m_f->tokenProvider(),
                                               m_f->isCurrent())));
    QVERIFY(m_f->selected()->isDeleted());
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
}

void tst_SeriesControllerTrim::discardOnlyWhatGoogleProvesUnwritten_data()
{
    QTest::addColumn<FakeFault>("fault");
    // Whether the recorded payload is replaced by one that cannot be read back as an operation.
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("writtenElsewhere");
    QTest::addColumn<bool>("discarded");

    QTest::newRow("never arrived") << FakeFault::dropBeforeApply() << false << false << true;
    QTest::newRow("applied") << FakeFault::applyThenDrop() << false << false << false;
    // Google did apply this one, yet the row goes: without a readable payload there is nothing to
    // compare Google's state with.
    QTest::newRow("unreadable payload") << FakeFault::applyThenDrop() << true << false << true;
    // Another write moved the master on: the PATCH's If-Match refuses it for good.
    QTest::newRow("never arrived, written elsewhere")
        << FakeFault::dropBeforeApply() << false << true << true;
    QTest::newRow("applied, written elsewhere")
        << FakeFault::applyThenDrop() << false << true << false;
}

void tst_SeriesControllerTrim::discardOnlyWhatGoogleProvesUnwritten()
{
    QFETCH(FakeFault, fault);
    QFETCH(bool, unreadable);
    QFETCH(bool, writtenElsewhere);
    QFETCH(bool, discarded);

    m_f->fake->injectFault(patchRoute, fault);
    loadAndCommit(false);
    QVERIFY(m_f->onlyRow());
    if (unreadable) {
        m_f->onlyRow()->setSeriesOperationJSON(u"[]"_s);
        m_f->context->save();
    }
    if (writtenElsewhere)
        m_f->store().patchEvent(m_f->account, m_f->series, {{u"location"_s, u"別の端末"_s}});
    QCOMPARE(finish(m_controller->discardRecordedOperation(m_f->selected(), *m_f->context,
                                                           m_f->tokenProvider(), m_f->isCurrent())),
             discarded);
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), discarded ? 0 : 1);
    // The full-sync mark is cleared exactly when the row is discarded; a refused discard leaves
    // the calendar's state alone.
    QCOMPARE(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)
                 ->lastFullSyncAt()
                 .has_value(),
             !discarded);
}

// Trimming from the first occurrence would leave the series empty, so the load itself refuses: no
// plan to commit and no row recorded.
void tst_SeriesControllerTrim::firstOccurrenceIsRefusedBeforeRecording()
{
    // Instance ids are the series id plus the original start in UTC, here the first Monday, 3
    // March at 01:00:00Z.
    const auto first = m_f->cached(m_f->series + u"_20250303T010000Z"_s);
    QVERIFY(first);
    finish(m_controller->load(first, *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    QVERIFY(!m_controller->plan());
    QCOMPARE(m_controller->errorMessageText(),
             CalendarSeriesTrimError::sentence(CalendarSeriesTrimError::Case::firstOccurrence));
    QVERIFY(m_f->rows().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SeriesControllerTrim)
#include "tst_SeriesControllerTrim.moc"
