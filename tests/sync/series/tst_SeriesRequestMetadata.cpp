/*
 * Tests editing title, notes and location of a whole series: planning the edit, sending it as one
 * conditional PATCH and confirming it afterwards. The plan keeps just the fields that differ from
 * the master, plus an operation ID that the PATCH writes into the event as a private marker.
 * Confirmation reads the master back and answers true only while marker and planned values are
 * still there. The tests go through plan(), which also clears the fake's request list, so later
 * counts cover the write alone.
 */
#include "SeriesTesting.h"

#include "platform/FailureDescription.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesMetadataWriteError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString weeklyRule = u"RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO"_s;
const QString patchRoute = u"calendar.events.patch"_s;
// Key of the private extended property that holds the operation ID of the last edit.
const QString marker = u"dorvikSeriesMetadataOperation"_s;

using Texts = std::optional<QString>;

} // namespace

class tst_SeriesRequestMetadata : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void previewKeepsChangedFieldsOnly_data();
    void previewKeepsChangedFieldsOnly();
    void patchCarriesTheChangesAndTheMarker();
    void answers_data();
    void answers();
    void foreignFieldIsRefusedBeforeAnyRequest();
    void confirmation_data();
    void confirmation();

private:
    CalendarSeriesMetadataPlan plan(Texts title, Texts notes, Texts location);
    std::unique_ptr<SeriesFixture> m_f;
    QString m_series;
};

void tst_SeriesRequestMetadata::init()
{
    m_f = std::make_unique<SeriesFixture>(QDateTime({2025, 3, 1}, {9, 0}, Qt::UTC));
    // The master starts with a location but no description, which the rows about emptied fields
    // depend on.
    m_series =
        m_f->seedSeries(weeklyRule, u"2025-03-03T10:00:00+09:00"_s, u"2025-03-03T11:00:00+09:00"_s,
                        u"Asia/Tokyo"_s, {{u"location"_s, u"会議室"_s}});
}

void tst_SeriesRequestMetadata::cleanup()
{
    m_f.reset();
}

CalendarSeriesMetadataPlan tst_SeriesRequestMetadata::plan(Texts title, Texts notes, Texts location)
{
    // The metadata preview builds on a series preview, here with the master itself as the selected
    // event.
    const auto preview =
        settle(m_f->engine->seriesPreview(SeriesFixture::alice, m_series, m_series, m_f->token));
    const auto planned = settle(m_f->engine->seriesMetadataPreview(
        std::get<CalendarSeriesDeletePreview>(preview), title, notes, location, m_f->token));
    // Drops the reads made while planning, so that a test can expect exactly one PATCH, or no
    // request at all.
    m_f->fake->clearRequests();
    if (const auto *value = std::get_if<CalendarSeriesMetadataPlan>(&planned))
        return *value;
    // A failed planning is logged and an empty plan returned, leaving it to the caller's checks to
    // fail.
    qWarning("%s", qPrintable(outcomeText(planned)));
    return {};
}

void tst_SeriesRequestMetadata::previewKeepsChangedFieldsOnly_data()
{
    QTest::addColumn<Texts>("title");
    QTest::addColumn<Texts>("notes");
    QTest::addColumn<Texts>("location");
    QTest::addColumn<QStringList>("changed");

    // Asking for the title the series already has is no change, so the field does not enter the
    // plan.
    QTest::newRow("title as it is") << Texts(u"週次"_s) << Texts() << Texts() << QStringList();
    QTest::newRow("new title") << Texts(u"定例"_s) << Texts() << Texts()
                               << QStringList{u"summary"_s};
    QTest::newRow("emptied location")
        << Texts() << Texts() << Texts(u""_s) << QStringList{u"location"_s};
    // A missing description and an empty one count as equal. Emptying the location above is a
    // change because the master has one.
    QTest::newRow("empty notes where there were none")
        << Texts() << Texts(u""_s) << Texts() << QStringList();
    // The fields are expected in the order of the map's keys, which is alphabetical and not that
    // of the columns.
    QTest::newRow("all three") << Texts(u"定例"_s) << Texts(u"議題"_s) << Texts(u"別室"_s)
                               << QStringList{u"description"_s, u"location"_s, u"summary"_s};
}

void tst_SeriesRequestMetadata::previewKeepsChangedFieldsOnly()
{
    QFETCH(Texts, title);
    QFETCH(Texts, notes);
    QFETCH(Texts, location);
    QFETCH(QStringList, changed);
    const CalendarSeriesMetadataPlan planned = plan(title, notes, location);
    QCOMPARE(planned.changes.keys(), changed);
    QVERIFY(!planned.operationID.isEmpty());
    QCOMPARE(planned.operationID, planned.operationID.toLower());
    QVERIFY(planned.privateValues.isEmpty());
}

void tst_SeriesRequestMetadata::patchCarriesTheChangesAndTheMarker()
{
    const CalendarSeriesMetadataPlan planned = plan(u"定例"_s, std::nullopt, u""_s);
    const auto outcome = settleVoid(
        m_f->engine->updateSeriesMetadata(planned, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    const auto patches = m_f->fake->requests(patchRoute);
    QCOMPARE(patches.size(), 1);
    // The etag comes from the preview, so the write fails at the server if the series was changed
    // since.
    QCOMPARE(patches.first().header("If-Match"), planned.preview.etag.toUtf8());
    QCOMPARE(patches.first().rawQuery(), QByteArray("sendUpdates=none"));
    const QJsonObject body = QJsonDocument::fromJson(patches.first().body()).object();
    // The whole body is compared: the emptied location is sent as "" and not left out, the
    // untouched description is absent, and the marker carries this plan's operation ID.
    QCOMPARE(body, (QJsonObject{
                       {u"summary"_s, u"定例"_s},
                       {u"location"_s, u""_s},
                       {u"extendedProperties"_s,
                        QJsonObject{{u"private"_s, QJsonObject{{marker, planned.operationID}}}}}}));

    const auto confirmed = settle(m_f->engine->confirmSeriesMetadata(planned, m_f->token));
    QCOMPARE(outcomeText(confirmed), u"ok"_s);
    QVERIFY(std::get<bool>(confirmed));
}

void tst_SeriesRequestMetadata::answers_data()
{
    // Of these statuses only 412 counts as a refusal that certainly wrote nothing. After a
    // timeout, a rate limit or a server error the plain API error is passed on.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome"); // "ok", "rejected" or "api"

    // A success without a body must do; the edit is not read from the answer.
    QTest::newRow("no content") << 204 << u"ok"_s;
    QTest::newRow("etag mismatch") << 412 << u"rejected"_s;
    QTest::newRow("timeout") << 408 << u"api"_s;
    QTest::newRow("rate limited") << 429 << u"api"_s;
    QTest::newRow("unavailable") << 503 << u"api"_s;
}

void tst_SeriesRequestMetadata::answers()
{
    QFETCH(int, status);
    QFETCH(QString, outcome);
    const CalendarSeriesMetadataPlan planned = plan(u"定例"_s, std::nullopt, std::nullopt);
    m_f->fake->injectFault(patchRoute, FakeFault::googleError(status, {}, u"理由"_s));
    const auto result = settleVoid(
        m_f->engine->updateSeriesMetadata(planned, m_f->token, SeriesFixture::answering(true)));
    if (outcome == u"ok"_s) {
        QCOMPARE(outcomeText(result), u"ok"_s);
    } else if (outcome == u"rejected"_s) {
        const auto error = errorOf<CalendarSeriesMetadataWriteError>(result);
        QVERIFY2(error, qPrintable(outcomeText(result)));
        // The description joins three parts: the sentence for the user, the HTTP line and, behind
        // the detail marker, the reason given by the server.
        QCOMPARE(error->description(),
                 u"全体編集は受け付けられませんでした。画面を開き直してください。\n"
                 u"Google Calendar API エラー (HTTP 412)"_s +
                     detailMarker + u"理由"_s);
    } else {
        const auto error = errorOf<CalendarSyncError>(result);
        QVERIFY2(error, qPrintable(outcomeText(result)));
        QVERIFY(error->isApi(status));
    }
    // Holds for every row: neither a refusal nor a transient status leads to a second PATCH.
    QCOMPARE(m_f->fake->requestCount(patchRoute), 1);
}

void tst_SeriesRequestMetadata::foreignFieldIsRefusedBeforeAnyRequest()
{
    CalendarSeriesMetadataPlan planned = plan(u"定例"_s, std::nullopt, std::nullopt);
    // A field outside the three editable ones is added to a finished plan by hand. The update has
    // to check the plan itself and stop before it even reads the series.
    planned.changes.insert(u"colorId"_s, u"5"_s);
    const auto outcome = settleVoid(
        m_f->engine->updateSeriesMetadata(planned, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(errorCaseOf<CalendarSeriesDeleteError>(outcome),
             int(CalendarSeriesDeleteError::Case::unsafe));
    QVERIFY(m_f->fake->requests().isEmpty());
}

void tst_SeriesRequestMetadata::confirmation_data()
{
    QTest::addColumn<QJsonObject>("patch"); // as another client, after the edit
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("confirmed");

    // Overwrites the marker alone; title and description stay as the edit left them, so a false
    // answer can only come from the marker.
    const auto markedWith = [](const QString &value) {
        return QJsonObject{
            {u"extendedProperties"_s, QJsonObject{{u"private"_s, QJsonObject{{marker, value}}}}}};
    };
    QTest::newRow("as written") << QJsonObject() << false << true;
    QTest::newRow("another operation's marker") << markedWith(u"other"_s) << false << false;
    QTest::newRow("cancelled") << QJsonObject() << true << false;
    QTest::newRow("title changed since") << QJsonObject{{u"summary"_s, u"別"_s}} << false << false;
}

void tst_SeriesRequestMetadata::confirmation()
{
    QFETCH(QJsonObject, patch);
    QFETCH(bool, cancel);
    QFETCH(bool, confirmed);
    // Notes emptied on a master without a description: the planned "" is there.
    CalendarSeriesMetadataPlan planned = plan(u"定例"_s, std::nullopt, std::nullopt);
    // Inserted by hand, because planning would drop it as no change. The update sends "" and the
    // confirmation must accept it.
    planned.changes.insert(u"description"_s, u""_s);
    const auto written = settleVoid(
        m_f->engine->updateSeriesMetadata(planned, m_f->token, SeriesFixture::answering(true)));
    QCOMPARE(outcomeText(written), u"ok"_s);
    if (!patch.isEmpty())
        m_f->store().patchEvent(SeriesFixture::alice, m_series, patch);
    if (cancel)
        m_f->store().deleteEvent(SeriesFixture::alice, m_series);

    const auto outcome = settle(m_f->engine->confirmSeriesMetadata(planned, m_f->token));
    // A master that no longer matches is an answer of false, not an error.
    QCOMPARE(outcomeText(outcome), u"ok"_s);
    QCOMPARE(std::get<bool>(outcome), confirmed);
}

QTEST_GUILESS_MAIN(tst_SeriesRequestMetadata)
#include "tst_SeriesRequestMetadata.moc"
