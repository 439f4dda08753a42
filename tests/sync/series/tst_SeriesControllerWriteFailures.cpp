// Where a failure of a recorded series write falls decides what becomes of
// its row: before the write only a refusal the operation names removes it;
// once Google took the write, no failure does.

#include "SeriesControllerTesting.h"

#include "model/CalendarSeriesSplitWriteError.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesDeleteController.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesMetadataController.h"
#include "sync/series/CalendarSeriesSplitController.h"
#include "sync/series/CalendarSeriesTrimController.h"
#include "sync/series/CalendarSeriesTrimError.h"

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(FakeFault)

namespace {

// Selects which of the four controllers the helpers below talk to, so one test body can cover
// several operations.
enum class Operation { remove, trim, edit, split };

const QString getRoute = u"calendar.events.get"_s;
const QString calendarListRoute = u"calendar.calendarList.list"_s;
const QString eventsListRoute = u"calendar.events.list"_s;
// Differs from the title the master is seeded with in init, so a retitle can be told from no
// change.
const QString newTitle = u"定例"_s;

// The requests that write, whatever the operation.
int writes(const FakeGoogle &fake)
{
    // Summing all three routes lets a test claim that nothing was written, or exactly one thing,
    // without knowing which request an operation uses.
    return fake.requestCount(u"calendar.events.insert"_s) +
           fake.requestCount(u"calendar.events.patch"_s) +
           fake.requestCount(u"calendar.events.delete"_s);
}

// The sentence each operation shows when it cannot tell whether Google took the write. The edit's
// comes from its controller, the others from their error types.
QString uncertainText(Operation operation)
{
    switch (operation) {
    case Operation::remove:
        return CalendarSeriesDeleteError::sentence(CalendarSeriesDeleteError::Case::uncertain);
    case Operation::trim:
        return CalendarSeriesTrimError::sentence(CalendarSeriesTrimError::Case::uncertain);
    case Operation::edit:
        return CalendarSeriesMetadataController::uncertainText();
    case Operation::split:
        return CalendarSeriesSplitWriteError::sentence(
            CalendarSeriesSplitWriteError::Case::uncertain);
    }
    // Reached only by a value outside the enum. With no default label in the switch, compilers can
    // warn when a new operation is missing here; the helpers below follow the same pattern.
    return {};
}

} // namespace

// Lets the operation be a column of the data tables.
Q_DECLARE_METATYPE(Operation)

class tst_SeriesControllerWriteFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readFailureAfterTheWriteLeavesItOpen_data();
    void readFailureAfterTheWriteLeavesItOpen();
    void listingFailureBeforeTheWrite_data();
    void listingFailureBeforeTheWrite();

private:
    // Loads the operation's sheet; false when it offers nothing to confirm.
    bool load(Operation operation);
    // Confirms what was loaded, as the sheet's button does.
    bool write(Operation operation);
    // Runs the later check on a recorded operation, which settles it from Google's state instead
    // of writing again.
    bool confirmResult(Operation operation);
    // Whether the sheet still holds what it loaded, for a later attempt.
    bool keepsItsPlan(Operation operation) const;
    void expectTrimmed() const;
    void expectRetitled() const;

    // The controllers are built on this fixture's engine and clock, so cleanup resets them before
    // it.
    std::unique_ptr<SeriesControllerFixture> m_f;
    std::shared_ptr<CalendarSeriesDeleteController> m_delete;
    std::shared_ptr<CalendarSeriesTrimController> m_trim;
    std::shared_ptr<CalendarSeriesMetadataController> m_edit;
    std::shared_ptr<CalendarSeriesSplitController> m_split;
};

void tst_SeriesControllerWriteFailures::init()
{
    m_f = std::make_unique<SeriesControllerFixture>();
    m_f->seedWeekly();
    // Puts the master itself in the cache, because expectRetitled reads the cached master's title
    // after the edit.
    auto master = std::make_shared<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(SeriesControllerFixture::account, m_f->series),
        SeriesControllerFixture::account, m_f->series, u"週次"_s, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    m_f->context->insert(master);
    m_f->context->save();
    // All four are built for each row although a row uses just one. The idle ones keep an empty
    // message, which the tests rely on when they join the messages together.
    m_delete = std::make_shared<CalendarSeriesDeleteController>(*m_f->engine, false, *m_f->clock);
    m_trim = std::make_shared<CalendarSeriesTrimController>(*m_f->engine, false, *m_f->clock);
    m_edit = std::make_shared<CalendarSeriesMetadataController>(*m_f->engine, false, *m_f->clock);
    m_split = std::make_shared<CalendarSeriesSplitController>(*m_f->engine, false, *m_f->clock);
}

void tst_SeriesControllerWriteFailures::cleanup()
{
    m_delete.reset();
    m_trim.reset();
    m_edit.reset();
    m_split.reset();
    m_f.reset();
}

// A false result means the controller offered no preview or plan. The tests stop there, since
// write dereferences what was loaded for delete and trim.
bool tst_SeriesControllerWriteFailures::load(Operation operation)
{
    const auto event = m_f->selected();
    auto &context = *m_f->context;
    switch (operation) {
    case Operation::remove:
        finish(m_delete->load(event, context, m_f->tokenProvider(), m_f->isCurrent()));
        return m_delete->preview().has_value();
    case Operation::trim:
        finish(m_trim->load(event, context, m_f->tokenProvider(), m_f->isCurrent()));
        return m_trim->plan().has_value();
    case Operation::edit:
        finish(m_edit->load(event, context, m_f->tokenProvider(), m_f->isCurrent()));
        return m_edit->preview().has_value();
    case Operation::split:
        // The split also needs to be told the calendar, here and in its save and confirm calls;
        // the seeded account serves as that calendar.
        finish(m_split->load(event, SeriesControllerFixture::account, context, m_f->tokenProvider(),
                             m_f->isCurrent()));
        return m_split->plan().has_value();
    }
    return false;
}

bool tst_SeriesControllerWriteFailures::write(Operation operation)
{
    const auto event = m_f->selected();
    auto &context = *m_f->context;
    switch (operation) {
    case Operation::remove:
        // Delete and trim are handed back the very preview or plan that was loaded, as if the user
        // had confirmed what was on screen.
        return finish(m_delete->deleteSeries(event, *m_delete->preview(), context,
                                             m_f->tokenProvider(), m_f->isCurrent()));
    case Operation::trim:
        return finish(m_trim->commit(event, *m_trim->plan(), context, m_f->tokenProvider(),
                                     m_f->isCurrent()));
    case Operation::edit:
        // Edit and split take the new field values instead of a plan, and only the title is filled
        // in.
        return finish(m_edit->save(event, newTitle, QString(), QString(), context,
                                   m_f->tokenProvider(), m_f->isCurrent()));
    case Operation::split:
        return finish(m_split->save(event, newTitle, QString(), QString(),
                                    SeriesControllerFixture::account, context, m_f->tokenProvider(),
                                    m_f->isCurrent()));
    }
    return false;
}

bool tst_SeriesControllerWriteFailures::confirmResult(Operation operation)
{
    const auto event = m_f->selected();
    auto &context = *m_f->context;
    switch (operation) {
    case Operation::remove:
        return finish(
            m_delete->confirmResult(event, context, m_f->tokenProvider(), m_f->isCurrent()));
    case Operation::trim:
        return finish(
            m_trim->confirmResult(event, context, m_f->tokenProvider(), m_f->isCurrent()));
    case Operation::edit:
        return finish(
            m_edit->confirmResult(event, context, m_f->tokenProvider(), m_f->isCurrent()));
    case Operation::split:
        return finish(m_split->confirmResult(event, SeriesControllerFixture::account, context,
                                             m_f->tokenProvider(), m_f->isCurrent()));
    }
    return false;
}

bool tst_SeriesControllerWriteFailures::keepsItsPlan(Operation operation) const
{
    switch (operation) {
    case Operation::remove:
        return m_delete->preview().has_value();
    case Operation::trim:
        return m_trim->plan().has_value();
    case Operation::edit:
        return m_edit->preview().has_value();
    case Operation::split:
        // The split is asked for a pending operation rather than for its plan, unlike the other
        // three.
        return m_split->hasPending();
    }
    return false;
}

// Checks both sides: the selected occurrence is gone from the cache, and Google expands the series
// to three instances, those before the fourth start where the trim cuts.
void tst_SeriesControllerWriteFailures::expectTrimmed() const
{
    QVERIFY(m_f->selected()->isDeleted());
    QCOMPARE(m_f->store().instances(SeriesControllerFixture::account, m_f->series, {}).size(), 3);
}

// Checks both sides too: the cached master and Google's event must carry the new title.
void tst_SeriesControllerWriteFailures::expectRetitled() const
{
    QCOMPARE(m_f->cached(m_f->series)->title(), newTitle);
    QCOMPARE(m_f->store()
                 .event(SeriesControllerFixture::account, m_f->series)
                 .value(u"summary"_s)
                 .toString(),
             newTitle);
}

// Two operations with three faults each give six rows. As an answer to the write itself these
// statuses could pass for a refusal; here they hit the read that follows a successful PATCH, so
// they say nothing against the write.
void tst_SeriesControllerWriteFailures::readFailureAfterTheWriteLeavesItOpen_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<FakeFault>("fault");

    const std::pair<const char *, Operation> operations[] = {
        {"trim", Operation::trim}, {"whole-series edit", Operation::edit}};
    for (const auto &[name, operation] : operations) {
        QTest::addRow("%s, 401", name) << operation << FakeFault::googleError(401);
        QTest::addRow("%s, 403 rate limit", name)
            << operation << FakeFault::googleError(403, u"rateLimitExceeded"_s);
        QTest::addRow("%s, 404", name) << operation << FakeFault::googleError(404);
    }
}

void tst_SeriesControllerWriteFailures::readFailureAfterTheWriteLeavesItOpen()
{
    QFETCH(Operation, operation);
    QFETCH(FakeFault, fault);

    // Loads before the hook is set, so the reads made for the sheet cannot meet the fault.
    QVERIFY(load(operation));
    // The first read after the PATCH is the read-back that proves it.
    m_f->onRequest(u"calendar.events.patch"_s,
                   [this, fault] { m_f->fake->injectFault(getRoute, fault); });
    QVERIFY(!write(operation));

    // Only one of the two controllers was used and the other's message is empty, so the joined
    // text is that of the operation under test.
    QCOMPARE(m_trim->errorMessageText() + m_edit->errorMessageText(), uncertainText(operation));
    // The sheet keeps what it loaded because the outcome is still open.
    QVERIFY(keepsItsPlan(operation));
    const auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->seriesOperationState(), u"unknown"_s);
    QVERIFY(stored.first()->lastError());
    // The user sees only the uncertain sentence; the actual status, such as 401, must survive in
    // the row's last error.
    QVERIFY(stored.first()->lastError()->contains(QString::number(fault.status)));

    // Once reads work again the check finds the write and settles it.
    QVERIFY(confirmResult(operation));
    QCOMPARE(m_f->reopened()->count<PendingCalendarMutation>(), 0);
    // Counts the whole run, so it also shows that the check settled the row without writing a
    // second time.
    QCOMPARE(writes(*m_f->fake), 1);
    if (operation == Operation::trim)
        expectTrimmed();
    else
        expectRetitled();
}

// Four operations with two failing listings each give eight rows. Refused means that the failure
// ends the operation and removes its row; the split is the exception and keeps its row for later.
void tst_SeriesControllerWriteFailures::listingFailureBeforeTheWrite_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refused");

    const std::tuple<const char *, Operation, bool> operations[] = {
        {"whole-series delete", Operation::remove, true},
        {"trim", Operation::trim, true},
        {"whole-series edit", Operation::edit, true},
        {"split", Operation::split, false}};
    for (const auto &[name, operation, refused] : operations) {
        QTest::addRow("%s, calendar list 503", name)
            << operation << calendarListRoute << 503 << refused;
        QTest::addRow("%s, exceptions listing 401", name)
            << operation << eventsListRoute << 401 << refused;
    }
}

void tst_SeriesControllerWriteFailures::listingFailureBeforeTheWrite()
{
    QFETCH(Operation, operation);
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(bool, refused);

    QVERIFY(load(operation));
    // The listing fails in the rebuild of Google's state that follows the recording.
    auto armed = std::make_shared<QMetaObject::Connection>();
    *armed =
        connect(m_f->context.get(), &ModelContext::changed, this, [this, armed, route, status] {
            // The context can report changes before the operation is recorded. Waiting for a row
            // keeps the fault away from anything that precedes the recording.
            if (m_f->rows().isEmpty())
                return;
            // Disconnecting first makes this fire once; later changes to the context would
            // otherwise inject the fault again.
            disconnect(*armed);
            m_f->fake->injectFault(route, FakeFault::googleError(status));
        });
    QVERIFY(!write(operation));

    // The failure came before the write, so Google must have received no insert, patch or delete,
    // whichever operation ran.
    QCOMPARE(writes(*m_f->fake), 0);
    QVERIFY(m_f->fake->requestCount(route) > 0);
    // Three of the four messages are empty, so the joined text belongs to the controller that ran.
    const QString message = m_delete->errorMessageText() + m_trim->errorMessageText() +
                            m_edit->errorMessageText() + m_split->errorMessageText();
    const auto stored = m_f->reopened()->fetch<PendingCalendarMutation>();
    if (refused) {
        // A refused operation shows the plain HTTP description, for instance that of 503, and
        // leaves neither row nor plan; a new attempt starts with a load.
        QCOMPARE(message, CalendarSyncError::http(status).description());
        QVERIFY(stored.isEmpty());
        QVERIFY(!keepsItsPlan(operation));
    } else {
        // The split reports uncertainty and keeps its row although nothing was written. The HTTP
        // description goes into the row's last error instead of the message.
        QCOMPARE(message, uncertainText(operation));
        QCOMPARE(stored.size(), 1);
        // The state stays at the step the split had recorded and does not become unknown, as it
        // does after a failed read-back.
        QCOMPARE(stored.first()->seriesOperationState(), u"creatingFuture"_s);
        QCOMPARE(stored.first()->lastError(),
                 std::optional(CalendarSyncError::http(status).description()));
    }
    // Holds for all four operations: a failure before the write must not touch the cached
    // occurrence.
    QVERIFY(!m_f->selected()->isDeleted());
}

// A core application is enough: the controllers need an event loop but no window system.
QTEST_GUILESS_MAIN(tst_SeriesControllerWriteFailures)
#include "tst_SeriesControllerWriteFailures.moc"
