/*
 * Tests splitting a series at a selected occurrence: the later part becomes a new series and the
 * source is trimmed to end before it. Planning reads the master, lists the occurrences up to the
 * selected one to count those before it, and records the new event's JSON and the trim. The writes
 * then follow in a fixed order, first the future series and then the trim, which is let through
 * only while the future series alone has been written. A status read tells how far a plan got, so
 * an interrupted split can be continued without creating the series twice. The tests alter the
 * fake's store or its answers at each of these points.
 */
#include "SeriesTesting.h"

#include "fakegoogle/FakeEventFilter.h"
#include "model/CalendarSeriesSplitWriteError.h"
#include "platform/FailureDescription.h"
#include "platform/HttpTransportError.h"
#include "platform/JsonReader.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesSplitError.h"

#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Lets the enum be a column type in the data tables.
Q_DECLARE_METATYPE(CalendarSeriesSplitStatus)

namespace {

using SplitCase = CalendarSeriesSplitError::Case;

// Thursdays at 10:00 in New York from 1 February 2024, ten times. Clocks go
// forward on 10 March, so the 7th occurrence (14 March) starts at 14:00 UTC.
const QString newYorkRule = u"RRULE:FREQ=WEEKLY;COUNT=10"_s;
// The seventh start after 1, 8, 15, 22 and 29 February and 7 March. Starts before the clock change
// end in T150000Z, as 10:00 is then UTC-5, and later ones in T140000Z.
const QString afterTheChange = u"_20240314T140000Z"_s;

// Returns the first value with this name, or an empty string when the parameter was not sent.
QString queryValue(const FakeRecordedRequest &request, const QString &name)
{
    for (const auto &[key, value] : request.query()) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

// Lets QCOMPARE print a state.
char *toString(CalendarSeriesSplitStatus status)
{
    // QTest::toString() allocates the text and QCOMPARE frees it, so the pointer must be passed on
    // as it is.
    return QTest::toString(int(status));
}

class tst_SeriesRequestSplit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void planningCountsAcrossTheClockChange();
    void allDayPlanningLooksThreeDaysAhead();
    void eventObjectMustBeAnObject_data();
    void eventObjectMustBeAnObject();
    void pageLimits_data();
    void pageLimits();
    void occurrenceLimit_data();
    void occurrenceLimit();
    void injectedPages_data();
    void injectedPages();
    void futureBodyIsSentAsRecorded();
    void seriesThatCannotBeCopied_data();
    void seriesThatCannotBeCopied();
    void refusalsNameTheEdit_data();
    void refusalsNameTheEdit();
    void titleChangeWhileCountingIsChanged();
    void titleChangeFailsRevalidation();
    void droppedAnswerIsNeverARefusal();
    void trimCheckWantsTheFutureAlone();
    void trimmedSourceWithoutFutureIsAnError();
    void futureWithAnExceptionIsInconsistent();
    void refusedCreate_data();
    void refusedCreate();
    void statusOfTheFutureSeries_data();
    void statusOfTheFutureSeries();

private:
    QString seedNewYork(const QJsonObject &extra = {});
    CalendarSeriesSplitPlan prepare(const QString &series, const QString &selected);
    CalendarSeriesSplitStatus status(const CalendarSeriesSplitPlan &plan);

    std::unique_ptr<SeriesFixture> m_f;
};

void tst_SeriesRequestSplit::init()
{
    // The fixture's time lies before the first occurrence of the series seeded below.
    m_f = std::make_unique<SeriesFixture>(QDateTime({2024, 1, 15}, {9, 0}, Qt::UTC));
}

void tst_SeriesRequestSplit::cleanup()
{
    m_f.reset();
}

QString tst_SeriesRequestSplit::seedNewYork(const QJsonObject &extra)
{
    // The first start, 10:00 at UTC-5, is 15:00Z. The extra fields are passed on to the seeded
    // master, for tests that need properties on the source.
    return m_f->seedSeries(newYorkRule, u"2024-02-01T10:00:00-05:00"_s,
                           u"2024-02-01T11:00:00-05:00"_s, u"America/New_York"_s, extra);
}

CalendarSeriesSplitPlan tst_SeriesRequestSplit::prepare(const QString &series,
                                                        const QString &selected)
{
    // Gives the future series a new title and leaves notes and location alone.
    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, selected, u"新しい名前"_s,
                                        std::nullopt, std::nullopt, m_f->token));
    // There is no plan to return when planning fails, so the whole test program is aborted with
    // the reason.
    if (!std::holds_alternative<CalendarSeriesSplitPlan>(outcome))
        qFatal("planning failed: %s", qPrintable(outcomeText(outcome)));
    // Forgets the reads and the listing made while planning; counts in the tests start from zero
    // after this call.
    m_f->fake->clearRequests();
    return std::get<CalendarSeriesSplitPlan>(outcome);
}

CalendarSeriesSplitStatus tst_SeriesRequestSplit::status(const CalendarSeriesSplitPlan &plan)
{
    // For tests that expect a state. Where an error is expected, the engine is called directly,
    // since an error aborts here.
    const auto outcome = await(m_f->engine->seriesSplitStatus(plan, m_f->token));
    if (!std::holds_alternative<CalendarSeriesSplitStatus>(outcome))
        qFatal("status failed: %s", qPrintable(outcomeText(outcome)));
    return std::get<CalendarSeriesSplitStatus>(outcome);
}

void tst_SeriesRequestSplit::planningCountsAcrossTheClockChange()
{
    const QString series = seedNewYork();
    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + afterTheChange,
                                        u"新しい名前"_s, std::nullopt, std::nullopt, m_f->token));
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    const CalendarSeriesSplitPlan plan = std::get<CalendarSeriesSplitPlan>(outcome);
    // Six occurrences precede 14 March, so the future rule gets 10 - 6 = 4. An occurrence counted
    // wrongly here would lengthen or shorten the series.
    QCOMPARE(plan.precedingCount, 6);
    QCOMPARE(plan.futureRecurrence, QStringList{u"RRULE:FREQ=WEEKLY;COUNT=4"_s});
    // The source ends one second before the selected start of 14:00:00Z. UNTIL takes the place of
    // COUNT, as a rule may not have both.
    QCOMPARE(plan.sourceTrim.recurrence,
             QStringList{u"RRULE:FREQ=WEEKLY;UNTIL=20240314T135959Z"_s});

    const QList<FakeRecordedRequest> listings = m_f->fake->requests(u"calendar.events.instances"_s);
    QCOMPARE(listings.size(), 1);
    // The upper bound of a listing is exclusive, so it lies one second after the selected start to
    // let that occurrence in.
    QCOMPARE(queryValue(listings.first(), u"timeMax"_s), u"2024-03-14T14:00:01Z"_s);
    // Cancelled occurrences use up the rule's COUNT as well, so they have to be listed to be
    // counted.
    QCOMPARE(queryValue(listings.first(), u"showDeleted"_s), u"true"_s);
    // The listing up to the bound holds the selected occurrence, which is not counted.
    FakeEventFilter filter;
    filter.timeMax = QDateTime({2024, 3, 14}, {14, 0, 1}, Qt::UTC);
    // Seven starts from 1 February to 14 March fall before the bound; without the selected one
    // that leaves the six counted above.
    QCOMPARE(m_f->store().instances(SeriesFixture::alice, series, filter).size(), 7);
}

void tst_SeriesRequestSplit::allDayPlanningLooksThreeDaysAhead()
{
    // Inserted straight into the store because start and end are dates without a time.
    const QJsonObject body{{u"summary"_s, u"毎日"_s},
                           {u"start"_s, QJsonObject{{u"date"_s, u"2024-02-01"_s}}},
                           {u"end"_s, QJsonObject{{u"date"_s, u"2024-02-02"_s}}},
                           {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY;COUNT=10"_s}}};
    const QString series =
        m_f->store().insertEvent(SeriesFixture::alice, body).value(u"id"_s).toString();
    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + u"_20240205"_s,
                                        std::nullopt, std::nullopt, std::nullopt, m_f->token));
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    const CalendarSeriesSplitPlan plan = std::get<CalendarSeriesSplitPlan>(outcome);
    // 1 to 4 February come before the selected 5 February, which leaves 10 - 4 = 6 for the future
    // series.
    QCOMPARE(plan.precedingCount, 4);
    QCOMPARE(plan.futureRecurrence, QStringList{u"RRULE:FREQ=DAILY;COUNT=6"_s});
    QCOMPARE(plan.sourceTrim.allDayKey, std::optional(u"2024-02-05"_s));
    const QList<FakeRecordedRequest> listings = m_f->fake->requests(u"calendar.events.instances"_s);
    QCOMPARE(listings.size(), 1);
    // 5 February plus three days. All-day dates have no time zone of their own, so the bound
    // leaves room for any offset from UTC; occurrences from the selected day on are listed but
    // must not be counted.
    QCOMPARE(queryValue(listings.first(), u"timeMax"_s), u"2024-02-08T00:00:00Z"_s);
    const QJsonObject future = QJsonDocument::fromJson(plan.futureEventJSON.toUtf8()).object();
    // The new event starts on the selected day and stays an all-day event, with no dateTime beside
    // the date.
    QCOMPARE(future.value(u"start"_s).toObject(), (QJsonObject{{u"date"_s, u"2024-02-05"_s}}));
}

void tst_SeriesRequestSplit::eventObjectMustBeAnObject_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("unsupported");

    // Well-formed JSON of the wrong shape is told apart from text that does not parse: the first
    // is an unsupported event, the second a decoding error.
    QTest::newRow("an array") << QByteArray("[{\"id\": \"s\"}]") << true;
    QTest::newRow("not JSON") << QByteArray("{\"id\":") << false;
}

void tst_SeriesRequestSplit::eventObjectMustBeAnObject()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, unsupported);
    const QString series = seedNewYork();
    // The status is 200, so only the body can make the fetch fail.
    m_f->fake->injectFault(u"calendar.events.get"_s, FakeFault::textBody(200, body));
    const auto outcome =
        await(m_f->engine->fetchEventObject(SeriesFixture::alice, series, m_f->token));
    if (unsupported)
        QCOMPARE(errorCaseOf<CalendarSeriesSplitError>(outcome), int(SplitCase::unsupported));
    else
        QVERIFY2(errorOf<JsonDecodeError>(outcome), qPrintable(outcomeText(outcome)));
}

void tst_SeriesRequestSplit::pageLimits_data()
{
    QTest::addColumn<int>("selectedDay"); // of February; one occurrence a day from the 1st
    QTest::addColumn<bool>("counted");

    // With one occurrence per page, selecting 20 February takes exactly twenty pages, the last
    // without a next token. For 25 February the twentieth page still names another one.
    QTest::newRow("twenty pages") << 20 << true;
    QTest::newRow("a twentieth page naming a next one") << 25 << false;
}

void tst_SeriesRequestSplit::pageLimits()
{
    QFETCH(int, selectedDay);
    QFETCH(bool, counted);
    const QString series =
        m_f->seedSeries(u"RRULE:FREQ=DAILY;COUNT=28"_s, u"2024-02-01T10:00:00Z"_s,
                        u"2024-02-01T11:00:00Z"_s, u"UTC"_s);
    // Each page holds a single occurrence, which makes the number of pages equal to the number of
    // occurrences listed.
    m_f->fake->setPageSizeCap(u"calendar.events.instances"_s, 1);
    // The day is padded to two digits to give a valid occurrence ID.
    const QString selected =
        series + u"_202402%1T100000Z"_s.arg(selectedDay, 2, 10, QLatin1Char('0'));
    const auto outcome =
        await(m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, selected, std::nullopt,
                                              std::nullopt, std::nullopt, m_f->token));
    if (counted) {
        QCOMPARE(outcomeText(outcome), u"ok"_s);
        // One occurrence a day from the 1st: selecting the 20th leaves 19 before it.
        QCOMPARE(std::get<CalendarSeriesSplitPlan>(outcome).precedingCount, selectedDay - 1);
        QCOMPARE(m_f->fake->requestCount(u"calendar.events.instances"_s), 20);
    } else {
        const auto error = errorOf<CalendarSeriesSplitError>(outcome);
        QVERIFY2(error, qPrintable(outcomeText(outcome)));
        QCOMPARE(error->errorCase(), SplitCase::tooManyInstances);
        // The limit takes effect before a 21st request is sent, and no partial count is returned.
        QCOMPARE(m_f->fake->requestCount(u"calendar.events.instances"_s), 20);
    }
}

void tst_SeriesRequestSplit::occurrenceLimit_data()
{
    QTest::addColumn<int>("distinct");
    QTest::addColumn<bool>("counted");

    // The limit includes the selected occurrence: 50,000 listed gives a preceding count of 49,999,
    // and one more is refused.
    QTest::newRow("50000 occurrences") << 50'000 << true;
    QTest::newRow("50001 occurrences") << 50'001 << false;
}

void tst_SeriesRequestSplit::occurrenceLimit()
{
    QFETCH(int, distinct);
    QFETCH(bool, counted);
    // The rule has no COUNT, so the huge number of earlier occurrences made up below cannot clash
    // with a total.
    const QString series = m_f->seedSeries(u"RRULE:FREQ=WEEKLY"_s, u"2024-02-01T10:00:00-05:00"_s,
                                           u"2024-02-01T11:00:00-05:00"_s, u"America/New_York"_s);
    FakeEventFilter filter;
    filter.timeMax = QDateTime({2024, 3, 14}, {14, 0, 1}, Qt::UTC);
    const QList<QJsonObject> listed = m_f->store().instances(SeriesFixture::alice, series, filter);
    // One page: the selected occurrence after as many earlier ones as it takes.
    const QJsonObject earlyStart{{u"dateTime"_s, u"2024-02-01T15:00:00Z"_s}};
    QJsonArray items;
    // Runs from 1, so it adds distinct - 1 earlier occurrences and the selected one appended after
    // the loop makes up the number. The IDs differ while the start is shared, so they count as
    // separate occurrences by ID.
    for (int i = 1; i < distinct; ++i) {
        items.append(QJsonObject{{u"id"_s, QString(series + u"_"_s + QString::number(i))},
                                 {u"recurringEventId"_s, series},
                                 {u"status"_s, u"confirmed"_s},
                                 {u"start"_s, earlyStart},
                                 {u"end"_s, earlyStart},
                                 {u"originalStartTime"_s, earlyStart}});
    }
    // The selected occurrence is taken from the store as it is, so that it matches what planning
    // reads for it.
    items.append(listed.last());
    // No nextPageToken, so everything arrives in one page and the page limit plays no part.
    m_f->fake->injectFault(u"calendar.events.instances"_s,
                           FakeFault::jsonBody(200, {{u"items"_s, items}}));

    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + afterTheChange,
                                        std::nullopt, std::nullopt, std::nullopt, m_f->token));
    if (counted) {
        QCOMPARE(outcomeText(outcome), u"ok"_s);
        QCOMPARE(std::get<CalendarSeriesSplitPlan>(outcome).precedingCount, distinct - 1);
    } else {
        QCOMPARE(errorCaseOf<CalendarSeriesSplitError>(outcome), int(SplitCase::tooManyInstances));
    }
}

void tst_SeriesRequestSplit::injectedPages_data()
{
    // The first page always names t1 as its next page. When the second names t1 again, following
    // it would never end.
    QTest::addColumn<QString>("secondPageToken"); // empty: none
    QTest::addColumn<bool>("repeatFirstItem");
    QTest::addColumn<bool>("withSelected");
    QTest::addColumn<int>("outcome");

    // This page set is complete and correct but for the token, so the token alone must cause the
    // refusal.
    QTest::newRow("a page repeating a token")
        << u"t1"_s << false << true << int(SplitCase::tooManyInstances);
    // A duplicate means that the listing shifted between the pages, and the count cannot be relied
    // on.
    QTest::newRow("a page repeating an occurrence")
        << QString() << true << true << int(SplitCase::changed);
    // The listing should end with the selected occurrence. When it is missing, the series is no
    // longer as it was when the occurrence was chosen.
    QTest::newRow("no selected occurrence")
        << QString() << false << false << int(SplitCase::changed);
}

void tst_SeriesRequestSplit::injectedPages()
{
    QFETCH(QString, secondPageToken);
    QFETCH(bool, repeatFirstItem);
    QFETCH(bool, withSelected);
    QFETCH(int, outcome);
    const QString series = seedNewYork();
    FakeEventFilter filter;
    filter.timeMax = QDateTime({2024, 3, 14}, {14, 0, 1}, Qt::UTC);
    const QList<QJsonObject> items = m_f->store().instances(SeriesFixture::alice, series, filter);
    QCOMPARE(items.size(), 7);

    // The seven occurrences are spread as 1 + 6: the first goes on page one, the middle five are
    // always on page two, and the first again or the last are added there as the row asks.
    QJsonArray second;
    if (repeatFirstItem)
        second.append(items.first());
    for (int i = 1; i < 6; ++i)
        second.append(items.at(i));
    if (withSelected)
        second.append(items.last());
    QJsonObject secondPage{{u"items"_s, second}};
    if (!secondPageToken.isEmpty())
        secondPage.insert(u"nextPageToken"_s, secondPageToken);
    const QString route = u"calendar.events.instances"_s;
    // Each fault answers one request, the opening page first and then the page fetched with t1.
    m_f->fake->injectFault(route,
                           FakeFault::jsonBody(200, {{u"items"_s, QJsonArray{items.first()}},
                                                     {u"nextPageToken"_s, u"t1"_s}}),
                           1, 1);
    m_f->fake->injectFault(route, FakeFault::jsonBody(200, secondPage), 2, 1);

    const auto planned = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + afterTheChange,
                                        std::nullopt, std::nullopt, std::nullopt, m_f->token));
    const auto error = errorOf<CalendarSeriesSplitError>(planned);
    QVERIFY2(error, qPrintable(outcomeText(planned)));
    QCOMPARE(int(error->errorCase()), outcome);
}

void tst_SeriesRequestSplit::futureBodyIsSentAsRecorded()
{
    // The source carries a creation marker of its own. Copied unchanged into the future series it
    // would name the wrong event.
    const QJsonObject created{
        {u"extendedProperties"_s,
         QJsonObject{{u"private"_s, QJsonObject{{u"dorvikSeriesCreateID"_s, u"caold"_s}}}}}};
    const QString series = seedNewYork(created);
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    // Reading the state writes nothing and must work before the first write too.
    QCOMPARE(status(plan), CalendarSeriesSplitStatus::nothingWritten);

    const auto outcome = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    const QList<FakeRecordedRequest> posts = m_f->fake->requests(u"calendar.events.insert"_s);
    QCOMPARE(posts.size(), 1);
    // The body must equal the recorded text byte for byte, so that the plan kept before the write
    // describes exactly what was sent.
    QCOMPARE(posts.first().body(), plan.futureEventJSON.toUtf8());
    QCOMPARE(posts.first().rawQuery(), QByteArray("sendUpdates=none"));

    const QJsonObject future = m_f->event(plan.futureID);
    const QJsonObject privateValues =
        future.value(u"extendedProperties"_s).toObject().value(u"private"_s).toObject();
    // The source's marker has been replaced by the new series' own ID, and the operation ID ties
    // the event to this plan.
    QCOMPARE(privateValues.value(u"dorvikSeriesCreateID"_s).toString(), plan.futureID);
    QCOMPARE(privateValues.value(u"dorvikSeriesSplitOperation"_s).toString(), plan.operationID);
    QCOMPARE(future.value(u"summary"_s).toString(), u"新しい名前"_s);
    QCOMPARE(status(plan), CalendarSeriesSplitStatus::futureOnly);
}

void tst_SeriesRequestSplit::seriesThatCannotBeCopied_data()
{
    QTest::addColumn<QJsonObject>("extra");

    // A copy would either share the conference or lose it, so planning refuses instead of dropping
    // data silently.
    QTest::newRow("conference") << QJsonObject{
        {u"conferenceData"_s,
         QJsonObject{{u"conferenceId"_s, u"abc-defg-hij"_s},
                     {u"conferenceSolution"_s,
                      QJsonObject{{u"key"_s, QJsonObject{{u"type"_s, u"hangoutsMeet"_s}}}}}}}};
    // Shared properties are visible to other copies of the event and are refused as well, unlike
    // the private creation marker, which planning replaces.
    QTest::newRow("shared property") << QJsonObject{
        {u"extendedProperties"_s, QJsonObject{{u"shared"_s, QJsonObject{{u"team"_s, u"x"_s}}}}}};
}

void tst_SeriesRequestSplit::seriesThatCannotBeCopied()
{
    QFETCH(QJsonObject, extra);
    const QString series = seedNewYork(extra);
    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + afterTheChange,
                                        std::nullopt, std::nullopt, std::nullopt, m_f->token));
    const auto error = errorOf<CalendarSeriesSplitError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    QCOMPARE(error->errorCase(), SplitCase::unsupported);
}

void tst_SeriesRequestSplit::refusalsNameTheEdit_data()
{
    // The change is made before planning starts, so it is the source's existing exceptions that
    // are refused, not a change noticed midway.
    QTest::addColumn<QString>("change"); // to the second occurrence: "rename", "cancel" or none
    QTest::addColumn<QString>("selectedOccurrence");
    QTest::addColumn<QString>("reason");

    using TrimCase = CalendarSeriesTrimError::Case;
    const QString exceptions = CalendarSeriesSplitError::trimRefusalSentence(TrimCase::unsupported);
    QTest::newRow("an earlier occurrence renamed") << u"rename"_s << afterTheChange << exceptions;
    QTest::newRow("an earlier occurrence cancelled") << u"cancel"_s << afterTheChange << exceptions;
    QTest::newRow("the first occurrence")
        << QString() << u"_20240201T150000Z"_s
        << CalendarSeriesSplitError::trimRefusalSentence(TrimCase::firstOccurrence);
}

// Planning goes through the trim's checks; what they refuse must read as a refused edit,
// never as a refused delete, and keep the trim's own reason.
void tst_SeriesRequestSplit::refusalsNameTheEdit()
{
    QFETCH(QString, change);
    QFETCH(QString, selectedOccurrence);
    QFETCH(QString, reason);
    const QString series = seedNewYork();
    // The second Thursday, 8 February, still at UTC-5 and therefore 15:00Z. It lies before the
    // selected 14 March.
    const QString second = series + u"_20240208T150000Z"_s;
    if (change == u"rename"_s)
        m_f->store().patchEvent(SeriesFixture::alice, second, {{u"summary"_s, u"この回だけ"_s}});
    else if (change == u"cancel"_s)
        m_f->store().deleteEvent(SeriesFixture::alice, second);
    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + selectedOccurrence,
                                        u"新しい名前"_s, std::nullopt, std::nullopt, m_f->token));
    const auto error = errorOf<CalendarSeriesSplitError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    QCOMPARE(error->errorCase(), SplitCase::unsupported);
    QVERIFY(error->description().startsWith(u"今回以降の編集は"_s));
    QCOMPARE(error->description(), reason);
    // Makes sure that the table does not hold the general sentence for unsupported series, which
    // would let a lost reason pass the comparison above.
    QVERIFY(reason != CalendarSeriesSplitError::sentence(SplitCase::unsupported));
    // Selecting the first occurrence leaves nothing to keep in the source, so that text points to
    // deleting the whole series. The other rows must mention added and excluded dates.
    if (selectedOccurrence != afterTheChange)
        QVERIFY(reason.contains(u"「シリーズ全体を削除」"_s));
    else
        QVERIFY(reason.contains(u"追加日・除外日"_s));
}

void tst_SeriesRequestSplit::titleChangeWhileCountingIsChanged()
{
    const QString series = seedNewYork();
    // Holds the listing's answer back, which opens a window after the master was first read and
    // before the count is done.
    m_f->fake->injectFault(u"calendar.events.instances"_s, FakeFault::hold());
    // Another client renames the series while the occurrences are being listed.
    connect(m_f->fake.get(), &FakeGoogle::requestHeld, this, [&] {
        // The zero timer puts this off to a later turn of the event loop, so the held request is
        // released after the signal's emission has returned. The locals captured by reference stay
        // valid, as await() below keeps this function running.
        QTimer::singleShot(0, this, [&] {
            m_f->store().patchEvent(SeriesFixture::alice, series, {{u"summary"_s, u"改名"_s}});
            m_f->fake->releaseHeld();
        });
    });
    const auto outcome = await(
        m_f->engine->prepareSeriesSplit(SeriesFixture::alice, series, series + afterTheChange,
                                        std::nullopt, std::nullopt, std::nullopt, m_f->token));
    // Planning has to compare the master once more after counting; without that the plan would be
    // built from the old title.
    QCOMPARE(errorCaseOf<CalendarSeriesSplitError>(outcome), int(SplitCase::changed));
}

void tst_SeriesRequestSplit::titleChangeFailsRevalidation()
{
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    // An untouched series passes, so the failure further down is due to the rename alone.
    QCOMPARE(outcomeText(settleVoid(m_f->engine->revalidateSeriesSplit(plan, m_f->token))),
             u"ok"_s);
    m_f->store().patchEvent(SeriesFixture::alice, series, {{u"summary"_s, u"改名"_s}});
    const auto outcome = settleVoid(m_f->engine->revalidateSeriesSplit(plan, m_f->token));
    const auto error = errorOf<CalendarSeriesSplitError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    QCOMPARE(error->errorCase(), SplitCase::changed);
    // Nothing is counted again.
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.instances"_s), 0);
}

void tst_SeriesRequestSplit::droppedAnswerIsNeverARefusal()
{
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    // The fake stores the event and then drops the connection, so the client cannot know whether
    // the insert took effect.
    m_f->fake->injectFault(u"calendar.events.insert"_s, FakeFault::applyThenDrop());
    const auto dropped = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    QVERIFY2(errorOf<HttpTransportError>(dropped), qPrintable(outcomeText(dropped)));
    // A write error would tell the caller that nothing was created, and the state read next shows
    // that to be untrue.
    QVERIFY(!errorOf<CalendarSeriesSplitWriteError>(dropped));
    QCOMPARE(status(plan), CalendarSeriesSplitStatus::futureOnly);

    // Repeating the create finds the future series already there and succeeds without a second
    // insert, so a caller may retry after a lost answer.
    const auto repeated = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(repeated), u"ok"_s);
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.insert"_s), 1);

    // The check joins the caller's own answer with a fresh look at the split's state and is handed
    // to the ordinary trim as its proceed check.
    const CalendarSeriesEngine::ProceedCheck check =
        m_f->engine->splitTrimCheck(SeriesFixture::answering(true), plan, m_f->token);
    const auto trimmed = settleVoid(m_f->engine->trimSeries(plan.sourceTrim, m_f->token, check));
    QCOMPARE(outcomeText(trimmed), u"ok"_s);
    QCOMPARE(status(plan), CalendarSeriesSplitStatus::bothWritten);
    // Once both are written, the trim's check no longer lets anything through,
    // and the future series is not created again.
    QCOMPARE(std::get<bool>(await(check())), false);
    const auto again = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    // The trimmed source no longer holds the selected occurrence, so the
    // revalidation that comes first already stops it.
    const auto error = errorOf<CalendarSyncError>(again);
    QVERIFY2(error, qPrintable(outcomeText(again)));
    QVERIFY(error->isApi(404));
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.insert"_s), 1);
}

void tst_SeriesRequestSplit::trimCheckWantsTheFutureAlone()
{
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    // Builds a new check for every call and runs it at once, so each answer reflects the store at
    // that moment.
    const auto checkAnswer = [&](bool callerAnswer) {
        return std::get<bool>(await(m_f->engine->splitTrimCheck(
            SeriesFixture::answering(callerAnswer), plan, m_f->token)()));
    };
    // Trimming now would lose the later occurrences, because no future series holds them yet.
    QVERIFY(!checkAnswer(true)); // nothing written yet
    const auto created = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(created), u"ok"_s);
    QVERIFY(checkAnswer(true));
    // The state would allow the trim, but the caller's refusal wins.
    QVERIFY(!checkAnswer(false));

    // The caller's second answer counts too.
    int calls = 0;
    // Answers true the first time and false the second. The coroutine reads its capture through
    // the function object, so that object has to outlive the await; as a named local it does.
    const CalendarSeriesEngine::ProceedCheck onceOnly = [&calls]() -> QCoro::Task<bool> {
        ++calls;
        co_return calls == 1;
    };
    QVERIFY(!std::get<bool>(await(m_f->engine->splitTrimCheck(onceOnly, plan, m_f->token)())));
    // The caller is asked twice, so a change of mind while the state is being read still stops the
    // trim.
    QCOMPARE(calls, 2);

    // A read that fails answers false.
    m_f->fake->injectFault(u"calendar.events.get"_s, FakeFault::googleError(503));
    QVERIFY(!checkAnswer(true));
}

void tst_SeriesRequestSplit::trimmedSourceWithoutFutureIsAnError()
{
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    // Trims with a plain proceed check, bypassing splitTrimCheck(), to reach a state that the
    // normal order of writes rules out.
    const auto trimmed = settleVoid(
        m_f->engine->trimSeries(plan.sourceTrim, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(trimmed), u"ok"_s);
    const auto outcome = await(m_f->engine->seriesSplitStatus(plan, m_f->token));
    const auto error = errorOf<CalendarSyncError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    // The selected occurrence is gone from the trimmed source and no future series stands in for
    // it. The read fails with 404 instead of reporting one of the states.
    QVERIFY(error->isApi(404));
}

void tst_SeriesRequestSplit::futureWithAnExceptionIsInconsistent()
{
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    const auto created = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(created), u"ok"_s);
    // The future series starts on 14 March, so this is its second occurrence. Cancelling it leaves
    // the new master's own fields alone, which shows that the status looks at exceptions too.
    m_f->store().deleteEvent(SeriesFixture::alice, plan.futureID + u"_20240321T140000Z"_s);
    QCOMPARE(status(plan), CalendarSeriesSplitStatus::inconsistent);
}

void tst_SeriesRequestSplit::refusedCreate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("rejected");

    // Only the 400 is taken as a definite refusal. A 409 can mean that the ID already exists,
    // perhaps from an earlier attempt, and after 429 or 500 the outcome is left open as an API
    // error.
    QTest::newRow("bad request") << 400 << true;
    QTest::newRow("conflict") << 409 << false;
    QTest::newRow("rate limited") << 429 << false;
    QTest::newRow("server error") << 500 << false;
}

void tst_SeriesRequestSplit::refusedCreate()
{
    QFETCH(int, status);
    QFETCH(bool, rejected);
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    // Only the insert is answered with the fault; the revalidation before it reads the real store
    // and passes.
    m_f->fake->injectFault(u"calendar.events.insert"_s,
                           FakeFault::googleError(status, {}, u"理由"_s));
    const auto outcome = settleVoid(
        m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
    if (rejected) {
        const auto error = errorOf<CalendarSeriesSplitWriteError>(outcome);
        QVERIFY2(error, qPrintable(outcomeText(outcome)));
        // The text names the creation of the later part as what was refused, then gives the HTTP
        // status and the server's reason behind the detail marker.
        QCOMPARE(error->description(),
                 u"将来分の作成は受け付けられませんでした。\nGoogle Calendar API エラー (HTTP "_s +
                     QString::number(status) + u")"_s + detailMarker + u"理由"_s);
    } else {
        const auto error = errorOf<CalendarSyncError>(outcome);
        QVERIFY2(error, qPrintable(outcomeText(outcome)));
        QVERIFY(error->isApi(status));
    }
}

void tst_SeriesRequestSplit::statusOfTheFutureSeries_data()
{
    // A change is patched onto the future series after its creation, so rows with a change also
    // need proceed to be true.
    QTest::addColumn<QJsonObject>("futureChange"); // empty: leave it
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<CalendarSeriesSplitStatus>("expected");

    QTest::newRow("nothing written")
        << QJsonObject() << false << CalendarSeriesSplitStatus::nothingWritten;
    QTest::newRow("as planned") << QJsonObject() << true << CalendarSeriesSplitStatus::futureOnly;
    // Planning never copies shared properties, so one on the future series must come from
    // elsewhere.
    QTest::newRow("a shared property")
        << QJsonObject{{u"extendedProperties"_s,
                        QJsonObject{{u"shared"_s, QJsonObject{{u"team"_s, u"x"_s}}}}}}
        << true << CalendarSeriesSplitStatus::inconsistent;
    // The patch adds a key beside the plan's own markers. Further private keys do not count as a
    // difference, whereas the location below does.
    QTest::newRow("a further private property")
        << QJsonObject{{u"extendedProperties"_s,
                        QJsonObject{{u"private"_s, QJsonObject{{u"extra"_s, u"x"_s}}}}}}
        << true << CalendarSeriesSplitStatus::futureOnly;
    QTest::newRow("another location") << QJsonObject{{u"location"_s, u"別の場所"_s}} << true
                                      << CalendarSeriesSplitStatus::inconsistent;
}

void tst_SeriesRequestSplit::statusOfTheFutureSeries()
{
    QFETCH(QJsonObject, futureChange);
    QFETCH(bool, proceed);
    QFETCH(CalendarSeriesSplitStatus, expected);
    const QString series = seedNewYork();
    const CalendarSeriesSplitPlan plan = prepare(series, series + afterTheChange);
    if (proceed) {
        const auto created = settleVoid(
            m_f->engine->createFutureSeries(plan, m_f->token, SeriesFixture::answering(true)));
        QCOMPARE(outcomeText(created), u"ok"_s);
    }
    // Runs as another client's edit would, between the create and the status read.
    if (!futureChange.isEmpty())
        m_f->store().patchEvent(SeriesFixture::alice, plan.futureID, futureChange);
    QCOMPARE(status(plan), expected);
}

QTEST_GUILESS_MAIN(tst_SeriesRequestSplit)
#include "tst_SeriesRequestSplit.moc"
