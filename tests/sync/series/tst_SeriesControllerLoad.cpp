/*
 * Checks that series controllers turn down unsuitable input without sending Google a request. Each
 * test gets a new fixture with a weekly series; the refusal table alters one local condition, runs
 * a controller's load and compares the message shown. The other tests load successfully first,
 * then offer a foreign plan or texts that amount to no valid change. Recorded requests are cleared
 * just before the step under test, so the empty list at the end speaks for that step alone.
 */
#include "SeriesControllerTesting.h"

#include "sync/series/CalendarSeriesDeleteController.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesMetadataController.h"
#include "sync/series/CalendarSeriesSplitController.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "sync/series/CalendarSeriesTrimController.h"
#include "sync/series/CalendarSeriesTrimError.h"

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Kind { remove, trim, edit, split };
// One local condition per value, applied by prepare(). The exception is signedOut, which
// refusals() applies by passing an empty account.
enum class Setup {
    plain,
    locallyDeleted,
    recurrenceNotSynced,
    seriesMaster,
    localID,
    pendingEdit,
    signedOut
};

// Shortens the table below. The metadata controller's refusals are compared with these sentences
// too, not just those of the delete controller.
QString deleteText(CalendarSeriesDeleteError::Case errorCase)
{
    return CalendarSeriesDeleteError::sentence(errorCase);
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Setup)

// What every controller's load refuses before it asks Google anything.
class tst_SeriesControllerLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every data row, so a record changed for one row
    // cannot affect the next.
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void commitWithAnotherPlanDoesNothing();
    void saveNeedsARealChange_data();
    void saveNeedsARealChange();

private:
    std::shared_ptr<CalendarEventRecord> prepare(Setup setup);
    std::unique_ptr<SeriesControllerFixture> m_f;
};

void tst_SeriesControllerLoad::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly();
}

void tst_SeriesControllerLoad::cleanup()
{
    m_f.reset();
}

// Returns the event to load after putting the store into the wanted state. Every condition goes
// through the final save.
std::shared_ptr<CalendarEventRecord> tst_SeriesControllerLoad::prepare(Setup setup)
{
    auto event = m_f->selected();
    switch (setup) {
    case Setup::plain:
    case Setup::signedOut:
        break;
    case Setup::locallyDeleted:
        // The fixture's clock is used instead of the system time, so the stored time agrees with
        // the clock the controllers are given.
        event->setLocalDeletedAt(m_f->clock->now());
        break;
    case Setup::recurrenceNotSynced:
        event->setRecurrenceSynced(false);
        break;
    case Setup::seriesMaster:
        // A record without a recurring event id is not an occurrence of a series, which makes it
        // look like the series' own master.
        event->setRecurringEventID(std::nullopt);
        break;
    case Setup::localID:
        // Built in memory and not inserted into the context. The series id and the synced flag are
        // set afterwards so that the missing link or an unsynced recurrence cannot be what causes
        // the refusal; the local id remains.
        event = std::make_shared<CalendarEventRecord>(
            u"primary|local-1"_s, SeriesControllerFixture::account, u"local-1"_s, u"週次"_s,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, std::nullopt,
            std::nullopt, std::nullopt);
        event->setRecurringEventID(m_f->series);
        event->setRecurrenceSynced(true);
        break;
    case Setup::pendingEdit: {
        // This adds a pending row and changes no event record, so the refusal has to come from
        // looking at the stored mutations. The occurrence is found by its id, 01:00 UTC on 17
        // March.
        const auto other = m_f->cached(m_f->series + u"_20250317T010000Z"_s);
        m_f->context->insert(std::make_shared<PendingCalendarMutation>(
            PendingCalendarKind::update, other->calendarID(), other->remoteKey(), other->remoteID(),
            other->title(), m_f->clock->now(), m_f->clock->now(), false, std::nullopt,
            m_f->clock->now()));
        break;
    }
    }
    // Saved before the load, so the controllers meet the condition as stored data.
    m_f->context->save();
    return event;
}

void tst_SeriesControllerLoad::refusals_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");

    // Expected texts come from the error types themselves, so rewording a sentence does not break
    // the table. The pending sentence is shared by all four operations, while trim and split have
    // their own for an unsupported event.
    const QString unsafe = deleteText(CalendarSeriesDeleteError::Case::unsafe);
    const QString pending = deleteText(CalendarSeriesDeleteError::Case::pending);
    const QString trimUnsupported =
        CalendarSeriesTrimError::sentence(CalendarSeriesTrimError::Case::unsupported);
    const QString splitUnsupported =
        CalendarSeriesSplitError::sentence(CalendarSeriesSplitError::Case::unsupported);
    const QString splitChanged =
        CalendarSeriesSplitError::sentence(CalendarSeriesSplitError::Case::changed);

    QTest::newRow("delete, recurrence not synced")
        << Kind::remove << Setup::recurrenceNotSynced << unsafe;
    QTest::newRow("delete, local event") << Kind::remove << Setup::localID << unsafe;
    QTest::newRow("delete, pending edit") << Kind::remove << Setup::pendingEdit << pending;
    QTest::newRow("trim, deleted here") << Kind::trim << Setup::locallyDeleted << trimUnsupported;
    QTest::newRow("trim, recurrence not synced")
        << Kind::trim << Setup::recurrenceNotSynced << trimUnsupported;
    QTest::newRow("trim, the master") << Kind::trim << Setup::seriesMaster << trimUnsupported;
    QTest::newRow("trim, local event") << Kind::trim << Setup::localID << trimUnsupported;
    QTest::newRow("trim, pending edit") << Kind::trim << Setup::pendingEdit << pending;
    QTest::newRow("edit, deleted here") << Kind::edit << Setup::locallyDeleted << unsafe;
    QTest::newRow("edit, recurrence not synced")
        << Kind::edit << Setup::recurrenceNotSynced << unsafe;
    QTest::newRow("edit, local event") << Kind::edit << Setup::localID << unsafe;
    QTest::newRow("edit, pending edit") << Kind::edit << Setup::pendingEdit << pending;
    QTest::newRow("split, deleted here")
        << Kind::split << Setup::locallyDeleted << splitUnsupported;
    QTest::newRow("split, recurrence not synced")
        << Kind::split << Setup::recurrenceNotSynced << splitUnsupported;
    QTest::newRow("split, the master") << Kind::split << Setup::seriesMaster << splitUnsupported;
    QTest::newRow("split, pending edit") << Kind::split << Setup::pendingEdit << pending;
    // Only the split's load takes an account, so this condition has a row for that operation
    // alone. It expects the "changed" sentence, not the "unsupported" one.
    QTest::newRow("split, signed out") << Kind::split << Setup::signedOut << splitChanged;
}

void tst_SeriesControllerLoad::refusals()
{
    QFETCH(Kind, kind);
    QFETCH(Setup, setup);
    QFETCH(QString, message);

    const auto event = prepare(setup);
    // Cleared after prepare(), so that requests from setting up the fixture do not count against
    // the load.
    m_f->fake->clearRequests();
    auto &context = *m_f->context;
    const auto token = m_f->tokenProvider();
    const auto current = m_f->isCurrent();
    QString shown;
    bool planned = false;
    // The controllers have different load signatures and name their result plan or preview, so
    // each case reduces its own to the same two values, `shown` and `planned`.
    switch (kind) {
    case Kind::remove: {
        auto controller =
            std::make_shared<CalendarSeriesDeleteController>(*m_f->engine, false, *m_f->clock);
        finish(controller->load(event, context, token, current));
        shown = controller->errorMessageText();
        planned = controller->preview().has_value();
        break;
    }
    case Kind::trim: {
        auto controller =
            std::make_shared<CalendarSeriesTrimController>(*m_f->engine, false, *m_f->clock);
        finish(controller->load(event, context, token, current));
        shown = controller->errorMessageText();
        planned = controller->plan().has_value();
        break;
    }
    case Kind::edit: {
        auto controller =
            std::make_shared<CalendarSeriesMetadataController>(*m_f->engine, false, *m_f->clock);
        finish(controller->load(event, context, token, current));
        shown = controller->errorMessageText();
        planned = controller->preview().has_value();
        break;
    }
    case Kind::split: {
        auto controller =
            std::make_shared<CalendarSeriesSplitController>(*m_f->engine, false, *m_f->clock);
        // An empty account stands for being signed out; for the other conditions the fixture's
        // account is passed, so the account is not what gets refused.
        const QString account = setup == Setup::signedOut ? QString() : m_f->account;
        finish(controller->load(event, account, context, token, current));
        shown = controller->errorMessageText();
        planned = controller->plan().has_value();
        break;
    }
    }
    QCOMPARE(shown, message);
    // A message alone is not enough: a plan left in place beside it could still be committed.
    QVERIFY(!planned);
    QVERIFY(m_f->fake->requests().isEmpty());
}

// A commit has to carry the plan that the controller currently holds.
void tst_SeriesControllerLoad::commitWithAnotherPlanDoesNothing()
{
    auto controller =
        std::make_shared<CalendarSeriesTrimController>(*m_f->engine, false, *m_f->clock);
    finish(
        controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
    QVERIFY(controller->plan());
    // A copy that differs in nothing but its operation id, so that field alone must be enough to
    // turn the commit down.
    CalendarSeriesTrimPlan other = *controller->plan();
    other.operationID = u"another"_s;
    m_f->fake->clearRequests();
    QVERIFY(!finish(controller->commit(m_f->selected(), other, *m_f->context, m_f->tokenProvider(),
                                       m_f->isCurrent())));
    // Unlike a refused load, this ends silently: commit returns false and sets no error. No
    // request goes out and no row is recorded.
    QVERIFY(!controller->errorMessage());
    QVERIFY(m_f->fake->requests().isEmpty());
    QVERIFY(m_f->rows().isEmpty());
}

void tst_SeriesControllerLoad::saveNeedsARealChange_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("title");

    // U+3000 is the ideographic space used in Japanese text, so the blank check has to cover more
    // than ASCII white space.
    QTest::newRow("edit, title of white space") << false << u" \n\u3000"_s;
    QTest::newRow("split, title of white space") << true << u" \n"_s;
    // The title is the loaded one and the test passes empty notes and location, so the save would
    // create a future series with unchanged texts.
    QTest::newRow("split, texts as loaded") << true << u"週次"_s;
}

void tst_SeriesControllerLoad::saveNeedsARealChange()
{
    QFETCH(bool, split);
    QFETCH(QString, title);
    // Starts as true so that the last check passes only when save() really reported false.
    bool saved = true;
    QString shown;
    if (split) {
        auto controller =
            std::make_shared<CalendarSeriesSplitController>(*m_f->engine, false, *m_f->clock);
        finish(controller->load(m_f->selected(), m_f->account, *m_f->context, m_f->tokenProvider(),
                                m_f->isCurrent()));
        // The load is expected to talk to Google, so its requests are dropped before the save is
        // judged.
        m_f->fake->clearRequests();
        saved = finish(controller->save(m_f->selected(), title, QString(), QString(), m_f->account,
                                        *m_f->context, m_f->tokenProvider(), m_f->isCurrent()));
        shown = controller->errorMessageText();
        QCOMPARE(shown,
                 CalendarSeriesSplitError::sentence(CalendarSeriesSplitError::Case::changed));
    } else {
        auto controller =
            std::make_shared<CalendarSeriesMetadataController>(*m_f->engine, false, *m_f->clock);
        finish(controller->load(m_f->selected(), *m_f->context, m_f->tokenProvider(),
                                m_f->isCurrent()));
        m_f->fake->clearRequests();
        saved = finish(controller->save(m_f->selected(), title, QString(), QString(), *m_f->context,
                                        m_f->tokenProvider(), m_f->isCurrent()));
        // The metadata controller reports the delete error's "changed" sentence, whereas the split
        // has a sentence of its own for the same case.
        QCOMPARE(controller->errorMessageText(),
                 deleteText(CalendarSeriesDeleteError::Case::changed));
    }
    QVERIFY(!saved);
    QVERIFY(m_f->fake->requests().isEmpty());
    // No row may be recorded either, since a leftover would count as a pending change and block
    // later operations on the series.
    QVERIFY(m_f->rows().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SeriesControllerLoad)
#include "tst_SeriesControllerLoad.moc"
