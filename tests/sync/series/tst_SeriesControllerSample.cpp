/*
 * Runs the delete, trim, edit and split controllers in sample mode, where the calendar is changed
 * in the local cache alone. Each test builds its controller with controller(), loads a preview or
 * plan for the selected occurrence and then commits it, passing {} where a token provider would
 * go. The tests check the cached events and end in expectNoRequestAndNoRow(). That last check
 * matters because a row is still recorded on the way, as the split test shows, and has to be gone
 * once the change is applied.
 */
#include "SeriesControllerTesting.h"

#include "platform/JsonReader.h"
#include "sync/series/CalendarSeriesDeleteController.h"
#include "sync/series/CalendarSeriesMetadataController.h"
#include "sync/series/CalendarSeriesSplitController.h"
#include "sync/series/CalendarSeriesTrimController.h"

using namespace Qt::Literals::StringLiterals;

// In sample mode the controllers plan from the cache, record their row and
// apply it at once, without a single request.
class tst_SeriesControllerSample : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deleteAppliesAtOnce();
    void trimPlansFromTheCache();
    void editReachesEveryOccurrence();
    void splitAddsTheFutureSeriesOnce();

private:
    // Works for the four controllers because they share one constructor signature. The true
    // switches sample mode on.
    template<typename C> std::shared_ptr<C> controller() const
    {
        return std::make_shared<C>(*m_f->engine, true, *m_f->clock);
    }
    void expectNoRequestAndNoRow();
    std::unique_ptr<SeriesControllerFixture> m_f;
};

void tst_SeriesControllerSample::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly();
    // Drops whatever the seeding may have sent, so that the later check for no requests covers the
    // controller alone.
    m_f->fake->clearRequests();
}

void tst_SeriesControllerSample::cleanup()
{
    m_f.reset();
}

void tst_SeriesControllerSample::expectNoRequestAndNoRow()
{
    QVERIFY(m_f->fake->requests().isEmpty());
    // Counts in the reopened store, so a row removed from the live context but not from the saved
    // data would be noticed.
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerSample::deleteAppliesAtOnce()
{
    const auto deleting = controller<CalendarSeriesDeleteController>();
    finish(deleting->load(m_f->selected(), *m_f->context, {}, m_f->isCurrent()));
    QVERIFY(deleting->preview());
    // There is no server to give an etag, so the preview carries the fixed text "sample" in its
    // place.
    QCOMPARE(deleting->preview()->etag, u"sample"_s);
    QVERIFY(finish(deleting->deleteSeries(m_f->selected(), *deleting->preview(), *m_f->context, {},
                                          m_f->isCurrent())));
    // Deleted events are marked and stay in the cache, so they can still be fetched and looked at
    // here.
    for (const auto &event : m_f->context->fetch<CalendarEventRecord>())
        QVERIFY(event->isDeleted());
    expectNoRequestAndNoRow();
}

void tst_SeriesControllerSample::trimPlansFromTheCache()
{
    const auto trimming = controller<CalendarSeriesTrimController>();
    finish(trimming->load(m_f->selected(), *m_f->context, {}, m_f->isCurrent()));
    QVERIFY2(trimming->plan(), qPrintable(trimming->errorMessageText()));
    QCOMPARE(trimming->plan()->originalRecurrence, QStringList{u"RRULE:FREQ=WEEKLY"_s});
    // The selected event is the fourth of the series, but the plan counts the occurrences found in
    // the cache. One of them starts before the cutoff, hence COUNT=1.
    QCOMPARE(trimming->plan()->recurrence, QStringList{u"RRULE:FREQ=WEEKLY;COUNT=1"_s});
    QCOMPARE(trimming->plan()->cutoff, SeriesControllerFixture::fourthStart.toMSecsSinceEpoch());
    QVERIFY(finish(
        trimming->commit(m_f->selected(), *trimming->plan(), *m_f->context, {}, m_f->isCurrent())));
    // The cutoff is inclusive: an event that starts exactly at fourthStart is deleted, an earlier
    // one stays. The start is dereferenced, so each cached event must have one.
    for (const auto &event : m_f->context->fetch<CalendarEventRecord>())
        QCOMPARE(event->isDeleted(), *event->startAt() >= SeriesControllerFixture::fourthStart);
    expectNoRequestAndNoRow();
}

void tst_SeriesControllerSample::editReachesEveryOccurrence()
{
    const auto editing = controller<CalendarSeriesMetadataController>();
    finish(editing->load(m_f->selected(), *m_f->context, {}, m_f->isCurrent()));
    QVERIFY(editing->preview());
    QVERIFY(finish(editing->save(m_f->selected(), u"定例"_s, u"議題"_s, QString(), *m_f->context,
                                 {}, m_f->isCurrent())));
    // Unlike an edit sent to Google, which changes the master and leaves the occurrence to a later
    // sync, the sample edit has to write title and notes into each cached event itself.
    for (const auto &event : m_f->context->fetch<CalendarEventRecord>()) {
        QCOMPARE(event->title(), u"定例"_s);
        QCOMPARE(event->notes(), u"議題"_s);
    }
    expectNoRequestAndNoRow();
}

void tst_SeriesControllerSample::splitAddsTheFutureSeriesOnce()
{
    // The colour is not passed to save(), so the future series can get it from the cached events
    // alone.
    m_f->selected()->setColorHex(u"#336699"_s);
    m_f->context->save();
    const auto splitting = controller<CalendarSeriesSplitController>();
    finish(splitting->load(m_f->selected(), u"sample"_s, *m_f->context, {}, m_f->isCurrent()));
    QVERIFY2(splitting->plan(), qPrintable(splitting->errorMessageText()));
    QCOMPARE(splitting->plan()->precedingCount, 1);
    QCOMPARE(splitting->plan()->sourceTrim.preview.etag, u"sample"_s);

    QStringList states;
    // Notes the row's state at each change of the context. Once the row has been removed the loop
    // finds nothing, so the final apply adds no entry.
    connect(m_f->context.get(), &ModelContext::changed, this, [&] {
        for (const auto &row : m_f->context->fetch<PendingCalendarMutation>())
            states.append(row->seriesOperationState().value_or(QString()));
    });
    QVERIFY2(finish(splitting->save(m_f->selected(), u"新しい題"_s, QString(), QString(),
                                    u"sample"_s, *m_f->context, {}, m_f->isCurrent())),
             qPrintable(splitting->errorMessageText()));
    // The split passes through the same states as a real one, each of them saved once and in this
    // order, although no request separates them.
    QCOMPARE(states, (QStringList{u"prepared"_s, u"creatingFuture"_s, u"futureConfirmed"_s,
                                  u"trimmingSource"_s}));
    QVERIFY(!splitting->hasPending());

    // The plan is still there after the save, and its futureID is the key of the new event.
    const auto future = m_f->cached(splitting->plan()->futureID);
    QVERIFY(future);
    QCOMPARE(future->title(), u"新しい題"_s);
    QCOMPARE(future->colorHex(), m_f->context->fetch<CalendarEventRecord>().first()->colorHex());
    QVERIFY(future->recurrenceSynced());
    // The selected occurrence now belongs to the future series, so its old record is marked
    // deleted.
    QVERIFY(m_f->selected()->isDeleted());
    expectNoRequestAndNoRow();
}

QTEST_GUILESS_MAIN(tst_SeriesControllerSample)
#include "tst_SeriesControllerSample.moc"
