/*
 * Tests how an edit to a whole recurring series is recorded, sent as one PATCH and settled against
 * a fake Google. Each case gets a fresh fixture and controller from init(), loads the series with
 * load() and then saves a title with saveTitle(). A save that changes something first stores a
 * PendingCalendarMutation row, then sends the PATCH, then applies the result to the cache. The
 * failure cases break that chain at one step and check the message, the row, the number of
 * requests and the cached titles. A row left in doubt is settled by confirmResult() or
 * discardRecordedOperation().
 */
#include "SeriesControllerTesting.h"

#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesMetadataController.h"
#include "sync/series/CalendarSeriesMetadataWriteError.h"

#include <QJsonDocument>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(FakeFault)

namespace {

const QString patchRoute = u"calendar.events.patch"_s;

// The moment at which a test turns *m_f->current to false, which the controller sees as a change
// of account: not at all, after load() but before the save, or while the PATCH is waiting for its
// answer.
enum class Switch { never, beforeWrite, whileHeld };

QString uncertainText()
{
    return CalendarSeriesMetadataController::uncertainText();
}

} // namespace

// The macro specialises a template at global scope, so it has to stand outside the unnamed
// namespace that holds the enum.
Q_DECLARE_METATYPE(Switch)

class tst_SeriesControllerMetadata : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveWithoutChangesSendsNothing();
    void confirmResultAppliesAfterADroppedAnswer();
    void refusals_data();
    void refusals();
    void failedFirstSaveLeavesNoRow();
    void failedApplySaveStoresNothing();
    void discardOnlyWhatGoogleProvesUnwritten_data();
    void discardOnlyWhatGoogleProvesUnwritten();

private:
    void load();
    bool saveTitle(const QString &title);
    // Looks the series' own record up afresh on each call, so a check sees its present title.
    std::shared_ptr<CalendarEventRecord> master() const { return m_f->cached(m_f->series); }
    std::unique_ptr<SeriesControllerFixture> m_f;
    std::shared_ptr<CalendarSeriesMetadataController> m_controller;
};

void tst_SeriesControllerMetadata::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly({{u"description"_s, u"議題"_s}});
    // The master is cached under the series id, next to the occurrences. Without it master() would
    // find no record, and the tests could not tell the series' title from that of a single
    // occurrence.
    auto cachedMaster = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(SeriesControllerFixture::account, m_f->series),
        SeriesControllerFixture::account, m_f->series, u"週次"_s, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    cachedMaster->setNotes(u"議題"_s);
    m_f->context->insert(cachedMaster);
    m_f->context->save();
    // The false turns sample mode off, so the controller talks to the fake and needs a token
    // provider.
    m_controller =
        std::make_shared<CalendarSeriesMetadataController>(*m_f->engine, false, *m_f->clock);
}

void tst_SeriesControllerMetadata::cleanup()
{
    // The controller was built on the fixture's engine and clock, so it goes before the fixture
    // does.
    m_controller.reset();
    m_f.reset();
}

void tst_SeriesControllerMetadata::load()
{
    finish(
        m_controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    QVERIFY2(m_controller->preview(), qPrintable(m_controller->errorMessageText()));
    QCOMPARE(m_controller->originalTitle(), u"週次"_s);
    QCOMPARE(m_controller->originalNotes(), u"議題"_s);
    QCOMPARE(m_controller->originalLocation(), QString());
}

bool tst_SeriesControllerMetadata::saveTitle(const QString &title)
{
    // Notes and location are the values load() has just checked, so the title is the one field
    // that can differ from what was loaded.
    const bool saved =
        finish(m_controller->save(m_f->selected(), title, u"議題"_s, QString(), *m_f->context,
                                  m_f->tokenProvider(), m_f->isCurrent()));
    if (m_controller->isBusy())
        qWarning("still busy");
    return saved;
}

// The title equals the loaded one, so save() succeeds without a PATCH or a row, and the preview
// stays for further editing.
void tst_SeriesControllerMetadata::saveWithoutChangesSendsNothing()
{
    load();
    QVERIFY(saveTitle(u"週次"_s));
    QVERIFY(m_controller->preview());
    QCOMPARE(m_f->fake->requestCount(patchRoute), 0);
    QVERIFY(m_f->rows().isEmpty());
}

void tst_SeriesControllerMetadata::confirmResultAppliesAfterADroppedAnswer()
{
    load();
    // Google carries the PATCH out but the answer is lost, so the controller cannot tell whether
    // the write happened. It must keep the row as "unknown" and leave the cached title alone.
    m_f->fake->injectFault(patchRoute, FakeFault::applyThenDrop());
    QVERIFY(!saveTitle(u" 定例 "_s));
    const auto row = m_f->onlyRow();
    QVERIFY(row);
    QCOMPARE(row->seriesOperationState(), u"unknown"_s);
    QVERIFY(row->lastError());
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    QCOMPARE(master()->title(), u"週次"_s);
    const auto patches = m_f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(patches.first().body()).object();
    // The spaces around the title have to reach Google untrimmed, and the unchanged notes must
    // stay out of the body, so the PATCH does not write a field the user left alone.
    QCOMPARE(body.value(u"summary"_s).toString(), u" 定例 "_s);
    QVERIFY(!body.contains(u"description"_s));

    // The check finds the new title on Google and applies it to the cache. The count of one PATCH
    // at the end shows that it reads and does not write again.
    QVERIFY(finish(m_controller->confirmResult(m_f->selected(), *m_f->context, m_f->tokenProvider(),
                                               m_f->isCurrent())));
    const auto stored = m_f->reopened();
    QCOMPARE(stored->count<PendingCalendarMutation>(), 0);
    QCOMPARE(stored->fetchByKey<CalendarEventRecord>(master()->remoteKey())->title(), u" 定例 "_s);
    // The master takes the new title at once, but the selected occurrence keeps its old one.
    // Clearing the sync token and the time of the last full sync leaves the occurrences to a later
    // full sync.
    QCOMPARE(stored->fetchByKey<CalendarEventRecord>(m_f->selected()->remoteKey())->title(),
             u"週次"_s);
    const auto calendar = stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account);
    QVERIFY(!calendar->lastFullSyncAt());
    QVERIFY(!calendar->syncToken());
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
}

void tst_SeriesControllerMetadata::refusals_data()
{
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<Switch>("accountSwitch");
    QTest::addColumn<bool>("rowKept");
    QTest::addColumn<QString>("message");

    // A 412 is a definite refusal: nothing was written, so the row can go and the message carries
    // Google's reason.
    QTest::newRow("412 removes the row")
        << std::optional(FakeFault::googleError(412, {}, u"理由"_s)) << Switch::never << false
        << CalendarSeriesMetadataWriteError::rejected(apiErrorText(412, u"理由"_s)).description();
    // These statuses do not prove that the write failed, so they are treated like a lost answer:
    // the row stays and the message says the result is uncertain.
    for (const int status : {408, 429, 503})
        QTest::addRow("%d keeps the row", status) << std::optional(FakeFault::googleError(status))
                                                  << Switch::never << true << uncertainText();
    QTest::newRow("a drop keeps the row")
        << std::optional(FakeFault::dropBeforeApply()) << Switch::never << true << uncertainText();
    // No fault is needed here, since the save stops before it sends anything. Its message
    // therefore says that things changed, not that the result is uncertain.
    QTest::newRow("account switched before")
        << std::optional<FakeFault>() << Switch::beforeWrite << false
        << CalendarSeriesDeleteError::sentence(CalendarSeriesDeleteError::Case::changed);
    QTest::newRow("account switched while held")
        << std::optional(FakeFault::hold()) << Switch::whileHeld << true << uncertainText();
}

void tst_SeriesControllerMetadata::refusals()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(Switch, accountSwitch);
    QFETCH(bool, rowKept);
    QFETCH(QString, message);

    // The fault is tied to the PATCH route, so the load() that follows is not touched by it.
    if (fault)
        m_f->fake->injectFault(patchRoute, *fault);
    load();
    if (accountSwitch == Switch::beforeWrite)
        *m_f->current = false;
    if (accountSwitch == Switch::whileHeld) {
        connect(m_f->fake.get(), &FakeGoogle::requestHeld, this, [this] {
            *m_f->current = false;
            // The release waits for the next turn of the event loop, so the handler of requestHeld
            // has returned before the held request goes on, by then under a switched account.
            QTimer::singleShot(0, m_f->fake.get(), [this] { m_f->fake->releaseHeld(); });
        });
    }
    QVERIFY(!saveTitle(u"定例"_s));

    QCOMPARE(m_controller->errorMessageText(), message);
    QCOMPARE(m_f->fake->requestCount(patchRoute), accountSwitch == Switch::beforeWrite ? 0 : 1);
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), rowKept ? 1 : 0);
    // The preview survives when the row is kept or when nothing was sent. After the 412 it is
    // gone, so the series has to be loaded again before another save.
    QCOMPARE(m_controller->preview().has_value(), rowKept || accountSwitch == Switch::beforeWrite);
    if (rowKept) {
        QCOMPARE(m_f->onlyRow()->seriesOperationState(), u"unknown"_s);
        QVERIFY(m_f->onlyRow()->lastError());
    }
    QCOMPARE(master()->title(), u"週次"_s);
}

void tst_SeriesControllerMetadata::failedFirstSaveLeavesNoRow()
{
    load();
    // The first save is the one that records the row. If it fails there would be no trace of a
    // PATCH, so none may be sent.
    m_f->context->failNextSaveForTesting(u"ディスクがいっぱいです"_s);
    QVERIFY(!saveTitle(u"定例"_s));
    QVERIFY(m_controller->errorMessageText().contains(u"ディスクがいっぱいです"_s));
    QCOMPARE(m_f->fake->requestCount(patchRoute), 0);
    QVERIFY(m_f->rows().isEmpty());
    // An unrelated edit is saved through the same context. A row still waiting there from the
    // failed save would reach the store now, so the count of zero shows that it was taken back.
    m_f->selected()->setTitle(u"別の編集"_s);
    m_f->context->save();
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
}

void tst_SeriesControllerMetadata::failedApplySaveStoresNothing()
{
    load();
    // The failure is armed when the PATCH arrives. By then the row has been stored, so it hits a
    // save that follows the write.
    m_f->onRequest(patchRoute, [this] { m_f->context->failNextSaveForTesting(u"書き込み失敗"_s); });
    QVERIFY(!saveTitle(u"定例"_s));
    QCOMPARE(m_controller->errorMessageText(), uncertainText());
    const auto stored = m_f->reopened();
    const auto rows = stored->fetch<PendingCalendarMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->seriesOperationState(), u"unknown"_s);
    QCOMPARE(stored->fetchByKey<CalendarEventRecord>(master()->remoteKey())->title(), u"週次"_s);
    // The sync token is still stored, so nothing of the failed apply was kept: the title, the
    // token and the row stay together as they were.
    QVERIFY(stored->fetchByKey<CalendarRecord>(SeriesControllerFixture::account)->syncToken());
}

void tst_SeriesControllerMetadata::discardOnlyWhatGoogleProvesUnwritten_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("writtenElsewhere");
    QTest::addColumn<bool>("discarded");

    QTest::newRow("never arrived") << FakeFault::dropBeforeApply() << false << false << true;
    QTest::newRow("applied") << FakeFault::applyThenDrop() << false << false << false;
    // The write did reach Google, yet the row may be discarded: without its payload there is
    // nothing left to compare with Google.
    QTest::newRow("unreadable payload") << FakeFault::applyThenDrop() << true << false << true;
    // Another write moved the master on: the PATCH's If-Match refuses it for good.
    QTest::newRow("never arrived, written elsewhere")
        << FakeFault::dropBeforeApply() << false << true << true;
    QTest::newRow("applied, written elsewhere")
        << FakeFault::applyThenDrop() << false << true << false;
}

void tst_SeriesControllerMetadata::discardOnlyWhatGoogleProvesUnwritten()
{
    QFETCH(FakeFault, fault);
    QFETCH(bool, unreadable);
    QFETCH(bool, writtenElsewhere);
    QFETCH(bool, discarded);

    load();
    m_f->fake->injectFault(patchRoute, fault);
    QVERIFY(!saveTitle(u"定例"_s));
    QVERIFY(m_f->onlyRow());
    if (unreadable) {
        m_f->onlyRow()->setSeriesOperationJSON(std::nullopt);
        m_f->context->save();
    }
    // This changes the fake's store directly and does not count as a request, so the count of one
    // PATCH below still covers the controller alone.
    if (writtenElsewhere)
        m_f->store().patchEvent(m_f->account, m_f->series, {{u"location"_s, u"別の端末"_s}});
    QCOMPARE(finish(m_controller->discardRecordedOperation(m_f->selected(), *m_f->context,
                                                           m_f->tokenProvider(), m_f->isCurrent())),
             discarded);
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), discarded ? 0 : 1);
}

QTEST_GUILESS_MAIN(tst_SeriesControllerMetadata)
#include "tst_SeriesControllerMetadata.moc"
