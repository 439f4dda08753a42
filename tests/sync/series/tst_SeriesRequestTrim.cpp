/*
 * Checks how removing a recurring event's occurrences from a chosen one onwards is sent to a fake
 * Google Calendar and confirmed afterwards. init() seeds a weekly series in a fresh fixture;
 * plan() reads it back, builds the trim and clears the request log, so the tests count just what
 * follows. They hand the plan to trimSeries() or confirmSeriesTrim(), some after altering the
 * stored series or injecting a fault. Such changes must come after plan(), or they would become
 * part of the plan itself.
 */
#include "SeriesTesting.h"

#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "sync/series/CalendarSeriesTrimRewrite.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(FakeFault)

namespace {

// Weekly on Mondays at 10:00 in Tokyo from 3 March 2025, ten times; the
// fourth falls on 24 March at 01:00 UTC.
const QString weeklyRule = u"RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO"_s;
// An occurrence's ID is the series ID plus its original start in UTC, so plan() appends this to
// m_series.
const QString fourthMonday = u"_20250324T010000Z"_s;
// UNTIL is inclusive, so it lies one second before the selected start: 01:00:00 becomes 00:59:59,
// and 3, 10 and 17 March stay. COUNT=10 has to go because a rule may not hold both COUNT and
// UNTIL.
const QString trimmedRule = u"RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20250324T005959Z"_s;
const QString operationID = u"7d444840-9dc0-11d1-b245-5ffdce74fad2"_s;

} // namespace

class tst_SeriesRequestTrim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void trimIsOneConditionalPatch();
    void movedEtagStopsBeforeWriting();
    void negativeProceedCheckSendsNothing();
    void refusedAndUnknownAnswers_data();
    void refusedAndUnknownAnswers();
    void confirmationReadsTheRule_data();
    void confirmationReadsTheRule();

private:
    CalendarSeriesTrimPlan plan();
    std::unique_ptr<SeriesFixture> m_f;
    QString m_series;
};

void tst_SeriesRequestTrim::init()
{
    m_f = std::make_unique<SeriesFixture>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    // A marker left by an earlier trim and an unrelated private value: the patch has to replace
    // the first and carry the second along.
    const QJsonObject earlier{
        {u"extendedProperties"_s,
         QJsonObject{{u"private"_s, QJsonObject{{u"dorvikSeriesTrimOperation"_s, u"old"_s},
                                                {u"keep"_s, u"this"_s}}}}}};
    m_series = m_f->seedSeries(weeklyRule, u"2025-03-03T10:00:00+09:00"_s,
                               u"2025-03-03T11:00:00+09:00"_s, u"Asia/Tokyo"_s, earlier);
}

void tst_SeriesRequestTrim::cleanup()
{
    // Qt Test runs init() and cleanup() around each data row too, so no row sees the patches or
    // faults of the one before.
    m_f.reset();
}

CalendarSeriesTrimPlan tst_SeriesRequestTrim::plan()
{
    const QString selected = m_series + fourthMonday;
    const auto preview =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, selected, m_f->token));
    const auto master = settle(m_f->client->fetchEvent(SeriesFixture::alice, m_series, m_f->token));
    const auto occurrence =
        settle(m_f->client->fetchEvent(SeriesFixture::alice, selected, m_f->token));
    // std::get throws if one of the three reads ended in an error, so a broken setup fails here
    // and never yields a plan.
    const CalendarSeriesTrimPlan built = CalendarSeriesTrimRewrite::truncatedRecurrence(
        std::get<CalendarSeriesDeletePreview>(preview), std::get<RemoteCalendarEvent>(master),
        std::get<RemoteCalendarEvent>(occurrence), operationID);
    m_f->fake->clearRequests();
    return built;
}

void tst_SeriesRequestTrim::trimIsOneConditionalPatch()
{
    const CalendarSeriesTrimPlan recorded = plan();
    QCOMPARE(recorded.recurrence, QStringList{trimmedRule});
    const auto outcome =
        settleVoid(m_f->engine->trimSeries(recorded, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(outcome), u"ok"_s);

    const QList<FakeRecordedRequest> patches = m_f->fake->requests(u"calendar.events.patch"_s);
    QCOMPARE(patches.size(), 1);
    // The write is tied to the etag of the preview, so Google can still refuse it if the series
    // changes after the engine's own check.
    QCOMPARE(patches.first().header("If-Match"), recorded.preview.etag.toUtf8());
    QCOMPARE(patches.first().rawQuery(), QByteArray("sendUpdates=none"));
    const QJsonObject body = QJsonDocument::fromJson(patches.first().body()).object();
    // QJsonObject returns its keys sorted; the exact list also proves that no other event field is
    // sent.
    QCOMPARE(body.keys(), (QStringList{u"extendedProperties"_s, u"recurrence"_s}));
    QCOMPARE(body.value(u"recurrence"_s).toArray(), QJsonArray{trimmedRule});
    const QJsonObject properties = body.value(u"extendedProperties"_s).toObject();
    QCOMPARE(properties.keys(), QStringList{u"private"_s});
    QCOMPARE(properties.value(u"private"_s).toObject(),
             (QJsonObject{{u"dorvikSeriesTrimOperation"_s, operationID}, {u"keep"_s, u"this"_s}}));

    const auto confirmed = settle(m_f->engine->confirmSeriesTrim(recorded, m_f->token));
    QCOMPARE(outcomeText(confirmed), u"ok"_s);
    QVERIFY(std::get<bool>(confirmed));
}

void tst_SeriesRequestTrim::movedEtagStopsBeforeWriting()
{
    const CalendarSeriesTrimPlan recorded = plan();
    // Writing to the store directly gives the series a new etag without counting as a patch
    // request. trimSeries() must then stop by itself, although the proceed check answers true.
    m_f->store().patchEvent(SeriesFixture::alice, m_series, {{u"location"_s, u"会議室"_s}});
    const auto outcome =
        settleVoid(m_f->engine->trimSeries(recorded, m_f->token, SeriesFixture::answering(true)));
    const auto error = errorOf<CalendarSeriesDeleteError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    QCOMPARE(error->errorCase(), CalendarSeriesDeleteError::Case::changed);
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.patch"_s), 0);
}

// The stored series is unchanged here, so the stop comes from the proceed check alone; it is
// reported with the same case as a moved etag.
void tst_SeriesRequestTrim::negativeProceedCheckSendsNothing()
{
    const auto outcome =
        settleVoid(m_f->engine->trimSeries(plan(), m_f->token, SeriesFixture::answering(false)));
    QCOMPARE(errorCaseOf<CalendarSeriesDeleteError>(outcome),
             int(CalendarSeriesDeleteError::Case::changed));
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.patch"_s), 0);
}

// 412 and 403 are a definite no and become a trim error. After 408, 429 or 503 the result counts
// as unknown, so the plain API error with its status is kept.
void tst_SeriesRequestTrim::refusedAndUnknownAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("rejected");

    QTest::newRow("etag mismatch") << 412 << true;
    QTest::newRow("forbidden") << 403 << true;
    QTest::newRow("timeout") << 408 << false;
    QTest::newRow("rate limited") << 429 << false;
    QTest::newRow("unavailable") << 503 << false;
}

void tst_SeriesRequestTrim::refusedAndUnknownAnswers()
{
    QFETCH(int, status);
    QFETCH(bool, rejected);
    const CalendarSeriesTrimPlan recorded = plan();
    m_f->fake->injectFault(u"calendar.events.patch"_s,
                           FakeFault::googleError(status, {}, u"理由"_s));
    const auto outcome =
        settleVoid(m_f->engine->trimSeries(recorded, m_f->token, SeriesFixture::answering(true)));
    if (rejected) {
        const auto error = errorOf<CalendarSeriesTrimError>(outcome);
        QVERIFY2(error, qPrintable(outcomeText(outcome)));
        QCOMPARE(error->errorCase(), CalendarSeriesTrimError::Case::rejected);
        const QString detail = withDetail(
            u"Google Calendar API エラー (HTTP "_s + QString::number(status) + u")"_s, u"理由"_s);
        QCOMPARE(error->description(),
                 u"今回以降の削除は受け付けられませんでした。画面を開き直してください。\n"_s +
                     detail);
    } else {
        const auto error = errorOf<CalendarSyncError>(outcome);
        QVERIFY2(error, qPrintable(outcomeText(outcome)));
        QVERIFY(error->isApi(status));
    }
    // One request in both branches: the engine does not resend by itself, not even after 429 or
    // 503.
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.patch"_s), 1);
}

// Confirmation needs the same rule parts in whatever order, this plan's marker and a series that
// is not cancelled. Each failing row breaks one of these; UNTIL=20250317T005959Z, for instance,
// would keep just 3 and 10 March.
void tst_SeriesRequestTrim::confirmationReadsTheRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("marker"); // empty: none
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("reordered by another client")
        << u"RRULE:UNTIL=20250324T005959Z;BYDAY=MO;FREQ=WEEKLY"_s << operationID << false << true;
    QTest::newRow("without the marker") << trimmedRule << QString() << false << false;
    QTest::newRow("another trim's marker") << trimmedRule << u"other"_s << false << false;
    QTest::newRow("another rule") << u"RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20250317T005959Z"_s
                                  << operationID << false << false;
    QTest::newRow("cancelled") << trimmedRule << operationID << true << false;
}

void tst_SeriesRequestTrim::confirmationReadsTheRule()
{
    QFETCH(QString, rule);
    QFETCH(QString, marker);
    QFETCH(bool, cancel);
    QFETCH(bool, confirmed);
    const CalendarSeriesTrimPlan recorded = plan();
    QJsonObject privateValues{{u"keep"_s, u"this"_s}};
    if (!marker.isEmpty())
        privateValues.insert(u"dorvikSeriesTrimOperation"_s, marker);
    // As another client: a rule in its own order, and the private properties as a whole.
    QJsonObject master = m_f->event(m_series);
    master.insert(u"recurrence"_s, QJsonArray{rule});
    master.insert(u"extendedProperties"_s, QJsonObject{{u"private"_s, privateValues}});
    m_f->store().patchEvent(SeriesFixture::alice, m_series,
                            {{u"recurrence"_s, master.value(u"recurrence"_s)},
                             {u"extendedProperties"_s, master.value(u"extendedProperties"_s)}});
    // Deleting after the patch leaves the right rule and marker in place, so the cancellation
    // alone decides this row.
    if (cancel)
        m_f->store().deleteEvent(SeriesFixture::alice, m_series);

    const auto outcome = settle(m_f->engine->confirmSeriesTrim(recorded, m_f->token));
    // A mismatch is an answer and not an error: the outcome is ok in every row, and the bool
    // carries the verdict.
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    QCOMPARE(std::get<bool>(outcome), confirmed);
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.patch"_s), 0);
}

QTEST_GUILESS_MAIN(tst_SeriesRequestTrim)
#include "tst_SeriesRequestTrim.moc"
