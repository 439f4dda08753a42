/*
 * Follows a pending series operation through the window: its row puts up the banner, pressing the
 * banner opens the sheet for its kind as a result check, and removing the row takes the banner
 * down. Rows are inserted straight into the context, except in the restart test, where a deletion
 * whose reply is lost leaves one behind. openFromBanner() is the common way from banner to sheet,
 * and the tests then compare the sheet's event with the row. Each test has a fresh fixture with a
 * weekly series and must sign in before it can expect a banner.
 */
#include "SeriesSheetWindowFixture.h"

#include "model/PendingCalendarKind.h"
#include "sync/series/CalendarSeriesGuard.h"
#include "ui/events/CalendarSeriesDeleteSheet.h"
#include "ui/events/CalendarSeriesTrimSheet.h"
#include "ui/window/SeriesResultBanner.h"
#include "ui/window/WindowPresentations.h"

#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Needed for the "slot" columns, as QTest passes test data by metatype.
Q_DECLARE_METATYPE(PresentationSlot)

// The banner over the window that a recorded series operation puts up, and
// the sheet its "結果を確認" opens.
class tst_SeriesResultBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();
    void textAndSheetPerKind_data();
    void textAndSheetPerKind();
    void rowWithoutCachedEventOpensThroughATransientRecord();
    void rowOpensItsEventInItsOwnCalendar();
    void hiddenWhenSignedOut();
    void goesWithItsRow();
    void restartOpensTheResultCheckWithoutLoading_data();
    void restartOpensTheResultCheckWithoutLoading();

private:
    std::shared_ptr<PendingCalendarMutation> record(const QString &kind, const QString &eventID,
                                                    const QString &title);
    // Presses the banner and waits for the sheet of `slot` to load.
    SeriesOperationSheet *openFromBanner(PresentationSlot slot);

    std::unique_ptr<SeriesSheetWindowFixture> m_f;
};

void tst_SeriesResultBanner::init()
{
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    // The series is seeded before any test signs in, so the window finds it in place from the
    // start.
    m_f->seedWeekly();
}

void tst_SeriesResultBanner::cleanup()
{
    m_f.reset();
}

// Stores a row as an operation with an open outcome would leave it, from 01:00 to 02:00 UTC on 24
// March 2025. The event key is computed from accountA and `eventID` without looking for such an
// event, so a row can also name one that is not cached.
std::shared_ptr<PendingCalendarMutation>
tst_SeriesResultBanner::record(const QString &kind, const QString &eventID, const QString &title)
{
    const QDateTime at(QDate(2025, 3, 24), QTime(1, 0), Qt::UTC);
    auto row = std::make_shared<PendingCalendarMutation>(
        kind, SeriesSheetWindowFixture::accountA,
        CalendarEventRecord::remoteKeyFor(SeriesSheetWindowFixture::accountA, eventID), eventID,
        title, at, at.addSecs(3600), false, std::nullopt);
    m_f->context->insert(row);
    m_f->context->save();
    return row;
}

SeriesOperationSheet *tst_SeriesResultBanner::openFromBanner(PresentationSlot slot)
{
    m_f->pressBanner();
    // Held in a QPointer because the sheet may be deleted while the loop below spins.
    QPointer<SeriesOperationSheet> sheet = m_f->sheets().sheet(slot);
    // The slot is read right after the press, so a banner that opened nothing, or a sheet in
    // another slot, gives null without waiting.
    if (!sheet)
        return nullptr;
    // A vanished sheet ends the wait too, and the QPointer then returns null. A caller's QVERIFY
    // thus covers all three failures: not opened, closed again, or still busy at the time limit.
    if (!spinUntil([&] { return !sheet || (sheet->isVisible() && !sheet->isBusy()); }))
        return nullptr;
    return sheet;
}

void tst_SeriesResultBanner::textAndSheetPerKind_data()
{
    // The kinds are written as literals, not taken from PendingCalendarKind, so these rows do not
    // follow along if a constant changes its value.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PresentationSlot>("slot");
    QTest::addColumn<QString>("sheetName");
    QTest::newRow("whole-series delete")
        << u"seriesDelete"_s << u"シリーズ全体の削除結果を確認してください"_s
        << PresentationSlot::seriesDeleteSheet << u"seriesDeleteSheet"_s;
    QTest::newRow("trim") << u"seriesTrim"_s << u"今回以降の削除結果を確認してください"_s
                          << PresentationSlot::seriesTrimSheet << u"seriesTrimSheet"_s;
    QTest::newRow("whole-series edit")
        << u"seriesUpdate"_s << u"シリーズ全体の編集結果を確認してください"_s
        << PresentationSlot::seriesMetadataSheet << u"seriesMetadataSheet"_s;
    QTest::newRow("split") << u"seriesSplit"_s << u"今回以降の編集結果を確認してください"_s
                           << PresentationSlot::seriesSplitSheet << u"seriesSplitSheet"_s;
}

void tst_SeriesResultBanner::textAndSheetPerKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(PresentationSlot, slot);
    QFETCH(QString, sheetName);
    ContentView &view = m_f->signedIn();
    // Without a row there must be no banner, or the check after record() would prove nothing.
    QVERIFY(!m_f->bannerShown());
    record(kind, m_f->series, SeriesSheetWindowFixture::seriesTitle);
    QVERIFY(m_f->bannerShown());
    QCOMPARE(m_f->bannerText(), text);
    // The static text is checked against the literal here, which lets goesWithItsRow() use it as
    // its expected value.
    QCOMPARE(SeriesResultBanner::text(kind), text);

    SeriesOperationSheet *sheet = openFromBanner(slot);
    QVERIFY(sheet);
    QCOMPARE(sheet->objectName(), sheetName);
    QCOMPARE(sheet->mode(), SeriesOperationSheet::Mode::resultCheck);
    // The cached series, not a stand-in: the first cached record of it.
    const auto event = m_f->sheets().event(slot);
    QVERIFY(event);
    // Both sides are shared pointers, so this compares addresses: the sheet must hold the very
    // record the context returns for that key, not an equal copy.
    QCOMPARE(m_f->context->fetchByKey<CalendarEventRecord>(event->remoteKey()), event);
    QCOMPARE(CalendarSeriesGuard::seriesID(*event), m_f->series);
    QCOMPARE(view.presentations().presentedIdentity(slot), event->remoteKey());

    // Closing has to clear both the presented identity and the event kept for the slot.
    QTest::mouseClick(sheetButton(*sheet, u"operationSheetCloseButton"_s), Qt::LeftButton);
    QVERIFY(!view.presentations().presentedIdentity(slot));
    QVERIFY(!m_f->sheets().event(slot));
    // Closing settles nothing: the row and its banner stay.
    QVERIFY(m_f->bannerShown());
}

void tst_SeriesResultBanner::rowWithoutCachedEventOpensThroughATransientRecord()
{
    m_f->signedIn();
    const QString gone = u"retiredseries01"_s;
    // The title contains an ampersand and tags, and the event must carry it over unchanged.
    const auto row = record(PendingCalendarKind::seriesDelete, gone, u"終わった & <b>会</b>"_s);
    const qsizetype cached = m_f->context->count<CalendarEventRecord>();

    SeriesOperationSheet *sheet = openFromBanner(PresentationSlot::seriesDeleteSheet);
    QVERIFY(sheet);
    QCOMPARE(sheet->mode(), SeriesOperationSheet::Mode::resultCheck);
    const auto event = m_f->sheets().event(PresentationSlot::seriesDeleteSheet);
    QVERIFY(event);
    QCOMPARE(event->remoteKey(), row->eventRemoteKey());
    QCOMPARE(event->calendarID(), row->calendarID());
    QCOMPARE(event->remoteID(), gone);
    QCOMPARE(event->title(), row->title());
    // The row has a start time, but the transient event is left without one; key, calendar, id and
    // title are all that is compared with the row.
    QVERIFY(!event->startAt());
    // Never stored, not even by a later save.
    m_f->context->save();
    QVERIFY(!m_f->context->fetchByKey<CalendarEventRecord>(row->eventRemoteKey()));
    QCOMPARE(m_f->context->count<CalendarEventRecord>(), cached);
    sheet->reject();
}

// Event IDs are unique within a calendar only: a row of one calendar never
// opens the sheet over an event of another that happens to share its ID.
void tst_SeriesResultBanner::rowOpensItsEventInItsOwnCalendar()
{
    m_f->signedIn();
    const QString team = u"team@example.com"_s;
    m_f->addCalendar(team, u"チーム"_s, u"owner"_s);
    // Same remote ID as the seeded series but another calendar, which gives it a different remote
    // key. A lookup by ID alone could return either of the two.
    const auto namesake = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(team, m_f->series), team, m_f->series, u"同名の予定"_s,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, std::nullopt,
        std::nullopt, std::nullopt);
    m_f->context->insert(namesake);
    const QDateTime at(QDate(2025, 3, 24), QTime(1, 0), Qt::UTC);
    // Built by hand because record() ties its rows to accountA, while this one has to belong to
    // the team calendar.
    m_f->context->insert(std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesDelete, team, namesake->remoteKey(), m_f->series,
        namesake->title(), at, at.addSecs(3600), false, std::nullopt));
    m_f->context->save();

    SeriesOperationSheet *sheet = openFromBanner(PresentationSlot::seriesDeleteSheet);
    QVERIFY(sheet);
    QCOMPARE(m_f->sheets().event(PresentationSlot::seriesDeleteSheet), namesake);
    sheet->reject();
}

void tst_SeriesResultBanner::hiddenWhenSignedOut()
{
    ContentView &view = m_f->signedIn();
    record(PendingCalendarKind::seriesTrim, m_f->series, SeriesSheetWindowFixture::seriesTitle);
    QVERIFY(m_f->bannerShown());
    view.signOut();
    // Signing out is waited for, since the state need not have changed by the time signOut()
    // returns.
    QVERIFY(m_f->waitForState(SeriesSheetWindowFixture::Case::signedOut));
    QVERIFY(!m_f->bannerShown());
}

void tst_SeriesResultBanner::goesWithItsRow()
{
    m_f->signedIn();
    const auto first =
        record(PendingCalendarKind::seriesTrim, m_f->series, SeriesSheetWindowFixture::seriesTitle);
    // Two rows for the same event with the same times, differing in kind only. The banner shows
    // one at a time: the trim while both are stored, then the edit once the trim row is removed.
    const auto second = record(PendingCalendarKind::seriesUpdate, m_f->series,
                               SeriesSheetWindowFixture::seriesTitle);
    QCOMPARE(m_f->bannerText(), SeriesResultBanner::text(PendingCalendarKind::seriesTrim));
    m_f->context->remove(first);
    m_f->context->save();
    QCOMPARE(m_f->bannerText(), SeriesResultBanner::text(PendingCalendarKind::seriesUpdate));
    m_f->context->remove(second);
    m_f->context->save();
    QVERIFY(!m_f->bannerShown());
}

void tst_SeriesResultBanner::restartOpensTheResultCheckWithoutLoading_data()
{
    QTest::addColumn<PresentationSlot>("slot");
    // `route` is the call the fault is set on, `action` the object name of the button that sends
    // it. The trim goes out as a patch, not a delete, because the earlier part of the series
    // stays.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("bannerText");
    QTest::newRow("whole-series delete")
        << PresentationSlot::seriesDeleteSheet << u"calendar.events.delete"_s
        << u"seriesDeleteButton"_s << u"シリーズ全体の削除結果を確認してください"_s;
    QTest::newRow("trim") << PresentationSlot::seriesTrimSheet << u"calendar.events.patch"_s
                          << u"seriesTrimButton"_s << u"今回以降の削除結果を確認してください"_s;
}

void tst_SeriesResultBanner::restartOpensTheResultCheckWithoutLoading()
{
    QFETCH(PresentationSlot, slot);
    QFETCH(QString, route);
    QFETCH(QString, action);
    QFETCH(QString, bannerText);
    m_f->signedIn();
    m_f->sheets().open(slot, m_f->selected());
    QPointer<SeriesOperationSheet> sheet = m_f->sheets().sheet(slot);
    QVERIFY(sheet);
    QVERIFY(waitUntilIdle(sheet));
    // The fake carries out the write but drops the reply, so the app cannot know whether it took
    // effect. That is what leaves the row and puts the sheet into its result check.
    m_f->fake->injectFault(route, FakeFault::applyThenDrop());
    // The confirmation comes before the button is tried, as canPress() has to hold for the click
    // that follows.
    confirmDeletion(*sheet, SeriesSheetWindowFixture::seriesTitle);
    QVERIFY(canPress(*sheet, action));
    QTest::mouseClick(sheetButton(*sheet, action), Qt::LeftButton);
    QVERIFY(waitUntilIdle(sheet));
    QCOMPARE(sheet->mode(), SeriesOperationSheet::Mode::resultCheck);
    QVERIFY(m_f->bannerShown());
    QCOMPARE(m_f->bannerText(), bannerText);

    // The view is taken from restart(), not from signedIn(), so the checks below read the window
    // that stands after the restart.
    ContentView &view = m_f->restart();
    QVERIFY(m_f->bannerShown());
    QCOMPARE(m_f->bannerText(), bannerText);
    // Counted after the restart, so its own requests are left out. The equal count below shows
    // that opening the sheet from the banner asks the server nothing.
    const qsizetype requestsBefore = m_f->fake->requests().size();
    sheet = openFromBanner(slot);
    QVERIFY(sheet);
    QCOMPARE(sheet->mode(), SeriesOperationSheet::Mode::resultCheck);
    QCOMPARE(m_f->fake->requests().size(), requestsBefore);

    // The check reads Google, finds the write applied, and settles the row.
    const int revision = view.state().calendarDataRevision();
    QVERIFY(canPress(*sheet, u"resultCheckButton"_s));
    QTest::mouseClick(sheetButton(*sheet, u"resultCheckButton"_s), Qt::LeftButton);
    // The sheet closes by itself once the check has settled the row; nothing here presses its
    // close button.
    QVERIFY(spinUntil([&] { return !view.presentations().presentedIdentity(slot); }));
    QCOMPARE(view.state().calendarDataRevision(), revision + 1);
    QVERIFY(m_f->rows().isEmpty());
    QVERIFY(!m_f->bannerShown());
    // One request on the route over the whole test: neither the restart nor the result check sent
    // the write again.
    QCOMPARE(m_f->fake->requestCount(route), 1);
}

QTEST_MAIN(tst_SeriesResultBanner)
#include "tst_SeriesResultBanner.moc"
