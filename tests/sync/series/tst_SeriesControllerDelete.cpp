/*
 * Runs the series delete controller against a loopback FakeGoogle and a store kept in a real file.
 * A test loads a preview for the fourth Monday of a synced weekly series, deletes the series with
 * that preview, and then compares the requests FakeGoogle counted, the pending row and what a
 * second context reads from the file. The row is saved before the DELETE goes out: success or a
 * proven refusal removes it, while an unclear outcome leaves it in state "unknown". confirmResult
 * and discardRecordedOperation work on such a leftover row, so their tests first make a delete
 * fail.
 */
#include "SeriesControllerTesting.h"

#include "sync/series/CalendarSeriesDeleteController.h"
#include "sync/series/CalendarSeriesDeleteError.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// QTest keeps table cells as meta types, and one table has a FakeFault column. The macro
// specialises a global template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeFault)

namespace {

const QString deleteRoute = u"calendar.events.delete"_s;

// When the account check turns false: not at all, between load and deleteSeries, or while
// FakeGoogle is holding the DELETE.
enum class Switch { never, beforeWrite, whileHeld };

// The message expected when the controller cannot tell whether Google deleted the series.
QString uncertainText()
{
    return CalendarSeriesDeleteError::sentence(CalendarSeriesDeleteError::Case::uncertain);
}

} // namespace

// Placed after the unnamed namespace closes, because the macro needs global scope and the complete
// enum.
Q_DECLARE_METATYPE(Switch)

class tst_SeriesControllerDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deleteAppliesAndRemovesTheRow();
    void confirmResultAppliesAfterADroppedAnswer();
    void refusals_data();
    void refusals();
    void secondActionWhileBusyIsIgnored();
    void actionOutlivesItsSheet();
    void failedFirstSaveLeavesNoRow();
    void failedApplySaveStoresNothing();
    void failedApplyKeepsEarlierPendingChanges();
    void discardOnlyWhatGoogleProvesUnwritten_data();
    void discardOnlyWhatGoogleProvesUnwritten();

private:
    // Returns nothing, because QVERIFY and QCOMPARE leave a function with a plain return. A
    // failure in here therefore ends the helper and not the calling test.
    void loadAndDelete(bool expected);
    std::unique_ptr<SeriesControllerFixture> m_f;
    // Shared, since a running action may have to keep the controller alive after the test lets go
    // of it.
    std::shared_ptr<CalendarSeriesDeleteController> m_controller;
};

// A fresh fixture for each test starts the request counts at zero and leaves no fault behind. The
// series is seeded first, because load() is given a cached occurrence.
void tst_SeriesControllerDelete::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly();
    m_controller =
        std::make_shared<CalendarSeriesDeleteController>(*m_f->engine, false, *m_f->clock);
}

// The controller goes first: it was built on the engine and the clock that the fixture owns.
void tst_SeriesControllerDelete::cleanup()
{
    m_controller.reset();
    m_f.reset();
}

void tst_SeriesControllerDelete::loadAndDelete(bool expected)
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    // Without a preview the dereference below would be undefined, so the test stops here and
    // prints the controller's own error.
    QVERIFY2(m_controller->preview(), qPrintable(m_controller->errorMessageText()));
    const bool deleted =
        finish(m_controller->deleteSeries(m_f->selected(), *m_controller->preview(), *m_f->context,
                                          m_f->tokenProvider(), m_f->isCurrent()));
    QCOMPARE(deleted, expected);
    QVERIFY(!m_controller->isBusy());
    // The preview is gone after a failed delete too, so another attempt needs a new load().
    QVERIFY(!m_controller->preview());
}

// The selected event is one occurrence, yet the single DELETE cancels the master on the server,
// and the cached occurrence is marked deleted without another sync.
void tst_SeriesControllerDelete::deleteAppliesAndRemovesTheRow()
{
    loadAndDelete(true);
    QCOMPARE(m_f->fake->requestCount(deleteRoute), 1);
    QVERIFY(m_f->rows().isEmpty());
    QVERIFY(m_f->selected()->isDeleted());
    QCOMPARE(m_f->store()
                 .event(SeriesControllerFixture::account, m_f->series)
                 .value(u"status"_s)
                 .toString(),
             u"cancelled"_s);
}

void tst_SeriesControllerDelete::confirmResultAppliesAfterADroppedAnswer()
{
    // FakeGoogle carries out the delete and then drops the connection, so the client cannot tell
    // this from a request that never arrived.
    m_f->fake->injectFault(deleteRoute, FakeFault::applyThenDrop());
    loadAndDelete(false);
    const auto row = m_f->onlyRow();
    QVERIFY(row);
    QCOMPARE(row->seriesOperationState(), u"unknown"_s);
    QVERIFY(row->lastError());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QVERIFY(!m_f->selected()->isDeleted());

    // Asks Google what became of the recorded delete and applies it locally. The request count
    // below stays at 1, so the DELETE is not sent a second time.
    QVERIFY(finish(m_controller->confirmResult(m_f->selected(), *m_f->context, m_f->tokenProvider(),
                                               m_f->isCurrent())));
    QVERIFY(m_f->rows().isEmpty());
    // The result reaches all cached events, not just the selected one. ManualClock stands still,
    // so the deletion time can be compared exactly.
    for (const auto &event : m_f->context->fetch<CalendarEventRecord>())
        QVERIFY(event->isDeleted() && event->localDeletedAt() == m_f->clock->now());
    // Applying a delete clears the full sync time but keeps the sync token, whereas a discard
    // clears both.
    QVERIFY(!m_f->calendar()->lastFullSyncAt());
    QVERIFY(m_f->calendar()->syncToken());
    QCOMPARE(m_f->fake->requestCount(deleteRoute), 1);
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerDelete::refusals_data()
{
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<Switch>("accountSwitch");
    QTest::addColumn<bool>("rowKept");
    QTest::addColumn<QString>("message");

    const QString changed =
        CalendarSeriesDeleteError::sentence(CalendarSeriesDeleteError::Case::changed);
    // A 412 says that the precondition failed and nothing was written, so the row can go and
    // Google's own message is shown.
    QTest::newRow("412 removes the row")
        << std::optional(FakeFault::googleError(412, {}, u"理由"_s)) << Switch::never << false
        << apiErrorText(412, u"理由"_s);
    // These statuses do not settle whether the write happened, so the row stays for a later
    // confirmation.
    for (const int status : {408, 429, 503})
        QTest::addRow("%d keeps the row", status) << std::optional(FakeFault::googleError(status))
                                                  << Switch::never << true << uncertainText();
    // The server did not apply this one, but the client sees no more than a lost connection and
    // has to treat it as uncertain.
    QTest::newRow("a drop keeps the row")
        << std::optional(FakeFault::dropBeforeApply()) << Switch::never << true << uncertainText();
    // The check fails before anything is sent: no request, no row, and the "changed" message
    // instead of the uncertain one.
    QTest::newRow("account switched before")
        << std::optional<FakeFault>() << Switch::beforeWrite << false << changed;
    // The DELETE is already on its way when the account changes, so its row has to survive.
    QTest::newRow("account switched while held")
        << std::optional(FakeFault::hold()) << Switch::whileHeld << true << uncertainText();
}

void tst_SeriesControllerDelete::refusals()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(Switch, accountSwitch);
    QFETCH(bool, rowKept);
    QFETCH(QString, message);

    // The fault is bound to the delete route, so the load() that follows is not affected by it.
    if (fault)
        m_f->fake->injectFault(deleteRoute, *fault);
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    QVERIFY(m_controller->preview());
    if (accountSwitch == Switch::beforeWrite)
        *m_f->current = false;
    if (accountSwitch == Switch::whileHeld) {
        connect(m_f->fake.get(), &FakeGoogle::requestHeld, this, [this] {
            *m_f->current = false;
            // The zero timer releases the request from the event loop, after the requestHeld
            // signal has returned, and not from inside FakeGoogle's own emission.
            QTimer::singleShot(0, m_f->fake.get(), [this] { m_f->fake->releaseHeld(); });
        });
    }
    QVERIFY(
        !finish(m_controller->deleteSeries(m_f->selected(), *m_controller->preview(), *m_f->context,
                                           m_f->tokenProvider(), m_f->isCurrent())));

    QCOMPARE(m_controller->errorMessageText(), message);
    // One request at most, even after a 503 or a drop: the controller does not retry the DELETE by
    // itself.
    QCOMPARE(m_f->fake->requestCount(deleteRoute), accountSwitch == Switch::beforeWrite ? 0 : 1);
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), rowKept ? 1 : 0);
    if (rowKept) {
        QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"unknown"_s);
        QVERIFY(m_f->onlyRow()->lastError());
    }
    QVERIFY(!m_f->selected()->isDeleted());
}

void tst_SeriesControllerDelete::secondActionWhileBusyIsIgnored()
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    // A copy, so that the second deleteSeries below has a preview to pass whatever the controller
    // does with its own during the first.
    const CalendarSeriesDeletePreview preview = *m_controller->preview();
    m_f->fake->injectFault(deleteRoute, FakeFault::hold());
    // Kept without waiting for it. The task runs up to its first suspension, and QTRY_COMPARE then
    // turns the event loop until the DELETE is held.
    auto running = m_controller->deleteSeries(m_f->selected(), preview, *m_f->context,
                                              m_f->tokenProvider(), m_f->isCurrent());
    QTRY_COMPARE(m_f->fake->heldCount(), 1);
    QVERIFY(m_controller->isBusy());
    // Counts requests of all routes, so a mere read by one of the ignored actions would show up as
    // well.
    const int requests = int(m_f->fake->requests().size());

    QVERIFY(!finish(m_controller->confirmResult(m_f->selected(), *m_f->context,
                                                m_f->tokenProvider(), m_f->isCurrent())));
    QVERIFY(!finish(m_controller->deleteSeries(m_f->selected(), preview, *m_f->context,
                                               m_f->tokenProvider(), m_f->isCurrent())));
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    QCOMPARE(int(m_f->fake->requests().size()), requests);
    // The ignored calls report no error either, so they leave the running action's state
    // undisturbed.
    QVERIFY(!m_controller->errorMessage());

    m_f->fake->releaseHeld();
    QVERIFY(finish(std::move(running)));
    QVERIFY(m_f->rows().isEmpty());
}

void tst_SeriesControllerDelete::actionOutlivesItsSheet()
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    m_f->fake->injectFault(deleteRoute, FakeFault::hold());
    auto running =
        m_controller->deleteSeries(m_f->selected(), *m_controller->preview(), *m_f->context,
                                   m_f->tokenProvider(), m_f->isCurrent());
    QTRY_COMPARE(m_f->fake->heldCount(), 1);
    // QPointer turns null when its object is destroyed. It stays set after the reset below because
    // the running action holds the controller.
    QPointer<CalendarSeriesDeleteController> watched = m_controller.get();
    m_controller.reset(); // the sheet closes
    QVERIFY(watched);

    m_f->fake->releaseHeld();
    QVERIFY(finish(std::move(running)));
    QVERIFY(m_f->rows().isEmpty());
    QVERIFY(m_f->selected()->isDeleted());
}

void tst_SeriesControllerDelete::failedFirstSaveLeavesNoRow()
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    // The next save is the one that records the row. As it fails, no DELETE may go out, since
    // nothing on disk would remember it.
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(
        !finish(m_controller->deleteSeries(m_f->selected(), *m_controller->preview(), *m_f->context,
                                           m_f->tokenProvider(), m_f->isCurrent())));
    QVERIFY(m_controller->errorMessageText().contains(u"ディスクがいっぱいです"_s));
    QCOMPARE(m_f->fake->requestCount(deleteRoute), 0);
    QVERIFY(m_f->rows().isEmpty());

    // A later save of the same context stores no row either.
    m_f->selected()->setTitle(u"別の編集"_s);
    m_f->context->save();
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerDelete::failedApplySaveStoresNothing()
{
    // The save that applies the result is the next one after the request.
    m_f->onRequest(deleteRoute,
                   [this] { m_f->context->failNextSaveForTesting(u"書き込み失敗"_s); });
    loadAndDelete(false);
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    const auto stored = m_f->reopened();
    const auto rows = stored->fetch<PendingCalendarMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->seriesOperationState(), u"unknown"_s);
    // The user sees the uncertain message, while the row keeps the actual cause, here the failed
    // save.
    QVERIFY(rows.first()->lastError()->contains(u"書き込み失敗"_s));
    for (const auto &event : stored->fetch<CalendarEventRecord>())
        QVERIFY(!event->isDeleted());
    // Applying would have cleared this time, so its presence shows that the calendar was rolled
    // back along with the events.
    QVERIFY(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)->lastFullSyncAt());
}

void tst_SeriesControllerDelete::failedApplyKeepsEarlierPendingChanges()
{
    // A change that an earlier failed save left in the context for the next one.
    m_f->onRequest(deleteRoute, [this] {
        // Set but not saved. Undoing the failed apply must not drop this title, and the save that
        // marks the row "unknown" writes it to the file.
        m_f->calendar()->setTitle(u"仕事"_s);
        m_f->context->failNextSaveForTesting(u"書き込み失敗"_s);
    });
    loadAndDelete(false);
    const auto stored = m_f->reopened();
    QCOMPARE(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)->title(),
             u"仕事"_s);
    QCOMPARE(stored->fetch<PendingCalendarMutation>().first()->seriesOperationState(),
             u"unknown"_s);
    for (const auto &event : stored->fetch<CalendarEventRecord>())
        QVERIFY(!event->isDeleted());
}

// Each row first makes a delete fail, then says whether discarding the record is allowed.
void tst_SeriesControllerDelete::discardOnlyWhatGoogleProvesUnwritten_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("stillCurrent");
    QTest::addColumn<bool>("writtenElsewhere");
    QTest::addColumn<bool>("discarded");

    QTest::newRow("never arrived")
        << FakeFault::dropBeforeApply() << false << true << false << true;
    // The master is cancelled on the server, so the record must stay for confirmResult.
    QTest::newRow("applied") << FakeFault::applyThenDrop() << false << true << false << false;
    // The DELETE was applied here too, but the row can no longer be parsed, and it is dropped.
    QTest::newRow("unreadable payload")
        << FakeFault::applyThenDrop() << true << true << false << true;
    // Nothing was written, yet with a false account check the row is not given up.
    QTest::newRow("account switched")
        << FakeFault::dropBeforeApply() << false << false << false << false;
    // Another write moved the master on: the DELETE's If-Match refuses it for good.
    QTest::newRow("never arrived, written elsewhere")
        << FakeFault::dropBeforeApply() << false << true << true << true;
}

void tst_SeriesControllerDelete::discardOnlyWhatGoogleProvesUnwritten()
{
    QFETCH(FakeFault, fault);
    QFETCH(bool, unreadable);
    QFETCH(bool, stillCurrent);
    QFETCH(bool, writtenElsewhere);
    QFETCH(bool, discarded);

    m_f->fake->injectFault(deleteRoute, fault);
    loadAndDelete(false);
    QVERIFY(m_f->onlyRow());
    if (unreadable) {
        // A lone brace is incomplete JSON. It is saved so that the file holds the same broken
        // payload as the context.
        m_f->onlyRow()->setSeriesOperationJSON(u"{"_s);
        m_f->context->save();
    }
    if (writtenElsewhere)
        m_f->store().patchEvent(m_f->account, m_f->series, {{u"location"_s, u"別の端末"_s}});
    *m_f->current = stillCurrent;
    const int writes = m_f->fake->requestCount(deleteRoute);

    QCOMPARE(finish(m_controller->discardRecordedOperation(m_f->selected(), *m_f->context,
                                                           m_f->tokenProvider(), m_f->isCurrent())),
             discarded);
    // Discarding may read from Google but sends no further DELETE.
    QCOMPARE(m_f->fake->requestCount(deleteRoute), writes);
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), discarded ? 0 : 1);
    const auto calendar = stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account);
    // A discard clears the full sync time and the token together, which leaves no token for an
    // incremental sync to continue from.
    QCOMPARE(calendar->lastFullSyncAt().has_value(), !discarded);
    QCOMPARE(calendar->syncToken().has_value(), !discarded);
    if (!discarded)
        QCOMPARE(m_controller->errorMessageText(), uncertainText());
}

// Gives the tests a QCoreApplication, whose event loop the loopback requests and timers need,
// without requiring a display.
QTEST_GUILESS_MAIN(tst_SeriesControllerDelete)
#include "tst_SeriesControllerDelete.moc"
