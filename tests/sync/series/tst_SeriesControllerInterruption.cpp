// Whatever interrupts a series operation, the series ends either as it was or
// exactly as an uninterrupted run leaves it, and no recorded row remains once
// the result check, the continuation and the discard have run.

#include "SeriesControllerTesting.h"

#include "fakegoogle/FakeEventFilter.h"
#include "fakegoogle/FakeGoogleError.h"
#include "sync/series/CalendarSeriesDeleteController.h"
#include "sync/series/CalendarSeriesMetadataController.h"
#include "sync/series/CalendarSeriesSplitController.h"
#include "sync/series/CalendarSeriesTrimController.h"

#include <QFile>
#include <QRandomGenerator>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// The numeric values matter: choose() shifts them into its random seed, so reordering Shape or
// Operation changes what a given seed picks.
enum class Shape { weeklyCount, dailyUntil, monthlyWithExceptions, weeklyAcrossDst };
enum class Operation { split, trim, edit, remove };
enum class Interruption { answerDropped, diedAfterApply, diedBeforeArrival };

// Used when the environment names no seed, so ordinary runs make the same choices each time.
constexpr quint32 defaultSeed = 20'250'301;
// The monthly rule has neither COUNT nor UNTIL, so the occurrence lists that get compared need a
// fixed end.
const QDateTime bound{QDate(2027, 1, 1), QTime(0, 0), Qt::UTC};

// toUInt() reports failure for an unset, empty, non-decimal or too large value, and the default
// then applies. A plain 0 parses and is used as the seed.
quint32 runSeed()
{
    bool ok = false;
    const quint32 fromEnvironment = qEnvironmentVariable("DORVIK_INTERRUPTION_SEED").toUInt(&ok);
    return ok ? fromEnvironment : defaultSeed;
}

// The names become parts of the data row names, so they have to differ from one another for a
// failing row to be identified.
QString shapeName(Shape shape)
{
    switch (shape) {
    case Shape::weeklyCount:
        return u"weekly-count"_s;
    case Shape::dailyUntil:
        return u"daily-until"_s;
    case Shape::monthlyWithExceptions:
        return u"monthly-exceptions"_s;
    case Shape::weeklyAcrossDst:
        return u"weekly-dst"_s;
    }
    return {};
}

// The enumerator is called remove because delete is a C++ keyword; the row name can still say
// "delete".
QString operationName(Operation operation)
{
    switch (operation) {
    case Operation::split:
        return u"split"_s;
    case Operation::trim:
        return u"trim"_s;
    case Operation::edit:
        return u"edit"_s;
    case Operation::remove:
        return u"delete"_s;
    }
    return {};
}

// Both "applied" cases change Google before the client loses the answer. They differ in which
// local store recovery starts from: the live one, or a copy taken at the request.
QString interruptionName(Interruption interruption)
{
    switch (interruption) {
    case Interruption::answerDropped:
        return u"applied, answer dropped"_s;
    case Interruption::diedAfterApply:
        return u"applied, then died"_s;
    case Interruption::diedBeforeArrival:
        return u"died before arrival"_s;
    }
    return {};
}

// The write requests of an operation, in the order it sends them.
QStringList writeRoutes(Operation operation)
{
    // The row's step is an index into this list, and the data function makes one step per entry.
    // The split has two, so with three interruptions it gives 6 rows per shape, while the other
    // operations give 3 each.
    switch (operation) {
    case Operation::split:
        return {u"calendar.events.insert"_s, u"calendar.events.patch"_s};
    case Operation::trim:
    case Operation::edit:
        return {u"calendar.events.patch"_s};
    case Operation::remove:
        return {u"calendar.events.delete"_s};
    }
    return {};
}

QJsonObject timed(const QString &dateTime, const QString &zone)
{
    return {{u"dateTime"_s, dateTime}, {u"timeZone"_s, zone}};
}

// Seeds the shape's series on the fixture's account and syncs the cache.
void seedShape(SeriesControllerFixture &f, Shape shape)
{
    // No location is seeded, so the last field of an untouched occurrence's signature is empty.
    QJsonObject body{{u"summary"_s, u"定例"_s}, {u"description"_s, u"議題"_s}};
    switch (shape) {
    case Shape::weeklyCount:
        // 3 March 2025 is a Monday, so the start itself satisfies BYDAY=MO and counts as the first
        // of the ten. The last falls on 5 May.
        body.insert(u"start"_s, timed(u"2025-03-03T10:00:00+09:00"_s, u"Asia/Tokyo"_s));
        body.insert(u"end"_s, timed(u"2025-03-03T11:00:00+09:00"_s, u"Asia/Tokyo"_s));
        body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO"_s});
        break;
    case Shape::dailyUntil:
        // 08:30 in Tokyo is 23:30 UTC on the day before. UNTIL is therefore 08:30 on 21 March in
        // Tokyo, and since that limit is inclusive the series runs from 5 to 21 March, 17
        // occurrences.
        body.insert(u"start"_s, timed(u"2025-03-05T08:30:00+09:00"_s, u"Asia/Tokyo"_s));
        body.insert(u"end"_s, timed(u"2025-03-05T09:00:00+09:00"_s, u"Asia/Tokyo"_s));
        body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=DAILY;UNTIL=20250320T233000Z"_s});
        break;
    case Shape::monthlyWithExceptions:
        body.insert(u"start"_s, timed(u"2025-03-10T10:00:00+09:00"_s, u"Asia/Tokyo"_s));
        body.insert(u"end"_s, timed(u"2025-03-10T11:00:00+09:00"_s, u"Asia/Tokyo"_s));
        body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=MONTHLY;BYMONTHDAY=10"_s});
        break;
    case Shape::weeklyAcrossDst:
        // The eight Sundays run from 23 February to 13 April 2025 and cross the clock change of 9
        // March. The local time stays 09:00, but the instant moves from 14:00 UTC on 2 March to
        // 13:00 UTC on 9 March, so code that adds whole weeks in UTC would miss the later
        // occurrences.
        body.insert(u"start"_s, timed(u"2025-02-23T09:00:00-05:00"_s, u"America/New_York"_s));
        body.insert(u"end"_s, timed(u"2025-02-23T10:00:00-05:00"_s, u"America/New_York"_s));
        body.insert(u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;COUNT=8;BYDAY=SU"_s});
        break;
    }
    const QString series = f.store().insertEvent(f.account, body).value(u"id"_s).toString();
    if (shape == Shape::monthlyWithExceptions) {
        // The list is taken once, before either change, so index 2 still means the third
        // occurrence after the second was edited. One exception carries its own title, the other
        // is cancelled.
        const auto instances = f.store().instances(f.account, series, {});
        const QString edited = instances.at(1).value(u"id"_s).toString();
        f.store().patchEvent(f.account, edited, {{u"summary"_s, u"臨時"_s}});
        f.store().deleteEvent(f.account, instances.at(2).value(u"id"_s).toString());
    }
    // The cache is synced last, after the exceptions exist, so that the controllers start from the
    // same series that the store holds.
    f.series = series;
    f.syncCache();
}

// What the seed picks for one shape and operation: the occurrence and the texts.
struct Choice
{
    // Zero-based index into the instances of the series. choose() yields 1 to 5, so the first
    // occurrence is not picked and something precedes the selected one.
    int occurrence = 1;
    QString title;
    QString notes;
    QString location;
};

// Depends on nothing but its arguments. The reference run and the interrupted run call it
// separately and must get the same choice, or their results could not be compared.
Choice choose(quint32 seed, Shape shape, Operation operation)
{
    // Shape and operation go into separate bits, so each pair gets its own random sequence. For
    // weeklyAcrossDst (3) and edit (2), the seed is XORed with 768 and 131072.
    QRandomGenerator random(seed ^ (quint32(shape) << 8) ^ (quint32(operation) << 16));
    // None of these titles equals the seeded one, so a saved title shows up in the signature even
    // when the notes and the location are drawn empty.
    static const QStringList titles{u"朝会"_s, u"振り返り"_s, u"勉強会"_s, u"1on1 & 相談"_s};
    static const QStringList notes{u"資料を持参"_s, QString(), u"議題\n二行目"_s};
    static const QStringList locations{u"会議室A"_s, QString(), u"オンライン"_s};
    // Expressions in a braced list are evaluated from left to right, so the four draws come in a
    // fixed order. Adding or moving a draw changes what existing seeds produce.
    return {1 + int(random.bounded(5)), titles.at(int(random.bounded(titles.size()))),
            notes.at(int(random.bounded(notes.size()))),
            locations.at(int(random.bounded(locations.size())))};
}

// What Google holds of the series: each active occurrence of the source and
// of the future series as "start|title|notes|location", and the number of
// active series masters (an orphan future series shows up there).
struct GoogleState
{
    QStringList source;
    QStringList future;
    int masters = 0;

    // The lists are compared element by element, so order and duplicates count as well as content.
    friend bool operator==(const GoogleState &, const GoogleState &) = default;
};

// Series ids are left out of the lines, which lets states from two separate fixtures be compared.
// An empty id, as for operations without a future series, gives an empty list.
QStringList signature(FakeCalendarStore &store, const QString &calendarID, const QString &seriesID)
{
    if (seriesID.isEmpty())
        return {};
    FakeEventFilter filter;
    filter.timeMax = bound;
    QList<QJsonObject> occurrences;
    // A split plans its future id before the insert is sent, so the id may name a series that the
    // store does not know. That counts as having no occurrences.
    try {
        occurrences = store.instances(calendarID, seriesID, filter);
    } catch (const FakeGoogleError &) {
        return {}; // never created
    }
    QStringList lines;
    for (const QJsonObject &occurrence : occurrences) {
        const QJsonObject start = occurrence.value(u"start"_s).toObject();
        const auto instant =
            QDateTime::fromString(start.value(u"dateTime"_s).toString(), Qt::ISODate);
        // Starts are written in UTC, so the same instant with another offset compares equal. A
        // start of 2025-03-10T10:00:00+09:00 becomes "2025-03-10T01:00:00Z|定例|議題|" while the
        // seeded texts are unchanged.
        lines.append(instant.toUTC().toString(Qt::ISODate) + u'|' +
                     occurrence.value(u"summary"_s).toString() + u'|' +
                     occurrence.value(u"description"_s).toString() + u'|' +
                     occurrence.value(u"location"_s).toString());
    }
    return lines;
}

GoogleState googleState(SeriesControllerFixture &f, const QString &futureID)
{
    GoogleState state{signature(f.store(), f.account, f.series),
                      signature(f.store(), f.account, futureID), 0};
    // Counts over the whole calendar rather than by known id, so a series left behind under an
    // unexpected id is noticed too. Edited occurrences carry recurringEventId and are skipped.
    for (const QJsonObject &event : f.store().listEvents(f.account, {})) {
        if (event.value(u"status"_s).toString() != u"cancelled"_s &&
            !event.contains(u"recurringEventId"_s))
            ++state.masters;
    }
    return state;
}

QString describe(const GoogleState &state)
{
    return u"source ["_s + state.source.join(u", "_s) + u"] future ["_s +
           state.future.join(u", "_s) + u"] masters "_s + QString::number(state.masters);
}

// The four controllers behind one interface, so that a row can run any of them.
class OperationRun
{
public:
    using EventRow = std::shared_ptr<CalendarEventRecord>;

    // The fixture is kept by reference and must outlive the run; the choice is copied.
    OperationRun(Operation operation, SeriesControllerFixture &f, const Choice &choice)
        : m_operation(operation), m_f(f), m_choice(choice)
    {}

    // Loads and commits from `event`; returns false with the message when the
    // load refuses. `futureID` receives the split's planned future series.
    bool start(ModelContext &context, const EventRow &event, QString &futureID, QString &message)
    {
        // The results of save, commit and deleteSeries are ignored, because an injected fault may
        // make them fail. The return value says just whether the load produced a plan or preview.
        switch (m_operation) {
        case Operation::split: {
            auto controller = make<CalendarSeriesSplitController>();
            finish(controller->load(event, m_f.account, context, m_f.tokenProvider(),
                                    m_f.isCurrent()));
            if (!controller->plan())
                return refuse(*controller, message);
            // Taken before the save, so the caller can look for the future series even if the save
            // is cut off and no plan remains. It is read again afterwards in case the plan was
            // replaced.
            futureID = controller->plan()->futureID;
            finish(controller->save(event, m_choice.title, m_choice.notes, m_choice.location,
                                    m_f.account, context, m_f.tokenProvider(), m_f.isCurrent()));
            if (controller->plan())
                futureID = controller->plan()->futureID;
            return true;
        }
        case Operation::trim: {
            auto controller = make<CalendarSeriesTrimController>();
            finish(controller->load(event, context, m_f.tokenProvider(), m_f.isCurrent()));
            if (!controller->plan())
                return refuse(*controller, message);
            // The plan handed back is the one this controller has just loaded; a plan with another
            // operation id is turned down without a request.
            finish(controller->commit(event, *controller->plan(), context, m_f.tokenProvider(),
                                      m_f.isCurrent()));
            return true;
        }
        case Operation::edit: {
            auto controller = make<CalendarSeriesMetadataController>();
            finish(controller->load(event, context, m_f.tokenProvider(), m_f.isCurrent()));
            if (!controller->preview())
                return refuse(*controller, message);
            finish(controller->save(event, m_choice.title, m_choice.notes, m_choice.location,
                                    context, m_f.tokenProvider(), m_f.isCurrent()));
            return true;
        }
        case Operation::remove: {
            auto controller = make<CalendarSeriesDeleteController>();
            finish(controller->load(event, context, m_f.tokenProvider(), m_f.isCurrent()));
            if (!controller->preview())
                return refuse(*controller, message);
            finish(controller->deleteSeries(event, *controller->preview(), context,
                                            m_f.tokenProvider(), m_f.isCurrent()));
            return true;
        }
        }
        return false;
    }

    // What the sheet offers a recorded row, in order, on a fresh controller:
    // the result check, the continuation when offered, the discard.
    void recover(ModelContext &context, const EventRow &event)
    {
        // Without a recorded row there is nothing to settle, and the caller's comparison of
        // Google's state has to hold as it is.
        if (context.fetch<PendingCalendarMutation>().isEmpty())
            return;
        switch (m_operation) {
        case Operation::split: {
            auto controller = make<CalendarSeriesSplitController>();
            // Each stage runs only if the one before did not settle the operation. canContinue()
            // is asked after the result check, on the same controller, and the discard is the last
            // resort.
            if (finish(controller->confirmResult(event, m_f.account, context, m_f.tokenProvider(),
                                                 m_f.isCurrent())))
                return;
            if (controller->canContinue() &&
                finish(controller->continueSplit(event, m_f.account, context, m_f.tokenProvider(),
                                                 m_f.isCurrent())))
                return;
            discard(*controller, context, event);
            return;
        }
        // The remaining operations consist of a single write, so they have no continuation: either
        // the result check settles the row or it is discarded.
        case Operation::trim:
            check<CalendarSeriesTrimController>(context, event);
            return;
        case Operation::edit:
            check<CalendarSeriesMetadataController>(context, event);
            return;
        case Operation::remove:
            check<CalendarSeriesDeleteController>(context, event);
            return;
        }
    }

private:
    // Each call builds a new controller, so recovery cannot lean on anything the interrupted
    // controller kept in memory, just as after a restart.
    template<typename C> std::shared_ptr<C> make() const
    {
        return std::make_shared<C>(*m_f.engine, false, *m_f.clock);
    }

    static bool refuse(const CalendarSeriesController &controller, QString &message)
    {
        message = controller.errorMessageText();
        return false;
    }

    template<typename C> void check(ModelContext &context, const EventRow &event)
    {
        auto controller = make<C>();
        if (!finish(
                controller->confirmResult(event, context, m_f.tokenProvider(), m_f.isCurrent())))
            discard(*controller, context, event);
    }

    // The result is dropped here; the test notices a failed discard by the row that is still in
    // the context.
    template<typename C> void discard(C &controller, ModelContext &context, const EventRow &event)
    {
        finish(controller.discardRecordedOperation(event, context, m_f.tokenProvider(),
                                                   m_f.isCurrent()));
    }

    Operation m_operation;
    SeriesControllerFixture &m_f;
    Choice m_choice;
};

// The selected occurrence of the shape's series, as cached in `context`.
std::shared_ptr<CalendarEventRecord> selectedEvent(SeriesControllerFixture &f,
                                                   const ModelContext &context, int index)
{
    // Has to run before the operation, since the index refers to the series as seeded. The index
    // is limited to the last instance, and the series needs at least one. The result is null when
    // the instance is not in the cache, which the test checks.
    FakeEventFilter filter;
    filter.timeMax = bound;
    const auto instances = f.store().instances(f.account, f.series, filter);
    const QString id =
        instances.at(qMin(index, int(instances.size()) - 1)).value(u"id"_s).toString();
    return context.fetchByKey<CalendarEventRecord>(
        CalendarEventRecord::remoteKeyFor(f.account, id));
}

bool copyStore(const QString &from, const QString &to)
{
    // SQLite keeps committed changes in the -wal file until a checkpoint, so copying the main file
    // alone could lose the row recorded just before the request. A missing file is skipped, and
    // QFile::copy() fails rather than overwrite an existing target.
    for (const QString &suffix : {QString(), u"-wal"_s}) {
        if (QFile::exists(from + suffix) && !QFile::copy(from + suffix, to + suffix))
            return false;
    }
    return true;
}

} // namespace

// The macro specializes a Qt template and must stand at global scope, so these come after the
// anonymous namespace has closed.
Q_DECLARE_METATYPE(Shape)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Interruption)

class tst_SeriesControllerInterruption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noInterruptionLeavesASeriesHalfChanged_data();
    void noInterruptionLeavesASeriesHalfChanged();

private:
    // What an uninterrupted run leaves, per shape and operation.
    GoogleState reference(Shape shape, Operation operation);

    quint32 m_seed = 0;
    // Filled on demand by reference(), so rows for the same shape and operation share one
    // uninterrupted run.
    std::map<std::pair<Shape, Operation>, GoogleState> m_references;
};

void tst_SeriesControllerInterruption::initTestCase()
{
    m_seed = runSeed();
    // Printed on each run, so that a failure found with another seed can be repeated through the
    // environment variable.
    qInfo("seed %u (set DORVIK_INTERRUPTION_SEED to repeat another)", m_seed);
}

// Runs the operation without a fault on a fixture of its own, so nothing it writes reaches the row
// under test.
GoogleState tst_SeriesControllerInterruption::reference(Shape shape, Operation operation)
{
    const auto key = std::pair(shape, operation);
    if (const auto known = m_references.find(key); known != m_references.end())
        return known->second;
    SeriesControllerFixture f;
    seedShape(f, shape);
    const Choice choice = choose(m_seed, shape, operation);
    OperationRun run(operation, f, choice);
    QString futureID;
    QString message;
    // The result is ignored: when the load refuses, the test returns before it uses this state.
    run.start(*f.context, selectedEvent(f, *f.context, choice.occurrence), futureID, message);
    const GoogleState state = googleState(f, futureID);
    m_references.emplace(key, state);
    return state;
}

void tst_SeriesControllerInterruption::noInterruptionLeavesASeriesHalfChanged_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("step");
    QTest::addColumn<Interruption>("interruption");

    for (const Shape shape : {Shape::weeklyCount, Shape::dailyUntil, Shape::monthlyWithExceptions,
                              Shape::weeklyAcrossDst}) {
        for (const Operation operation :
             {Operation::split, Operation::trim, Operation::edit, Operation::remove}) {
            // With four shapes this gives 60 rows. Steps count from 0 in the data and from 1 in
            // the row name, so "split/step 2" interrupts the patch that follows the insert.
            for (int step = 0; step < writeRoutes(operation).size(); ++step) {
                for (const Interruption interruption :
                     {Interruption::answerDropped, Interruption::diedAfterApply,
                      Interruption::diedBeforeArrival}) {
                    const QString name = shapeName(shape) + u'/' + operationName(operation) +
                                         u"/step "_s + QString::number(step + 1) + u'/' +
                                         interruptionName(interruption);
                    QTest::newRow(qPrintable(name)) << shape << operation << step << interruption;
                }
            }
        }
    }
}

// Runs the operation into one injected fault, recovers from what the local store holds, then
// compares Google's state with the state before and with the reference.
void tst_SeriesControllerInterruption::noInterruptionLeavesASeriesHalfChanged()
{
    QFETCH(Shape, shape);
    QFETCH(Operation, operation);
    QFETCH(int, step);
    QFETCH(Interruption, interruption);
    const QString context = u"seed "_s + QString::number(m_seed);

    const GoogleState expected = reference(shape, operation);
    SeriesControllerFixture f;
    seedShape(f, shape);
    const Choice choice = choose(m_seed, shape, operation);
    // Taken before the operation starts, with no future id because no split has been planned yet.
    const GoogleState original = googleState(f, {});

    const QString route = writeRoutes(operation).at(step);
    const bool applied = interruption != Interruption::diedBeforeArrival;
    f.fake->injectFault(route, applied ? FakeFault::applyThenDrop() : FakeFault::dropBeforeApply());
    const QString storePath = f.folder->filePath(u"store.sqlite"_s);
    const QString copyPath = f.folder->filePath(u"died.sqlite"_s);
    bool copied = false;
    // For both "died" cases the store is copied when the request is made, which freezes what a
    // dead process would leave on disk. The live context runs on, but what it writes afterwards
    // does not reach the copy. The lambda captures locals by reference, so they must live as long
    // as the fixture uses it.
    if (interruption != Interruption::answerDropped)
        f.onRequest(route, [&] { copied = copyStore(storePath, copyPath); });

    OperationRun run(operation, f, choice);
    QString futureID;
    QString refusal;
    const auto event = selectedEvent(f, *f.context, choice.occurrence);
    QVERIFY2(event, qPrintable(context));
    const bool started = run.start(*f.context, event, futureID, refusal);

    if (!started) {
        // Only the series with exceptions is refused, and before any write.
        QVERIFY2(shape == Shape::monthlyWithExceptions &&
                     (operation == Operation::trim || operation == Operation::split),
                 qPrintable(context + u": "_s + refusal));
        // The count covers this row's route alone; the comparison with the original state also
        // catches a change made through the split's other write.
        QCOMPARE(f.fake->requestCount(route), 0);
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(googleState(f, futureID), original);
        return;
    }
    // Exactly one request shows that the operation reached the faulty step and did not repeat the
    // write by itself.
    QVERIFY2(f.fake->requestCount(route) == 1, qPrintable(context));
    // If both states were equal, the final comparison would accept a run that did nothing.
    QVERIFY2(expected != original,
             qPrintable(context + u": the uninterrupted run changed nothing"_s));

    // `reopened` owns the context on the copy, while `recovering` merely points to that one or to
    // the fixture's live context. The owner must therefore outlive the recovery and the checks
    // below.
    std::unique_ptr<ModelContext> reopened;
    ModelContext *recovering = f.context.get();
    if (interruption != Interruption::answerDropped) {
        QVERIFY2(copied, qPrintable(context));
        reopened = ModelContext::openFile(copyPath);
        recovering = reopened.get();
    }
    // The record is fetched again by key because `event` came from the fixture's context, and
    // recovery must work with the record of the store it runs on.
    const auto selected = recovering->fetchByKey<CalendarEventRecord>(event->remoteKey());
    QVERIFY2(selected, qPrintable(context));
    run.recover(*recovering, selected);

    const GoogleState after = googleState(f, futureID);
    // A split stopped between its writes would match neither state: the future series would exist
    // while the source still had all its occurrences.
    QVERIFY2(after == original || after == expected,
             qPrintable(context + u"\nafter:    "_s + describe(after) + u"\noriginal: "_s +
                        describe(original) + u"\nexpected: "_s + describe(expected)));
    QVERIFY2(recovering->fetch<PendingCalendarMutation>().isEmpty(), qPrintable(context));
    // Only a write that never reached Google may be sent once more, by the
    // continuation the user asked for.
    QVERIFY2(f.fake->requestCount(route) <= (applied ? 1 : 2), qPrintable(context));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included below it.
QTEST_GUILESS_MAIN(tst_SeriesControllerInterruption)
#include "tst_SeriesControllerInterruption.moc"
