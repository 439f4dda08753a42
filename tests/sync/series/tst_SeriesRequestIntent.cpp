/*
 * Checks how a pending series split, stored as a JSON intent on a mutation row, is read back and
 * how such rows follow the signed-in account. Rebinding gives a split of the current account the
 * active kind and a split of another account the archived kind, and leaves other kinds and
 * unreadable payloads alone. The tests insert rows into a SQLite file in a temporary directory,
 * call the rebinding, then reopen the file and compare the kinds, so that only saved changes
 * count. Injected fetch and save failures must come out as StoreError.
 */
#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarSeriesSplitWriteError.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/StoreError.h"
#include "platform/JsonReader.h"
#include "sync/series/CalendarSplitIntentRebinding.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString calendar = u"a@example.com"_s;
const QDateTime created({2025, 3, 1}, {9, 0}, Qt::UTC);

// Builds a complete intent and returns its JSON text. Only account and series ID vary, as the
// tests turn on whether they match the signed-in account and the row.
QString intentText(const QString &account, const QString &seriesID)
{
    CalendarBoundSplitIntent intent;
    intent.account = account;
    intent.plan.sourceTrim.preview = {calendar,  seriesID,   seriesID + u"_x"_s,
                                      u"週次"_s, u"\"1\""_s, {}};
    intent.plan.sourceTrim.operationID = u"trim"_s;
    intent.plan.sourceTrim.recurrence = {u"RRULE:FREQ=DAILY;UNTIL=20250310T000000Z"_s};
    intent.plan.sourceTrim.originalRecurrence = {u"RRULE:FREQ=DAILY"_s};
    intent.plan.operationID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    // "ca" followed by the operation ID without its dashes: 0f8fad5b-d9cb-... becomes
    // ca0f8fad5bd9cb.... Keep the two in step when changing either.
    intent.plan.futureID = u"ca0f8fad5bd9cb469fa16570867728950e"_s;
    intent.plan.precedingCount = 2;
    intent.plan.futureRecurrence = {u"RRULE:FREQ=DAILY"_s};
    intent.plan.futureEventJSON = u"{}"_s;
    return intent.toJsonText();
}

// Makes a row that is not yet in any context; the caller inserts it. The series ID doubles as the
// row's event ID, and a payload of nullopt gives a row without a stored intent.
std::shared_ptr<PendingCalendarMutation> row(const QString &kind, const QString &seriesID,
                                             const std::optional<QString> &payload)
{
    auto mutation = std::make_shared<PendingCalendarMutation>(
        kind, calendar, CalendarEventRecord::remoteKeyFor(calendar, seriesID), seriesID, u"週次"_s,
        created, created, false, std::nullopt, created);
    mutation->setSeriesOperationJSON(payload);
    return mutation;
}

} // namespace

class tst_SeriesRequestIntent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void intentReadsBackWholePlan();
    void rebindFollowsTheAccount();
    void unreadableSplitStaysAsStored_data();
    void unreadableSplitStaysAsStored();
    void noSplitsStillSaves();
    void storeFailuresAreRaised();

private:
    QStringList storedKinds();
    void reopen();

    // Declared before the context, so that it is destroyed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ModelContext> m_context;
};

void tst_SeriesRequestIntent::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    reopen();
}

void tst_SeriesRequestIntent::cleanup()
{
    // The context goes first: it has the store file open, and the directory is removed together
    // with that file.
    m_context.reset();
    m_dir.reset();
}

void tst_SeriesRequestIntent::reopen()
{
    // The old context is dropped before the same file is opened again. Whatever it had not saved
    // is lost, which the tests use to tell saved from unsaved changes.
    m_context.reset();
    m_context = ModelContext::openFile(m_dir->filePath(u"store.sqlite"_s));
    // An in-memory store would come back empty after a reopen, so the tests need a real file.
    QVERIFY(m_context && !m_context->isInMemory());
}

// The kinds as stored, by event ID.
QStringList tst_SeriesRequestIntent::storedKinds()
{
    // Reading through a new context shows what is in the file, not what the old one held in
    // memory. It also replaces m_context, so objects and references taken from the old one must
    // not be used afterwards.
    reopen();
    // The map sorts by event ID, so the result lists s1, s2, s3 and so on whatever order the fetch
    // returns. It holds one kind per event ID, hence the distinct IDs in each test.
    QMap<QString, QString> kinds;
    for (const auto &mutation : m_context->fetch<PendingCalendarMutation>())
        kinds.insert(mutation->eventID(), mutation->kind());
    return kinds.values();
}

void tst_SeriesRequestIntent::intentReadsBackWholePlan()
{
    const auto split =
        row(PendingCalendarKind::seriesSplit, u"s1"_s, intentText(u"Alice@Example.com"_s, u"s1"_s));
    const CalendarBoundSplitIntent intent = CalendarBoundSplitIntent::fromPendingMutation(*split);
    QCOMPARE(intent.account, u"Alice@Example.com"_s);
    // Writing the parsed intent out again must give the stored text exactly, which covers the
    // fields not compared one by one. The account keeps its letter case.
    QCOMPARE(intent.toJsonText(), *split->seriesOperationJSON());
    QCOMPARE(intent.plan.precedingCount, 2);
}

void tst_SeriesRequestIntent::rebindFollowsTheAccount()
{
    // s1 is alice's active split and s2 bob's archived one. s3 and s4 are of other kinds, with an
    // unreadable payload and with none, and must pass through untouched.
    m_context->insert(row(PendingCalendarKind::seriesSplit, u"s1"_s,
                          intentText(u"alice@example.com"_s, u"s1"_s)));
    m_context->insert(row(PendingCalendarKind::archivedSeriesSplit, u"s2"_s,
                          intentText(u"bob@example.com"_s, u"s2"_s)));
    m_context->insert(row(PendingCalendarKind::seriesTrim, u"s3"_s, u"not an intent"_s));
    m_context->insert(row(PendingCalendarKind::timeZoneChange, u"s4"_s, std::nullopt));
    m_context->save();

    // B signs in: A's split is kept, inactive; B's becomes active.
    CalendarSplitIntentRebinding::rebindSplitIntents(u"bob@example.com"_s, *m_context, true);
    QCOMPARE(
        storedKinds(),
        (QStringList{PendingCalendarKind::archivedSeriesSplit, PendingCalendarKind::seriesSplit,
                     PendingCalendarKind::seriesTrim, PendingCalendarKind::timeZoneChange}));

    // A again, written in other letter case.
    CalendarSplitIntentRebinding::rebindSplitIntents(u"ALICE@Example.COM"_s, *m_context, true);
    QCOMPARE(
        storedKinds(),
        (QStringList{PendingCalendarKind::seriesSplit, PendingCalendarKind::archivedSeriesSplit,
                     PendingCalendarKind::seriesTrim, PendingCalendarKind::timeZoneChange}));

    // Without the save flag the caller saves.
    CalendarSplitIntentRebinding::rebindSplitIntents(u"bob@example.com"_s, *m_context, false);
    // s1 was made active for alice by the call before. Rebinding to bob would archive it, but
    // storedKinds() reopens the file without a save, so the earlier kind is still there.
    QCOMPARE(storedKinds().first(), PendingCalendarKind::seriesSplit);
}

void tst_SeriesRequestIntent::unreadableSplitStaysAsStored_data()
{
    // The payload belongs to row s2. "uncertain" marks the payloads for which reading the intent
    // must throw CalendarSeriesSplitWriteError; for text that is not JSON no error type is
    // checked.
    QTest::addColumn<std::optional<QString>>("payload");
    QTest::addColumn<bool>("uncertain");

    QTest::newRow("plan of another series")
        << std::optional(intentText(u"b@x"_s, u"other"_s)) << true;
    QTest::newRow("no payload") << std::optional<QString>() << true;
    QTest::newRow("empty account") << std::optional(intentText(QString(), u"s2"_s)) << true;
    QTest::newRow("not JSON") << std::optional(u"{"_s) << false;
}

void tst_SeriesRequestIntent::unreadableSplitStaysAsStored()
{
    QFETCH(std::optional<QString>, payload);
    QFETCH(bool, uncertain);
    // Either way the intent does not read back.
    if (uncertain) {
        QVERIFY_THROWS_EXCEPTION(CalendarSeriesSplitWriteError,
                                 CalendarBoundSplitIntent::fromPendingMutation(
                                     *row(PendingCalendarKind::seriesSplit, u"s2"_s, payload)));
    }
    // A readable split of alice's stands beside the unreadable row, to show that one bad row does
    // not keep the others from being rebound.
    m_context->insert(row(PendingCalendarKind::seriesSplit, u"s1"_s,
                          intentText(u"alice@example.com"_s, u"s1"_s)));
    m_context->insert(row(PendingCalendarKind::seriesSplit, u"s2"_s, payload));
    m_context->save();

    CalendarSplitIntentRebinding::rebindSplitIntents(u"bob@example.com"_s, *m_context, true);
    // The readable row follows the account; the unreadable one stays as it was.
    QCOMPARE(storedKinds(), (QStringList{PendingCalendarKind::archivedSeriesSplit,
                                         PendingCalendarKind::seriesSplit}));
    // storedKinds() has just reopened the store, so these rows come from the file and the payload
    // compared below is the saved one.
    const auto rows = m_context->fetch<PendingCalendarMutation>();
    const auto unreadable = std::find_if(
        rows.begin(), rows.end(), [](const auto &stored) { return stored->eventID() == u"s2"_s; });
    QVERIFY(unreadable != rows.end());
    QCOMPARE((*unreadable)->seriesOperationJSON(), payload);
}

void tst_SeriesRequestIntent::noSplitsStillSaves()
{
    // The row is inserted but deliberately not saved. It can only be in the reopened file if the
    // rebinding saved even though it had no split to change.
    m_context->insert(row(PendingCalendarKind::seriesTrim, u"s3"_s, std::nullopt));
    CalendarSplitIntentRebinding::rebindSplitIntents(u"bob@example.com"_s, *m_context, true);
    QCOMPARE(storedKinds(), QStringList{PendingCalendarKind::seriesTrim});
}

void tst_SeriesRequestIntent::storeFailuresAreRaised()
{
    m_context->insert(row(PendingCalendarKind::archivedSeriesSplit, u"s1"_s,
                          intentText(u"bob@example.com"_s, u"s1"_s)));
    m_context->save();

    m_context->setFetchFailureForTesting(u"読み込めません"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, CalendarSplitIntentRebinding::rebindSplitIntents(
                                             u"bob@example.com"_s, *m_context, true));
    // Fetching must work again, or the next call would stop at the fetch and never reach the save
    // that is to fail.
    m_context->setFetchFailureForTesting(std::nullopt);

    m_context->failNextSaveForTesting(u"書き込めません"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, CalendarSplitIntentRebinding::rebindSplitIntents(
                                             u"bob@example.com"_s, *m_context, true));
    // The rebinding would have made bob's split active. The failed save must leave the file with
    // the archived kind.
    QCOMPARE(storedKinds(), QStringList{PendingCalendarKind::archivedSeriesSplit});
}

QTEST_GUILESS_MAIN(tst_SeriesRequestIntent)
#include "tst_SeriesRequestIntent.moc"
