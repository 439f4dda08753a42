/*
 * Drives the series preview, delete and delete-status calls of the engine against an in-process
 * fake of Google Calendar and checks both the typed result and the requests that went out. A
 * delete takes two steps: a preview records the master's etag and the etags of the series'
 * exceptions, and the delete then takes that preview, a token and a proceed check. The tests
 * change the fake's store between the two steps, or inject an HTTP error, to see which step stops
 * and with which error type. Each test function and data row works on its own fixture and freshly
 * seeded series.
 */
#include "SeriesTesting.h"

#include "fakegoogle/FakeCalendar.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesDeleteError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(FakeFault)

namespace {

// Weekly on Mondays at 10:00 in Tokyo from 3 March 2025, ten times.
const QString weeklyRule = u"RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO"_s;
// Appended to a master's ID this gives the ID of one occurrence, written with its start in UTC:
// the Mondays are 3, 10 and 17 March, and 10:00 in Tokyo (UTC+9) is 01:00Z.
const QString thirdMonday = u"_20250317T010000Z"_s;

} // namespace

class tst_SeriesRequestDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void previewHoldsTheCancelledOccurrence();
    void otherSeriesExceptionsAreIgnored();
    void exceptionWithGuestsIsUnsafe();
    void movedExceptionStopsTheDelete();
    void deleteIsConditionalOnTheMaster();
    void negativeProceedCheckSendsNothing();
    void failedDeleteIsNeverARefusal();
    void previewRefusesWhatItMayNotTouch_data();
    void previewRefusesWhatItMayNotTouch();
    void deleteStatus_data();
    void deleteStatus();

private:
    std::unique_ptr<SeriesFixture> m_f;
    // ID of the master that init() seeds, valid only for the current fixture.
    QString m_series;
};

void tst_SeriesRequestDelete::init()
{
    // Qt Test calls init() before every test function and data row, so changes to the store,
    // injected faults and request counts do not carry over. The fixture's time lies two days
    // before the first occurrence.
    m_f = std::make_unique<SeriesFixture>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    m_series = m_f->seedSeries(weeklyRule, u"2025-03-03T10:00:00+09:00"_s,
                               u"2025-03-03T11:00:00+09:00"_s, u"Asia/Tokyo"_s);
}

void tst_SeriesRequestDelete::cleanup()
{
    m_f.reset();
}

void tst_SeriesRequestDelete::previewHoldsTheCancelledOccurrence()
{
    // Cancelling one occurrence makes it an exception of the series. The preview must still
    // succeed and record it, because the delete later compares these tags.
    const QString cancelled = m_series + thirdMonday;
    m_f->store().deleteEvent(SeriesFixture::alice, cancelled);
    const auto outcome =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    const CalendarSeriesDeletePreview preview = std::get<CalendarSeriesDeletePreview>(outcome);
    QCOMPARE(preview.title, u"週次"_s);
    QCOMPARE(preview.etag, m_f->etagOf(m_series));
    // The expected etag is read after the cancellation, so the map has to hold the exception's
    // current version, and no entry for the untouched occurrences.
    QCOMPARE(preview.exceptionTags, (QMap<QString, QString>{{cancelled, m_f->etagOf(cancelled)}}));
    // The selected event is the master: it is read twice and no occurrence is read.
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.get"_s), 2);
}

void tst_SeriesRequestDelete::otherSeriesExceptionsAreIgnored()
{
    // A second series in the same calendar, with its 4 March occurrence cancelled. An exception
    // must be matched to its own master, otherwise this one would turn up in the preview of
    // m_series.
    const QString other = m_f->seedSeries(u"RRULE:FREQ=DAILY;COUNT=5"_s, u"2025-03-03T12:00:00Z"_s,
                                          u"2025-03-03T13:00:00Z"_s, u"UTC"_s);
    m_f->store().deleteEvent(SeriesFixture::alice, other + u"_20250304T120000Z"_s);
    const auto outcome =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    QVERIFY(std::get<CalendarSeriesDeletePreview>(outcome).exceptionTags.isEmpty());
}

void tst_SeriesRequestDelete::exceptionWithGuestsIsUnsafe()
{
    // One guest on a single occurrence is enough to refuse the whole series, although the master
    // itself is left as seeded. The refusal comes from the preview, before there is anything to
    // pass to a delete.
    m_f->store().patchEvent(
        SeriesFixture::alice, m_series + thirdMonday,
        {{u"attendees"_s, QJsonArray{QJsonObject{{u"email"_s, u"bob@example.com"_s}}}}});
    const auto outcome =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    const auto error = errorOf<CalendarSeriesDeleteError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    QCOMPARE(error->errorCase(), CalendarSeriesDeleteError::Case::unsafe);
}

void tst_SeriesRequestDelete::movedExceptionStopsTheDelete()
{
    const QString cancelled = m_series + thirdMonday;
    m_f->store().deleteEvent(SeriesFixture::alice, cancelled);
    const auto preview =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    QCOMPARE(outcomeText(preview), u"ok"_s);
    // The exception was already in the preview; what changes here is its version. The preview's
    // tag for it is now out of date while the master's etag was not touched by this test, so a
    // check of the master alone would not be enough.
    m_f->store().patchEvent(SeriesFixture::alice, cancelled,
                            {{u"summary"_s, u"別のクライアント"_s}});

    const auto outcome =
        settleVoid(m_f->engine->deleteSeries(std::get<CalendarSeriesDeletePreview>(preview),
                                             m_f->token, SeriesFixture::answering(true)));
    const auto error = errorOf<CalendarSeriesDeleteError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->errorCase(), CalendarSeriesDeleteError::Case::changed);
    // The mismatch is found by reading, before the delete request is sent.
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.delete"_s), 0);
}

void tst_SeriesRequestDelete::deleteIsConditionalOnTheMaster()
{
    // Here an occurrence is selected instead of the master. The preview still has to carry the
    // master's etag, since the whole series is what gets deleted.
    const auto preview = settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series,
                                                           m_series + thirdMonday, m_f->token));
    QCOMPARE(outcomeText(preview), u"ok"_s);
    const QString etag = std::get<CalendarSeriesDeletePreview>(preview).etag;
    const auto outcome =
        settleVoid(m_f->engine->deleteSeries(std::get<CalendarSeriesDeletePreview>(preview),
                                             m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(outcome), u"ok"_s);

    const QList<FakeRecordedRequest> deletes = m_f->fake->requests(u"calendar.events.delete"_s);
    QCOMPARE(deletes.size(), 1);
    // If-Match makes the server refuse the delete when the master changed after the preview, which
    // covers the gap between the last read and the delete itself.
    QCOMPARE(deletes.first().header("If-Match"), etag.toUtf8());
    QCOMPARE(deletes.first().rawQuery(), QByteArray("sendUpdates=none"));
    // The store keeps a deleted event with the status cancelled, so the master can still be read
    // back here.
    QCOMPARE(m_f->event(m_series).value(u"status"_s).toString(), u"cancelled"_s);
}

void tst_SeriesRequestDelete::negativeProceedCheckSendsNothing()
{
    // Nothing changes between preview and delete, so the caller's answer of false is the sole
    // reason to stop. It is reported as the same case as a changed series.
    const auto preview =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    const auto outcome =
        settleVoid(m_f->engine->deleteSeries(std::get<CalendarSeriesDeletePreview>(preview),
                                             m_f->token, SeriesFixture::answering(false)));
    QCOMPARE(errorCaseOf<CalendarSeriesDeleteError>(outcome),
             int(CalendarSeriesDeleteError::Case::changed));
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.delete"_s), 0);
}

void tst_SeriesRequestDelete::failedDeleteIsNeverARefusal()
{
    const auto preview =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    // The fault hits only the delete route, so all the reads before it pass. The 412 must surface
    // as the API error it is, not as a CalendarSeriesDeleteError, which the other tests get when
    // no delete was sent.
    m_f->fake->injectFault(u"calendar.events.delete"_s, FakeFault::googleError(412));
    const auto outcome =
        settleVoid(m_f->engine->deleteSeries(std::get<CalendarSeriesDeletePreview>(preview),
                                             m_f->token, SeriesFixture::answering(true)));
    const auto error = errorOf<CalendarSyncError>(outcome);
    QVERIFY(error);
    QVERIFY(error->isApi(412));
}

void tst_SeriesRequestDelete::previewRefusesWhatItMayNotTouch_data()
{
    // The role picks the scenario in the test body: empty means a calendar that was never added,
    // "owner" means alice's own calendar, and other values create a shared calendar with that
    // role.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("selected");

    QTest::newRow("read-only calendar") << u"reader"_s << QString();
    QTest::newRow("free/busy calendar") << u"freeBusyReader"_s << QString();
    QTest::newRow("event of another series") << u"owner"_s << u"other"_s;
    QTest::newRow("the calendar is not listed") << QString() << QString();
}

void tst_SeriesRequestDelete::previewRefusesWhatItMayNotTouch()
{
    QFETCH(QString, role);
    QFETCH(QString, selected);
    QString calendarID = SeriesFixture::alice;
    QString seriesID = m_series;
    QString selectedID = seriesID;
    if (role.isEmpty()) {
        calendarID = u"missing@group.calendar.google.com"_s;
    } else if (role != u"owner"_s) {
        FakeCalendar shared;
        // The chained assignment also points calendarID at the new calendar, so that the preview
        // below is asked about it and not about alice's.
        shared.id = calendarID = u"shared@group.calendar.google.com"_s;
        shared.summary = u"共有"_s;
        shared.accessRole = role; // the store itself does not check roles
        m_f->store().addCalendar(shared);
        QJsonObject body{{u"summary"_s, u"s"_s},
                         {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY"_s}}};
        body.insert(u"start"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T01:00:00Z"_s},
                                            {u"timeZone"_s, u"UTC"_s}});
        body.insert(u"end"_s, QJsonObject{{u"dateTime"_s, u"2025-03-03T02:00:00Z"_s},
                                          {u"timeZone"_s, u"UTC"_s}});
        seriesID = selectedID =
            m_f->store().insertEvent(calendarID, body).value(u"id"_s).toString();
    } else {
        // Calendar and master stay those of m_series; only the selected occurrence comes from the
        // other series. The preview has to notice that the two do not belong together.
        const QString other = m_f->seedSeries(u"RRULE:FREQ=DAILY"_s, u"2025-03-03T12:00:00Z"_s,
                                              u"2025-03-03T13:00:00Z"_s, u"UTC"_s);
        selectedID = other + u"_20250304T120000Z"_s;
    }
    const auto outcome =
        settle(m_f->engine->seriesPreview(calendarID, seriesID, selectedID, m_f->token));
    const auto error = errorOf<CalendarSeriesDeleteError>(outcome);
    QVERIFY2(error, qPrintable(outcomeText(outcome)));
    QCOMPARE(error->errorCase(), CalendarSeriesDeleteError::Case::unsafe);
}

void tst_SeriesRequestDelete::deleteStatus_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QString>("outcome");

    // The outcome is either the boolean answer as text or "api" with the HTTP status, so one
    // column covers both results.
    QTest::newRow("confirmed") << false << std::optional<FakeFault>() << u"false"_s;
    QTest::newRow("cancelled") << true << std::optional<FakeFault>() << u"true"_s;
    // The event still exists in the store here, so the 410 alone must be read as deleted.
    QTest::newRow("gone") << false << std::optional(FakeFault::googleError(410)) << u"true"_s;
    // The event really is deleted in this row, yet a 404 must stay an error: it does not prove a
    // deletion, as the caller may simply not see the event.
    QTest::newRow("not found") << true << std::optional(FakeFault::googleError(404))
                               << u"api 404"_s;
    QTest::newRow("server error") << true << std::optional(FakeFault::googleError(503))
                                  << u"api 503"_s;
}

void tst_SeriesRequestDelete::deleteStatus()
{
    QFETCH(bool, deleted);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QString, outcome);
    if (deleted)
        m_f->store().deleteEvent(SeriesFixture::alice, m_series);
    if (fault)
        m_f->fake->injectFault(u"calendar.events.get"_s, *fault);
    const auto status =
        settle(m_f->engine->seriesDeleteStatus(SeriesFixture::alice, m_series, m_f->token));
    // An error ends the test here, because the outcome then holds no bool for std::get to take
    // out.
    if (const auto error = errorOf<CalendarSyncError>(status)) {
        QCOMPARE(error->errorCase(), CalendarSyncError::Case::api);
        QCOMPARE(u"api "_s + QString::number(error->status()), outcome);
        return;
    }
    QCOMPARE(outcomeText(status), u"ok"_s);
    QCOMPARE(std::get<bool>(status) ? u"true"_s : u"false"_s, outcome);
}

QTEST_GUILESS_MAIN(tst_SeriesRequestDelete)
#include "tst_SeriesRequestDelete.moc"
