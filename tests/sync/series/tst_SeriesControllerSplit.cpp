/*
 * Tests the splitting of a weekly series in two: an insert creates the future series, then a PATCH
 * trims the source. One stored row follows the split through the states "prepared",
 * "creatingFuture", "futureConfirmed" and "trimmingSource", and is removed when the result is
 * applied to the cache. The tests stop the split at different points and check which state stays
 * stored and which writes were sent. After a failure confirmResult() compares the row with Google;
 * it either applies a finished split, allows continueSplit() or leaves the row as it is.
 * discardRecordedOperation() gives up a split whose create is not on Google.
 */
#include "SeriesControllerTesting.h"

#include "model/CalendarSeriesSplitWriteError.h"
#include "sync/series/CalendarSeriesSplitController.h"
#include "sync/series/CalendarSeriesSplitError.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(FakeFault)

namespace {

const QString insertRoute = u"calendar.events.insert"_s;
const QString patchRoute = u"calendar.events.patch"_s;

// When a refusal test switches the account: not at all, between load() and save(), or while the
// create is waiting for its answer.
enum class Switch { never, beforeWrite, whileHeld };

// What a task that returns nothing raised; null when it ended normally.
std::exception_ptr failureOf(QCoro::Task<> task)
{
    // A void task has no result to return, so it is wrapped in one that yields true. The lambda
    // captures nothing and takes the task as a parameter, which keeps it alive in the coroutine's
    // own frame after the lambda itself is gone.
    const auto outcome = await([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    }(std::move(task)));
    const auto *failure = std::get_if<std::exception_ptr>(&outcome);
    return failure ? *failure : nullptr;
}

// True for a CalendarSeriesSplitError of the expected case. A null pointer, another case or
// another type of exception gives false.
bool isSplitError(const std::exception_ptr &failure, CalendarSeriesSplitError::Case expected)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so a task that ended normally skips this
        // and falls through to false.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const CalendarSeriesSplitError &error) {
        return error.errorCase() == expected;
    } catch (...) {
    }
    return false;
}

QString uncertainText()
{
    return CalendarSeriesSplitWriteError::sentence(CalendarSeriesSplitWriteError::Case::uncertain);
}

} // namespace

// Has to stand at global scope, since the macro specialises a template there.
Q_DECLARE_METATYPE(Switch)

class tst_SeriesControllerSplit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveCarriesTheSplitThrough();
    void droppedCreateIsCheckedAndContinued();
    void continueNeedsACheckFirst();
    void refusals_data();
    void refusals();
    void failedFirstSaveLeavesNoRow();
    void failedApplySaveStoresNothing();
    void failedStateSaveSendsNothingAndKeepsPrepared();
    void discardOnlyWhatGoogleProvesUnwritten_data();
    void discardOnlyWhatGoogleProvesUnwritten();
    void createFutureNeedsAPreparedSplit_data();
    void createFutureNeedsAPreparedSplit();
    void inconsistentReadBackLeavesTheSplitInItsState_data();
    void inconsistentReadBackLeavesTheSplitInItsState();
    void unprovenCreateOffersNoContinuation();
    void continuationFromScratchNeedsAPreparedSplit_data();
    void continuationFromScratchNeedsAPreparedSplit();
    void accountSwitchDuringTheCheckAppliesNothing();

private:
    void load();
    bool save(const QString &title = u"新しい題"_s);
    bool confirmResult();
    bool continueSplit();
    int futureInstances() const;
    // A split recorded in "prepared" whose announcement of the create failed
    // to save: nothing of it reached Google.
    void recordPreparedSplit();
    std::unique_ptr<SeriesControllerFixture> m_f;
    std::shared_ptr<CalendarSeriesSplitController> m_controller;
    QString m_account = SeriesControllerFixture::account;
};

void tst_SeriesControllerSplit::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly({{u"description"_s, u"議題"_s}});
    // The false turns sample mode off, so that the split really goes through the fake's insert and
    // PATCH routes.
    m_controller =
        std::make_shared<CalendarSeriesSplitController>(*m_f->engine, false, *m_f->clock);
}

void tst_SeriesControllerSplit::cleanup()
{
    // The controller was built on the fixture's engine and clock, so it is released first.
    m_controller.reset();
    m_f.reset();
}

void tst_SeriesControllerSplit::load()
{
    finish(m_controller->load(m_f->selected(), m_account, *m_f->context, m_f->tokenProvider(),
                              m_f->isCurrent()));
    QVERIFY2(m_controller->plan(), qPrintable(m_controller->errorMessageText()));
    // A fresh fixture holds no recorded split, so load() must offer a plan and not a pending
    // operation.
    QVERIFY(!m_controller->hasPending());
    QCOMPARE(m_controller->originalTitle(), u"週次"_s);
    QCOMPARE(m_controller->originalNotes(), u"議題"_s);
}

bool tst_SeriesControllerSplit::save(const QString &title)
{
    // The notes are those of the loaded series and the location is empty; the tests vary the title
    // at most.
    return finish(m_controller->save(m_f->selected(), title, u"議題"_s, QString(), m_account,
                                     *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
}

bool tst_SeriesControllerSplit::confirmResult()
{
    return finish(m_controller->confirmResult(m_f->selected(), m_account, *m_f->context,
                                              m_f->tokenProvider(), m_f->isCurrent()));
}

bool tst_SeriesControllerSplit::continueSplit()
{
    return finish(m_controller->continueSplit(m_f->selected(), m_account, *m_f->context,
                                              m_f->tokenProvider(), m_f->isCurrent()));
}

// Counts the occurrences of the future series in the fake's own store, not in the cache. It gives
// 0 when the controller has no plan or the create never arrived.
int tst_SeriesControllerSplit::futureInstances() const
{
    const QString futureID = m_controller->plan() ? m_controller->plan()->futureID : QString();
    const QJsonObject future = m_f->store().event(SeriesControllerFixture::account, futureID);
    if (future.isEmpty())
        return 0;
    return int(m_f->store().instances(SeriesControllerFixture::account, futureID, {}).size());
}

void tst_SeriesControllerSplit::recordPreparedSplit()
{
    load();
    // The handler has to disconnect itself, but its connection exists only after connect()
    // returns. The shared pointer is captured first and filled afterwards, so both sides see the
    // same handle.
    auto armed = std::make_shared<QMetaObject::Connection>();
    *armed = connect(m_f->context.get(), &ModelContext::changed, this, [this, armed] {
        // Disconnecting first makes this fire once. The change it reacts to is the save that
        // records the row, so the failure hits the next save, which would have announced the
        // create.
        disconnect(*armed);
        m_f->context->failNextSaveForTesting(u"書き込み失敗"_s);
    });
    QVERIFY(!save());
    QVERIFY(m_f->onlyRow());
    QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"prepared"_s);
}

void tst_SeriesControllerSplit::saveCarriesTheSplitThrough()
{
    load();
    QVERIFY(save());
    QVERIFY(!m_controller->hasPending());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
    // The split falls on the fourth of ten occurrences: three stay with the source and seven go to
    // the future series.
    QCOMPARE(futureInstances(), 7);
    QCOMPARE(m_f->store().instances(SeriesControllerFixture::account, m_f->series, {}).size(), 3);
    QVERIFY(m_f->rows().isEmpty());
    QVERIFY(m_f->selected()->isDeleted());
    // The sync token is dropped along with the apply, so the next sync cannot be an incremental
    // one.
    QVERIFY(!m_f->calendar()->syncToken());
}

void tst_SeriesControllerSplit::droppedCreateIsCheckedAndContinued()
{
    load();
    // The future series exists on Google, but the controller never hears of it. The row therefore
    // stays in the state announced before the insert.
    m_f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    QVERIFY(!save());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QVERIFY(m_controller->hasPending());
    QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"creatingFuture"_s);
    QVERIFY(m_f->onlyRow()->lastError());

    // False here does not mean that the check failed. It found the create but no trim, so the
    // split is unfinished, and canContinue() now allows the rest.
    QVERIFY(!confirmResult());
    QVERIFY(m_controller->canContinue());
    QCOMPARE(m_controller->errorMessageText(), CalendarSeriesSplitController::continuationText());

    QVERIFY(continueSplit());
    // Continuing sends the missing PATCH alone. A second insert would show up in this count.
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
    QCOMPARE(futureInstances(), 7);
    QCOMPARE(m_f->store().instances(SeriesControllerFixture::account, m_f->series, {}).size(), 3);
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
    QVERIFY(!m_controller->hasPending());
    QVERIFY(!m_controller->canContinue());
}

void tst_SeriesControllerSplit::continueNeedsACheckFirst()
{
    load();
    m_f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    QVERIFY(!save());
    m_f->fake->clearRequests();
    // Without a confirmResult() before it, continueSplit() refuses on the spot. It does not even
    // read from Google, and the row keeps its state.
    QVERIFY(!continueSplit());
    QVERIFY(m_f->fake->requests().isEmpty());
    QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"creatingFuture"_s);
}

void tst_SeriesControllerSplit::refusals_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<Switch>("accountSwitch");
    QTest::addColumn<QString>("rowState"); // empty: no row
    QTest::addColumn<QString>("message");

    // The create is the first write. If Google refuses it, nothing of the split exists and the row
    // can go.
    QTest::newRow("412 on the create removes the row")
        << insertRoute << std::optional(FakeFault::googleError(412, {}, u"理由"_s)) << Switch::never
        << QString()
        << CalendarSeriesSplitWriteError::rejected(apiErrorText(412, u"理由"_s)).description();
    // The same 412 means something else on the second write: the future series has been created by
    // then. The row must stay as the record of a half-finished split, and the message is the
    // uncertain one.
    QTest::newRow("412 on the trim keeps the row")
        << patchRoute << std::optional(FakeFault::googleError(412, {}, u"理由"_s)) << Switch::never
        << u"trimmingSource"_s << uncertainText();
    // None of these proves that the create failed, so the row stays in "creatingFuture" for a
    // later check.
    for (const int status : {408, 429, 503})
        QTest::addRow("%d on the create keeps the row", status)
            << insertRoute << std::optional(FakeFault::googleError(status)) << Switch::never
            << u"creatingFuture"_s << uncertainText();
    QTest::newRow("a dropped create keeps the row")
        << insertRoute << std::optional(FakeFault::dropBeforeApply()) << Switch::never
        << u"creatingFuture"_s << uncertainText();
    // The switch is noticed before the first write, so neither a row nor a request is left behind.
    QTest::newRow("account switched before")
        << insertRoute << std::optional<FakeFault>() << Switch::beforeWrite << QString()
        << CalendarSeriesSplitError::sentence(CalendarSeriesSplitError::Case::changed);
    // The create was already under way when the account changed, so its result counts as uncertain
    // and the row is kept.
    QTest::newRow("account switched while the create is held")
        << insertRoute << std::optional(FakeFault::hold()) << Switch::whileHeld
        << u"creatingFuture"_s << uncertainText();
}

void tst_SeriesControllerSplit::refusals()
{
    QFETCH(QString, route);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(Switch, accountSwitch);
    QFETCH(QString, rowState);
    QFETCH(QString, message);

    if (fault)
        m_f->fake->injectFault(route, *fault);
    load();
    if (accountSwitch == Switch::beforeWrite)
        *m_f->current = false;
    if (accountSwitch == Switch::whileHeld) {
        connect(m_f->fake.get(), &FakeGoogle::requestHeld, this, [this] {
            *m_f->current = false;
            // Released from the event loop and not from inside the signal, so the held create goes
            // on after this handler has returned and the account is already switched.
            QTimer::singleShot(0, m_f->fake.get(), [this] { m_f->fake->releaseHeld(); });
        });
    }
    QVERIFY(!save());

    QCOMPARE(m_controller->errorMessageText(), message);
    // The create comes before the trim, so one insert is expected even in the row whose fault sits
    // on the PATCH route.
    QCOMPARE(m_f->fake->requestCount(insertRoute), accountSwitch == Switch::beforeWrite ? 0 : 1);
    QCOMPARE(m_controller->hasPending(), !rowState.isEmpty());
    const auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), rowState.isEmpty() ? 0 : 1);
    if (!rowState.isEmpty()) {
        QCOMPARE(stored.first()->seriesOperationState(), rowState);
        QVERIFY(stored.first()->lastError());
    }
    // Whatever went wrong, the selected occurrence must not vanish from the cache before the whole
    // split is proven.
    QVERIFY(!m_f->selected()->isDeleted());
}

void tst_SeriesControllerSplit::failedFirstSaveLeavesNoRow()
{
    load();
    // Hits the save that would record the split. With no row to tell of it later, the create must
    // not be sent.
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(!save());
    QVERIFY(m_controller->errorMessageText().contains(u"ディスクがいっぱいです"_s));
    QVERIFY(!m_controller->hasPending());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 0);
    QVERIFY(m_f->rows().isEmpty());
    // Saving an unrelated edit through the same context would also store a row left over from the
    // failed save, so this proves that it was withdrawn.
    m_f->selected()->setTitle(u"別の編集"_s);
    m_f->context->save();
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerSplit::failedApplySaveStoresNothing()
{
    load();
    // After the trim only a read comes before the save that applies the split.
    m_f->onRequest(patchRoute, [this] { m_f->context->failNextSaveForTesting(u"書き込み失敗"_s); });
    QVERIFY(!save());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    auto stored = m_f->reopened();
    const auto rows = stored->fetch<PendingCalendarMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->seriesOperationState(), u"trimmingSource"_s);
    // Apply is one step: when its save fails, the deleted marks, the cleared sync token and the
    // removal of the row are all absent from the store.
    for (const auto &event : stored->fetch<CalendarEventRecord>())
        QVERIFY(!event->isDeleted());
    QVERIFY(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)->syncToken());

    // The result check finds both writes and applies the split once.
    QVERIFY(confirmResult());
    QVERIFY(m_f->selected()->isDeleted());
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
}

void tst_SeriesControllerSplit::failedStateSaveSendsNothingAndKeepsPrepared()
{
    load();
    // The save that records the split succeeds; the one announcing the create fails.
    auto armed = std::make_shared<QMetaObject::Connection>();
    *armed = connect(m_f->context.get(), &ModelContext::changed, this, [this, armed] {
        disconnect(*armed);
        m_f->context->failNextSaveForTesting(u"書き込み失敗"_s);
    });
    QVERIFY(!save());
    // The controller gives the uncertain message although no insert was sent; it is the stored
    // state "prepared" that later shows a restart to be possible.
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 0);
    const auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->seriesOperationState(), u"prepared"_s);

    // Nothing was written, so the split may start over from its first write.
    QVERIFY(!confirmResult());
    QVERIFY(m_controller->canContinue());
    QVERIFY(continueSplit());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    QCOMPARE(futureInstances(), 7);
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerSplit::discardOnlyWhatGoogleProvesUnwritten_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<bool>("editedElsewhere");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("discarded");

    // Whether the create is on Google decides the outcome. A change to the source made elsewhere
    // alters nothing in either direction, as the paired rows show.
    QTest::newRow("create never arrived") << FakeFault::dropBeforeApply() << false << false << true;
    QTest::newRow("create never arrived, source edited elsewhere")
        << FakeFault::dropBeforeApply() << true << false << true;
    QTest::newRow("create applied") << FakeFault::applyThenDrop() << false << false << false;
    QTest::newRow("create applied, source edited elsewhere")
        << FakeFault::applyThenDrop() << true << false << false;
    // The create was applied, but a payload that cannot be read does not say what to look for, so
    // the row may be dropped all the same.
    QTest::newRow("unreadable payload") << FakeFault::applyThenDrop() << false << true << true;
}

void tst_SeriesControllerSplit::discardOnlyWhatGoogleProvesUnwritten()
{
    QFETCH(FakeFault, fault);
    QFETCH(bool, editedElsewhere);
    QFETCH(bool, unreadable);
    QFETCH(bool, discarded);

    load();
    m_f->fake->injectFault(insertRoute, fault);
    QVERIFY(!save());
    QVERIFY(m_f->onlyRow());
    if (editedElsewhere)
        m_f->store().patchEvent(SeriesControllerFixture::account, m_f->series,
                                {{u"location"_s, u"別室"_s}});
    if (unreadable) {
        // Valid JSON, but it holds nothing except an account, and that as a number, so no split
        // can be rebuilt from it.
        m_f->onlyRow()->setSeriesOperationJSON(u"{\"account\":1}"_s);
        m_f->context->save();
    }
    // Holds for each row of the table: the check alone never completes these splits, because the
    // source has not been trimmed.
    QVERIFY(!confirmResult());

    QCOMPARE(finish(m_controller->discardRecordedOperation(m_f->selected(), *m_f->context,
                                                           m_f->tokenProvider(), m_f->isCurrent())),
             discarded);
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    // The edit made elsewhere goes straight into the fake's store and is not counted, so zero
    // means that the controller neither trimmed nor undid anything.
    QCOMPARE(m_f->fake->requestCount(patchRoute), 0);
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), discarded ? 0 : 1);
    const auto calendar = stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account);
    // Discarding also clears the sync token, so the next sync reads the calendar in full. A
    // refused discard leaves both row and token in place.
    QCOMPARE(calendar->syncToken().has_value(), !discarded);
    QCOMPARE(m_controller->hasPending(), !discarded);
}

void tst_SeriesControllerSplit::createFutureNeedsAPreparedSplit_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("creatingFuture") << u"creatingFuture"_s;
    QTest::newRow("futureConfirmed") << u"futureConfirmed"_s;
}

// Calls createFuture() directly, past the checks in save() and continueSplit(), to show that it
// looks at the row's state itself. A row beyond "prepared" may already have had its insert sent,
// and a second one must not follow.
void tst_SeriesControllerSplit::createFutureNeedsAPreparedSplit()
{
    QFETCH(QString, state);
    load();
    m_f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
    QVERIFY(!save());
    const auto row = m_f->onlyRow();
    QVERIFY(row);
    // The dropped create has left the row in "creatingFuture"; this sets the state under test and
    // the save stores it.
    row->setSeriesOperationState(state);
    m_f->context->save();
    m_f->fake->clearRequests();

    const std::exception_ptr failure = failureOf(
        m_controller->createFuture(row, m_account, *m_f->context, m_f->token, m_f->isCurrent()));
    // The refusal is thrown as an exception, since the task returns no value, and it comes before
    // any request is made.
    QVERIFY(isSplitError(failure, CalendarSeriesSplitError::Case::changed));
    QVERIFY(m_f->fake->requests().isEmpty());
    const auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->seriesOperationState(), state);
}

void tst_SeriesControllerSplit::inconsistentReadBackLeavesTheSplitInItsState_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("patches");

    // The last column is the number of PATCH requests expected. A mismatch after the create stops
    // the split before the trim, hence 0; after the trim that one PATCH has been sent.
    QTest::newRow("after the create") << insertRoute << u"creatingFuture"_s << 0;
    QTest::newRow("after the trim") << patchRoute << u"trimmingSource"_s << 1;
}

void tst_SeriesControllerSplit::inconsistentReadBackLeavesTheSplitInItsState()
{
    QFETCH(QString, route);
    QFETCH(QString, state);
    QFETCH(int, patches);
    load();
    // Another client edits the future series right after the write.
    auto armed = std::make_shared<QMetaObject::Connection>();
    *armed = connect(m_f->fake.get(), &FakeGoogle::requestApplied, this,
                     [this, armed, route](const QString &applied) {
                         // In the trim case the signal for the insert comes first and has to be
                         // let past, or the edit would land one step too early.
                         if (applied != route)
                             return;
                         // The handler works once, so the future series is changed right after the
                         // chosen write and not again.
                         disconnect(*armed);
                         m_f->store().patchEvent(SeriesControllerFixture::account,
                                                 m_controller->plan()->futureID,
                                                 {{u"location"_s, u"別の場所"_s}});
                     });
    QVERIFY(!save());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QVERIFY(m_controller->hasPending());
    auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->seriesOperationState(), state);
    QVERIFY(stored.first()->lastError());

    // The check finds it neither done nor resumable, and nothing is written again.
    QVERIFY(!confirmResult());
    // The future series on Google no longer matches the recorded one, so the controller neither
    // applies the split nor builds further on it.
    QVERIFY(!m_controller->canContinue());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    QCOMPARE(m_f->fake->requestCount(patchRoute), patches);
    stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->seriesOperationState(), state);
    QVERIFY(!m_f->selected()->isDeleted());
}

// The counterpart to a split left in "prepared". Google shows nothing in both cases, but here the
// create was announced and its fate is not proven, so starting over could create the series twice.
// Such a row can still be discarded, as the discard table shows.
void tst_SeriesControllerSplit::unprovenCreateOffersNoContinuation()
{
    load();
    m_f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
    QVERIFY(!save());
    QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"creatingFuture"_s);

    QVERIFY(!confirmResult());
    QVERIFY(!m_controller->canContinue());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    // Asking anyway changes nothing: no second insert is sent and the state stays as it was.
    QVERIFY(!continueSplit());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 1);
    QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"creatingFuture"_s);
}

void tst_SeriesControllerSplit::continuationFromScratchNeedsAPreparedSplit_data()
{
    QTest::addColumn<QString>("state");
    // The table holds the states that follow "prepared", each of which means that a create was
    // announced.
    QTest::newRow("creatingFuture") << u"creatingFuture"_s;
    QTest::newRow("futureConfirmed") << u"futureConfirmed"_s;
    QTest::newRow("trimmingSource") << u"trimmingSource"_s;
}

void tst_SeriesControllerSplit::continuationFromScratchNeedsAPreparedSplit()
{
    QFETCH(QString, state);
    recordPreparedSplit();
    QVERIFY(!confirmResult());
    // The permission comes from the check and reflects the row as it was then, in "prepared".
    QVERIFY(m_controller->canContinue());
    // Another sheet carried the split on meanwhile; Google still shows nothing of it.
    m_f->onlyRow()->setSeriesOperationState(state);
    m_f->context->save();

    // The state is looked at again when continuing, so the permission given by the earlier check
    // is not enough. If it were, this call would send an insert for a split that had already moved
    // on.
    QVERIFY(!continueSplit());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QCOMPARE(m_f->fake->requestCount(insertRoute), 0);
    QCOMPARE(m_f->fake->requestCount(patchRoute), 0);
    QVERIFY(m_controller->hasPending());
    const auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->seriesOperationState(), state);
}

void tst_SeriesControllerSplit::accountSwitchDuringTheCheckAppliesNothing()
{
    load();
    // By now both writes are on Google and just the answer to the trim is lost, so a check under
    // the right account would complete the split.
    m_f->fake->injectFault(patchRoute, FakeFault::applyThenDrop());
    QVERIFY(!save());
    QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"trimmingSource"_s);

    // The check reads from Google through this route, so the account changes in the middle of
    // confirmResult(), after it has begun.
    m_f->switchAccountOn(u"calendar.events.get"_s);
    QVERIFY(!confirmResult());
    // The check itself writes nothing to Google, so the message says that things changed and not
    // that the result is uncertain.
    QCOMPARE(m_controller->errorMessageText(),
             CalendarSeriesSplitError::sentence(CalendarSeriesSplitError::Case::changed));
    QVERIFY(m_controller->hasPending());
    QVERIFY(!m_controller->canContinue());
    QVERIFY(!m_f->selected()->isDeleted());
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), 1);
    // The token is still stored, which shows that no part of the apply was saved under the wrong
    // account.
    QVERIFY(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)->syncToken());

    // Under the same account again, the check applies it.
    *m_f->current = true;
    QVERIFY(confirmResult());
    QVERIFY(m_f->selected()->isDeleted());
    // The second check completes the split from what Google already holds, without another trim.
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
}

QTEST_GUILESS_MAIN(tst_SeriesControllerSplit)
#include "tst_SeriesControllerSplit.moc"
