/*
 * Checks the guards that refuse a new series action while a recorded one is pending, and the
 * lookups that find the recorded row again. No network is involved: init() fills a store file with
 * cached events of three series, a test adds at most one pending row, and the guard or lookup
 * starts from one cached event. A row can be tied to a series through its own event ID, its
 * recurring event ID, the cached event it names, or the IDs inside a split payload, and the table
 * rows take these ways one at a time.
 */
#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesGuard.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The calendar of the start event in every case. Rows on "other" show that equal IDs elsewhere do
// not count.
const QString calendar = u"cal"_s;
// One instant for all date arguments, so the cases differ in kinds, IDs and payloads alone.
const QDateTime when{QDate(2025, 3, 1), QTime(9, 0), Qt::UTC};

// Without a series ID the record is a master or a single event; with one it is an instance, and
// that ID is its link to the series.
std::shared_ptr<CalendarEventRecord> cachedEvent(const QString &calendarID, const QString &eventID,
                                                 const std::optional<QString> &seriesID)
{
    auto record = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendarID, eventID), calendarID, eventID, u"週次"_s,
        when, when, std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt,
        std::nullopt);
    record->setRecurringEventID(seriesID);
    record->setRecurrenceSynced(true);
    return record;
}

// A readable split of series "s1" on "cal" whose future series is "cafuture".
QString splitPayload()
{
    CalendarSeriesSplitPlan plan;
    plan.sourceTrim.preview = {calendar, u"s1"_s, u"s1_b"_s, u"週次"_s, u"\"1\""_s, {}};
    plan.sourceTrim.operationID = u"trim"_s;
    plan.sourceTrim.selectedETag = u"\"2\""_s;
    plan.operationID = u"split"_s;
    // Differs from the source "s1", so a match from an instance of "cafuture" can come from
    // nothing but this payload.
    plan.futureID = u"cafuture"_s;
    plan.precedingCount = 1;
    plan.futureEventJSON = u"{}"_s;
    // Written by the intent's own serialiser, so the text has the form the guard reads. The
    // unreadable cases pass broken text instead.
    return CalendarBoundSplitIntent{u"alice@example.com"_s, plan}.toJsonText();
}

} // namespace

class tst_SeriesControllerGuards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void guard_data();
    void guard();
    void lookups_data();
    void lookups();

private:
    // Takes any event ID, cached or not, which lets a case record a change to an instance the
    // store does not know.
    void addRow(const QString &kind, const QString &calendarID, const QString &eventID,
                const std::optional<QString> &recurringEventID,
                const std::optional<QString> &payload);
    std::unique_ptr<QTemporaryDir> m_folder;
    // Declared after the folder, so it is destroyed first and the store file is closed before its
    // directory is removed.
    std::unique_ptr<ModelContext> m_context;
};

void tst_SeriesControllerGuards::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_context = ModelContext::openFile(m_folder->filePath(u"store.sqlite"_s));
    // Series "s1" with its master and two instances, series "s2" with one,
    // the same IDs on another calendar, and one instance of the future series.
    m_context->insert(cachedEvent(calendar, u"s1"_s, std::nullopt));
    m_context->insert(cachedEvent(calendar, u"s1_a"_s, u"s1"_s));
    m_context->insert(cachedEvent(calendar, u"s1_b"_s, u"s1"_s));
    m_context->insert(cachedEvent(calendar, u"s2_a"_s, u"s2"_s));
    // Same event and series ID as above, but the key is built from the calendar as well, so the
    // two records do not collide.
    m_context->insert(cachedEvent(u"other"_s, u"s1_a"_s, u"s1"_s));
    m_context->insert(cachedEvent(calendar, u"cafuture_a"_s, u"cafuture"_s));
    m_context->save();
}

// The context lets go of the store file before the temporary directory is deleted.
void tst_SeriesControllerGuards::cleanup()
{
    m_context.reset();
    m_folder.reset();
}

void tst_SeriesControllerGuards::addRow(const QString &kind, const QString &calendarID,
                                        const QString &eventID,
                                        const std::optional<QString> &recurringEventID,
                                        const std::optional<QString> &payload)
{
    // The key is formed as in cachedEvent(), so a row with calendar "cal" and event "s1_a" names
    // the cached record of that instance.
    auto row = std::make_shared<PendingCalendarMutation>(
        kind, calendarID, CalendarEventRecord::remoteKeyFor(calendarID, eventID), eventID,
        u"週次"_s, when, when, false, std::nullopt, when);
    row->setRecurringEventID(recurringEventID);
    row->setSeriesOperationJSON(payload);
    m_context->insert(row);
    // Saved at once, so the row is in the store before a guard or lookup asks for it.
    m_context->save();
}

void tst_SeriesControllerGuards::guard_data()
{
    QTest::addColumn<QString>("kind"); // empty: no row
    QTest::addColumn<QString>("rowCalendar");
    QTest::addColumn<QString>("rowEventID");
    // The series the row itself names. Most cases leave it out, so that the link has to come from
    // somewhere else.
    QTest::addColumn<std::optional<QString>>("rowSeriesID");
    QTest::addColumn<std::optional<QString>>("payload");
    // Event ID on "cal" from which the new action would start.
    QTest::addColumn<QString>("startFrom");
    QTest::addColumn<bool>("fetchFails");
    QTest::addColumn<bool>("blocked");

    using K = QString;
    const std::optional<QString> none;
    const QString split = PendingCalendarKind::seriesSplit;
    QTest::newRow("nothing pending")
        << K() << calendar << K() << none << none << u"s1_b"_s << false << false;
    // The payload and series are those of a split that would block; the archived kind alone lets
    // the action through.
    QTest::newRow("archived split of the series")
        << PendingCalendarKind::archivedSeriesSplit << calendar << u"s1"_s << none
        << std::optional(splitPayload()) << u"s1_b"_s << false << false;
    QTest::newRow("same series ID on another calendar")
        << PendingCalendarKind::seriesTrim << u"other"_s << u"s1"_s << none << none << u"s1_b"_s
        << false << false;
    // The row names only "s1_a". That this belongs to "s1" is known from the cached event, and the
    // start "s1_b" shares that series.
    QTest::newRow("update of another cached instance")
        << PendingCalendarKind::update << calendar << u"s1_a"_s << none << none << u"s1_b"_s
        << false << true;
    // A master has no recurring event ID, so its own ID has to serve as the series to compare
    // with.
    QTest::newRow("delete of an instance, started from the master")
        << PendingCalendarKind::remove << calendar << u"s1_a"_s << none << none << u"s1"_s << false
        << true;
    // The row sits on the master while the action starts from an instance, so the two meet through
    // the series ID.
    QTest::newRow("recorded trim blocks a delete")
        << PendingCalendarKind::seriesTrim << calendar << u"s1"_s << none << none << u"s1_b"_s
        << false << true;
    QTest::newRow("recorded delete blocks a trim")
        << PendingCalendarKind::seriesDelete << calendar << u"s1"_s << none << none << u"s1_a"_s
        << false << true;
    // "s1_zzz" is not in the store, so the row's own recurring event ID is the sole link to "s1".
    QTest::newRow("uncached instance naming the series")
        << PendingCalendarKind::update << calendar << u"s1_zzz"_s << std::optional(u"s1"_s) << none
        << u"s1_b"_s << false << true;
    // Neither the row nor the cache ties "s1_zzz" to a series, and the similar ID is not taken as
    // proof.
    QTest::newRow("uncached instance naming nothing")
        << PendingCalendarKind::update << calendar << u"s1_zzz"_s << none << none << u"s1_b"_s
        << false << false;
    QTest::newRow("another series' instance")
        << PendingCalendarKind::update << calendar << u"s2_a"_s << none << none << u"s1_b"_s
        << false << false;
    // The row is recorded on "s1" and the start belongs to "cafuture"; the future ID in the
    // payload joins them.
    QTest::newRow("split of the future series")
        << split << calendar << u"s1"_s << none << std::optional(splitPayload()) << u"cafuture_a"_s
        << false << true;
    // Which future series an unreadable split would create cannot be known, so it blocks even
    // "s1", although the row names "s2".
    QTest::newRow("unreadable split matches its whole calendar")
        << split << calendar << u"s2"_s << none << std::optional(u"{"_s) << u"s1_b"_s << false
        << true;
    // The wide match of an unreadable split ends at its own calendar.
    QTest::newRow("unreadable split on another calendar")
        << split << u"other"_s << u"s2"_s << none << std::optional(u"{"_s) << u"s1_b"_s << false
        << false;
    // If the rows cannot be fetched, a pending one cannot be ruled out, so the guard refuses.
    QTest::newRow("rows that cannot be read block")
        << K() << calendar << K() << none << none << u"s1_b"_s << true << true;
}

void tst_SeriesControllerGuards::guard()
{
    QFETCH(QString, kind);
    QFETCH(QString, rowCalendar);
    QFETCH(QString, rowEventID);
    QFETCH(std::optional<QString>, rowSeriesID);
    QFETCH(std::optional<QString>, payload);
    QFETCH(QString, startFrom);
    QFETCH(bool, fetchFails);
    QFETCH(bool, blocked);

    // The cases with an empty kind test the guard with no pending row at all.
    if (!kind.isEmpty())
        addRow(kind, rowCalendar, rowEventID, rowSeriesID, payload);
    const auto start = m_context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, startFrom));
    QVERIFY(start);
    // Set after the start event is fetched, since that fetch goes through the same context and
    // would fail too.
    if (fetchFails)
        m_context->setFetchFailureForTesting(u"読めません"_s);

    std::optional<CalendarSeriesDeleteError::Case> refusal;
    try {
        // Both guards run one after the other and the first refusal counts. An unblocked case
        // therefore has to pass both.
        CalendarSeriesGuard::guardNoPendingSeriesMutation(*start, *m_context);
        CalendarSeriesGuard::guardSeriesNotPending(*start, *m_context);
    } catch (const CalendarSeriesDeleteError &error) {
        // Just the delete error is caught; an exception of another type would escape and fail the
        // test.
        refusal = error.errorCase();
    }
    // Takes the failure away again before the checks, which may leave the function early.
    m_context->setFetchFailureForTesting(std::nullopt);
    QCOMPARE(refusal.has_value(), blocked);
    // A failed fetch has to give the same "pending" case as a row that was really found.
    if (refusal)
        QCOMPARE(*refusal, CalendarSeriesDeleteError::Case::pending);
}

// Unlike the guards, which only refuse, a lookup returns the row. Each case names the one lookup
// that may find it.
void tst_SeriesControllerGuards::lookups_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QString>>("payload");
    QTest::addColumn<QString>("startFrom");
    QTest::addColumn<QString>("found"); // "delete", "trim", "update", "split" or "none"

    const std::optional<QString> none;
    QTest::newRow("delete from an instance")
        << PendingCalendarKind::seriesDelete << none << u"s1_a"_s << u"delete"_s;
    QTest::newRow("trim from the master")
        << PendingCalendarKind::seriesTrim << none << u"s1"_s << u"trim"_s;
    QTest::newRow("update from an instance")
        << PendingCalendarKind::seriesUpdate << none << u"s1_b"_s << u"update"_s;
    QTest::newRow("split from the source")
        << PendingCalendarKind::seriesSplit << std::optional(splitPayload()) << u"s1_a"_s
        << u"split"_s;
    // The recorded split must be found from both of its halves, the source above and the future
    // series here.
    QTest::newRow("split from the future series")
        << PendingCalendarKind::seriesSplit << std::optional(splitPayload()) << u"cafuture_a"_s
        << u"split"_s;
    // The start is in "s2" and the row on "s1", but a payload that cannot be parsed matches any
    // series of its calendar.
    QTest::newRow("unreadable split from another series")
        << PendingCalendarKind::seriesSplit << std::optional(u"nope"_s) << u"s2_a"_s << u"split"_s;
    // None of the four lookups may return an archived split, even with a readable payload for the
    // right series.
    QTest::newRow("archived split is found by nothing")
        << PendingCalendarKind::archivedSeriesSplit << std::optional(splitPayload()) << u"s1_a"_s
        << u"none"_s;
    QTest::newRow("other series") << PendingCalendarKind::seriesTrim << none << u"s2_a"_s
                                  << u"none"_s;
}

void tst_SeriesControllerGuards::lookups()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, payload);
    QFETCH(QString, startFrom);
    QFETCH(QString, found);

    // The row is recorded on the master, so a start from an instance is matched through its
    // series.
    addRow(kind, calendar, u"s1"_s, std::nullopt, payload);
    const auto start = m_context->fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(calendar, startFrom));
    QVERIFY(start);
    // All four lookups run in each case, so one that returned a row of a foreign kind would be
    // noticed.
    const std::map<QString, std::shared_ptr<PendingCalendarMutation>> results{
        {u"delete"_s, CalendarSeriesGuard::pendingSeriesDelete(*start, *m_context)},
        {u"trim"_s, CalendarSeriesGuard::pendingSeriesTrim(*start, *m_context)},
        {u"update"_s, CalendarSeriesGuard::pendingSeriesUpdate(*start, *m_context)},
        {u"split"_s, CalendarSeriesGuard::pendingSplitIntent(*start, *m_context)}};
    for (const auto &[lookup, row] : results) {
        // "none" equals no key of the map, so for that value all four results have to be null.
        QCOMPARE(row != nullptr, lookup == found);
        if (row)
            QCOMPARE(row->kind(), kind);
    }
}

// ModelContext and QTemporaryDir need no window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_SeriesControllerGuards)
#include "tst_SeriesControllerGuards.moc"
