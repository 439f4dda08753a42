/*
 * Drives whole-series calendar operations through the series controllers and tells the oracle what
 * each was meant to do and how it ended. A step picks an occurrence from the local store, loads a
 * controller on it, and stops there if the controller refuses. Otherwise the intent is built from
 * Google's present instances and recorded before the commit runs, and the outcome is noted
 * afterwards. That order matters: an intent read after the commit would take the changed series
 * for the original. Result checks and discards start from stored rows instead, and find an event
 * to open the controller on.
 */
#include "fault-campaign/CampaignSeriesSteps.h"

#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignWorld.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/ManualClock.h"
#include "sync/series/CalendarSeriesDeleteController.h"
#include "sync/series/CalendarSeriesMetadataController.h"
#include "sync/series/CalendarSeriesSplitController.h"
#include "sync/series/CalendarSeriesTrimController.h"

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

using Instance = CampaignOracle::Instance;

// The occurrence's original start, as its ID ends.
QDateTime originalStartOf(const CalendarEventRecord &occurrence)
{
    // The part after the last underscore is the start in UTC: "abc_20240105T090000Z" gives
    // "20240105T090000Z". Taking the last underscore keeps an ID that has others before it
    // readable.
    const QString id = occurrence.remoteID();
    const QDateTime parsed =
        QDateTime::fromString(id.mid(id.lastIndexOf(u'_') + 1), u"yyyyMMdd'T'HHmmss'Z'"_s);
    // The Z in the format is a quoted literal, so the parsed value counts as local time. The same
    // date and time are relabelled as UTC here; on a machine at UTC+9, 09:00Z would otherwise mean
    // 00:00Z and move the split's cutoff.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
}

// An instance is shown as its start, a bar and its title. Cutting at the first bar keeps bars
// inside the title: "S|a|b" gives "a|b". Text without a bar comes back whole, since indexOf gives
// -1 and the cut then starts at 0.
QString titleOf(const QString &shown)
{
    return shown.mid(shown.indexOf(u'|') + 1);
}

// Counterpart of titleOf: "S|a|b" gives "S". Without a bar, left(-1) returns the whole text.
QString startOf(const QString &shown)
{
    return shown.left(shown.indexOf(u'|'));
}

// The instances with a new title where they showed the master's own.
QList<Instance> retitled(QList<Instance> instances, const QString &masterTitle,
                         const QString &title)
{
    // The list was taken by value, so the caller's original instances stay as they were and can
    // still serve as the state before the operation.
    for (Instance &instance : instances) {
        // Exceptions, and instances whose title differs from the master's, keep what they show.
        // Only the title half is replaced, so the start stays as Google gave it.
        if (!instance.exception && titleOf(instance.shown) == masterTitle)
            instance.shown = startOf(instance.shown) + u'|' + title;
    }
    return instances;
}

// Orders by the shown text, so by start first and by title among equal starts. A new title can
// change the order of instances that share a start, which is why retitled lists pass through here
// before they are recorded.
QList<Instance> sorted(QList<Instance> instances)
{
    std::sort(instances.begin(), instances.end(),
              [](const Instance &a, const Instance &b) { return a.shown < b.shown; });
    return instances;
}

// The sheet reads the outcome from the store and the controller, as the
// campaign does; the oracle also hears whether the action reported its
// operation done.
QCoro::Task<> outcomeInto(QCoro::Task<bool> action, std::shared_ptr<bool> done)
{
    // The flag is written only once the action has finished, so one that never settles leaves it
    // at its initial false. It is held by shared pointer because the coroutine may still be
    // suspended when the function that started it returns.
    const bool succeeded = co_await action;
    *done = succeeded;
}

// Tells rows of the four whole-series operations from other queued calendar rows. The final else
// branches in confirm and discard rely on this filter: what is not a split, trim or update must be
// a delete.
bool isSeriesKind(const QString &kind)
{
    return kind == PendingCalendarKind::seriesSplit || kind == PendingCalendarKind::seriesTrim ||
           kind == PendingCalendarKind::seriesUpdate || kind == PendingCalendarKind::seriesDelete;
}

} // namespace

// World and oracle are kept by reference, so both must outlive this object.
CampaignSeriesSteps::CampaignSeriesSteps(CampaignWorld &world, CampaignOracle &oracle, Log log)
    : m_world(world), m_oracle(oracle), m_log(std::move(log))
{}

// Must agree with the switch in run: a kind accepted here without a case there would fall to the
// default and count as settled with nothing done.
bool CampaignSeriesSteps::handles(CampaignStep::Kind kind)
{
    using Kind = CampaignStep::Kind;
    return kind == Kind::splitSeries || kind == Kind::trimSeries || kind == Kind::editSeries ||
           kind == Kind::deleteSeries || kind == Kind::discardSeriesRecord;
}

// The result says whether the controllers settled, not whether the operation succeeded. A step
// with nothing to act on and one the controller refuses both return true, so the run goes on.
bool CampaignSeriesSteps::run(const CampaignStep &step, int stepIndex)
{
    using Kind = CampaignStep::Kind;
    // A discard picks among stored rows, not occurrences, so it branches off before an occurrence
    // is looked for.
    if (step.kind == Kind::discardSeriesRecord)
        return discard(step.pick);
    const auto event = pickOccurrence(step.pick);
    if (!event)
        return true;
    log(u"    occurrence \"%1\" (%2)"_s.arg(event->title(), event->remoteID()));
    switch (step.kind) {
    case Kind::splitSeries:
        return split(event, stepIndex);
    case Kind::trimSeries:
        return trim(event);
    case Kind::editSeries:
        return editWhole(event, stepIndex);
    case Kind::deleteSeries:
        return deleteWhole(event);
    default:
        return true;
    }
}

// Chooses an occurrence whose series may still take an operation, or null when there is none. The
// choice depends only on the pick and on the present state of store and oracle, so a repeated seed
// can reach the same occurrence.
std::shared_ptr<CalendarEventRecord> CampaignSeriesSteps::pickOccurrence(quint64 pick) const
{
    const ModelContext &context = m_world.context();
    // A series with rows still queued for any of its events is left alone:
    // the intent read from Google would miss their edits.
    QSet<QString> pendingKeys;
    for (const auto &row : context.fetch<PendingCalendarMutation>())
        pendingKeys.insert(row->eventRemoteKey());
    FetchDescriptor<CalendarEventRecord> matching;
    // An occurrence qualifies when its title carries an event number, its series has had no
    // operation yet, it belongs to a series, has a start, is live and lies in the campaign's
    // calendar. The number is tested first because the oracle lookup dereferences it.
    matching.predicate = [&](const CalendarEventRecord &event) {
        const auto number = CampaignOracle::numberIn(event.title(), u'e');
        if (!number || m_oracle.isSeriesOperated(*number) || !event.recurringEventID() ||
            !event.startAt() || !isLive(event) || event.calendarID() != m_world.calendarID())
            return false;
        const QString masterKey =
            CalendarEventRecord::remoteKeyFor(event.calendarID(), *event.recurringEventID());
        // A prefix test, not equality, so that a row queued on the master and a row whose key
        // extends the master's both rule the series out. An unrelated key that happens to share
        // the prefix merely narrows the choice.
        return std::none_of(pendingKeys.cbegin(), pendingKeys.cend(),
                            [&](const QString &key) { return key.startsWith(masterKey); });
    };
    // A fixed order makes the index below mean the same occurrence for the same stored records.
    matching.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return a.persistentID() < b.persistentID();
    };
    const auto candidates = context.fetch(matching);
    if (candidates.isEmpty())
        return nullptr;
    // The remainder maps a pick of any size into the list: 17 with 5 candidates gives index 2. The
    // empty list has to be handled before this, as it would divide by zero.
    return candidates.at(qsizetype(pick % quint64(candidates.size())));
}

// Call this after the controller has accepted the operation and before it commits. The intended
// list is left empty for the caller to fill; a whole delete keeps it so.
CampaignOracle::SeriesIntent CampaignSeriesSteps::intentFor(const QString &kind, int number)
{
    CampaignOracle::SeriesIntent intent;
    intent.kind = kind;
    intent.number = number;
    intent.original =
        CampaignOracle::seriesInstances(m_world.fake(), CampaignWorld::account, {number});
    return intent;
}

// Splits the series at the given occurrence and retitles the part from there on under a new event
// number. The expected result is worked out here from Google's instances, independently of the
// controller's own plan.
bool CampaignSeriesSteps::split(const std::shared_ptr<CalendarEventRecord> &event, int stepIndex)
{
    const auto number = CampaignOracle::numberIn(event->title(), u'e');
    const QString account = CampaignWorld::account.toLower();
    auto controller = std::make_shared<CalendarSeriesSplitController>(m_world.seriesEngine(), false,
                                                                      m_world.clock());
    ModelContext &context = m_world.context();
    const auto tokens = m_world.tokenProvider();
    const auto current = [] { return true; };
    // An unsettled load ends the step before the oracle has heard of the operation.
    if (!m_world.runAction(
            [&] { return controller->load(event, account, context, tokens, current); }))
        return false;
    // A refusal, or a row already recorded, leaves the oracle untouched, so the series stays open
    // to a later step. No event number is used up either.
    if (!controller->plan() || controller->hasPending()) {
        log(u"    refused: %1"_s.arg(controller->errorMessage().value_or(u"-"_s)));
        return true;
    }
    // Read from Google before the save, because it decides which instances follow the master's
    // title and so take the new one.
    const QString masterTitle = m_world.fake()
                                    .calendar(CampaignWorld::account)
                                    .event(CampaignWorld::account, *event->recurringEventID())
                                    .value(u"summary"_s)
                                    .toString();
    CampaignOracle::SeriesIntent intent = intentFor(u"split"_s, *number);
    intent.futureNumber = m_oracle.newEventNumber();
    const QString title =
        CampaignOracle::taggedTitle(u'e', *intent.futureNumber, u"split%1"_s.arg(stepIndex));
    // The cutoff comes from the original start in the ID, not from startAt, since an occurrence
    // that was moved may start at another time while keeping its place in the series.
    const QDateTime cutoff = originalStartOf(*event);
    // With original starts on days 1 to 4 and a cutoff on day 3, days 1 and 2 are kept as they
    // are, while days 3 and 4 get the new title unless they are exceptions or had a title of their
    // own. The chosen occurrence itself falls in the new part, as the comparison is strict.
    for (const Instance &instance : intent.original) {
        if (instance.originalStart < cutoff)
            intent.intended.append(instance);
        else
            intent.intended.append(retitled({instance}, masterTitle, title));
    }
    intent.intended = sorted(intent.intended);
    // Recorded before the save starts, so the oracle already knows both states if the action fails
    // or stops halfway.
    m_oracle.recordSeriesOperation(intent);
    // Notes and location go back unchanged, which leaves the title as the one field this save
    // edits.
    const QString notes = controller->originalNotes();
    const QString location = controller->originalLocation();
    const auto done = std::make_shared<bool>(false);
    const bool settled = m_world.runAction([&] {
        return outcomeInto(
            controller->save(event, title, notes, location, account, context, tokens, current),
            done);
    });
    // Noted even when the action did not settle; the flag is then still false.
    m_oracle.noteSeriesAction(*number, *done, context);
    log(u"    split as \"%1\": %2"_s.arg(title, controller->errorMessage().value_or(u"done"_s)));
    return settled;
}

// Ends the series before the given occurrence. Unlike split, the cutoff is taken from the
// controller's plan, and the same copy of that plan is then handed to commit, so the expected
// result and the request share one boundary.
bool CampaignSeriesSteps::trim(const std::shared_ptr<CalendarEventRecord> &event)
{
    const auto number = CampaignOracle::numberIn(event->title(), u'e');
    auto controller = std::make_shared<CalendarSeriesTrimController>(m_world.seriesEngine(), false,
                                                                     m_world.clock());
    ModelContext &context = m_world.context();
    const auto tokens = m_world.tokenProvider();
    const auto current = [] { return true; };
    if (!m_world.runAction([&] { return controller->load(event, context, tokens, current); }))
        return false;
    if (!controller->plan()) {
        log(u"    refused: %1"_s.arg(controller->errorMessage().value_or(u"-"_s)));
        return true;
    }
    const CalendarSeriesTrimPlan plan = *controller->plan();
    CampaignOracle::SeriesIntent intent = intentFor(u"trim"_s, *number);
    // The plan holds milliseconds since the epoch; the explicit UTC zone also makes the logged
    // time UTC.
    const QDateTime cutoff = QDateTime::fromMSecsSinceEpoch(plan.cutoff, QTimeZone::utc());
    for (const Instance &instance : intent.original) {
        // An instance exactly at the cutoff goes: with starts on days 1, 2 and 3 and a cutoff on
        // day 2, only day 1 is meant to stay. Filtering keeps the existing order, so no sort is
        // needed.
        if (instance.originalStart < cutoff)
            intent.intended.append(instance);
    }
    m_oracle.recordSeriesOperation(intent);
    const auto done = std::make_shared<bool>(false);
    const bool settled = m_world.runAction([&] {
        return outcomeInto(controller->commit(event, plan, context, tokens, current), done);
    });
    m_oracle.noteSeriesAction(*number, *done, context);
    log(u"    trimmed before %1: %2"_s.arg(cutoff.toString(Qt::ISODate),
                                           controller->errorMessage().value_or(u"done"_s)));
    return settled;
}

// Retitles the whole series in place. A refusal is recognised by the missing preview and leaves
// the oracle untouched.
bool CampaignSeriesSteps::editWhole(const std::shared_ptr<CalendarEventRecord> &event,
                                    int stepIndex)
{
    const auto number = CampaignOracle::numberIn(event->title(), u'e');
    auto controller = std::make_shared<CalendarSeriesMetadataController>(m_world.seriesEngine(),
                                                                         false, m_world.clock());
    ModelContext &context = m_world.context();
    const auto tokens = m_world.tokenProvider();
    const auto current = [] { return true; };
    if (!m_world.runAction([&] { return controller->load(event, context, tokens, current); }))
        return false;
    if (!controller->preview()) {
        log(u"    refused: %1"_s.arg(controller->errorMessage().value_or(u"-"_s)));
        return true;
    }
    // The title keeps the series' own number, where a split takes a new one, so the series can
    // still be found by that number after the edit.
    const QString title = CampaignOracle::taggedTitle(u'e', *number, u"s%1"_s.arg(stepIndex));
    CampaignOracle::SeriesIntent intent = intentFor(u"whole edit"_s, *number);
    // The controller's loaded title decides which instances follow the master; instances with a
    // title of their own and exceptions are expected to stay as they are.
    intent.intended = sorted(retitled(intent.original, controller->originalTitle(), title));
    m_oracle.recordSeriesOperation(intent);
    const QString notes = controller->originalNotes();
    const QString location = controller->originalLocation();
    const auto done = std::make_shared<bool>(false);
    const bool settled = m_world.runAction([&] {
        return outcomeInto(
            controller->save(event, title, notes, location, context, tokens, current), done);
    });
    m_oracle.noteSeriesAction(*number, *done, context);
    log(u"    retitled \"%1\": %2"_s.arg(title, controller->errorMessage().value_or(u"done"_s)));
    return settled;
}

// Deletes the whole series, using the loaded preview as the commit's input.
bool CampaignSeriesSteps::deleteWhole(const std::shared_ptr<CalendarEventRecord> &event)
{
    const auto number = CampaignOracle::numberIn(event->title(), u'e');
    auto controller = std::make_shared<CalendarSeriesDeleteController>(m_world.seriesEngine(),
                                                                       false, m_world.clock());
    ModelContext &context = m_world.context();
    const auto tokens = m_world.tokenProvider();
    const auto current = [] { return true; };
    if (!m_world.runAction([&] { return controller->load(event, context, tokens, current); }))
        return false;
    if (!controller->preview()) {
        log(u"    refused: %1"_s.arg(controller->errorMessage().value_or(u"-"_s)));
        return true;
    }
    const CalendarSeriesDeletePreview preview = *controller->preview();
    // The intended list stays empty on purpose: once the delete is done, no instance of the series
    // should remain.
    CampaignOracle::SeriesIntent intent = intentFor(u"whole delete"_s, *number);
    m_oracle.recordSeriesOperation(intent);
    const auto done = std::make_shared<bool>(false);
    const bool settled = m_world.runAction([&] {
        return outcomeInto(controller->deleteSeries(event, preview, context, tokens, current),
                           done);
    });
    m_oracle.noteSeriesAction(*number, *done, context);
    log(u"    deleted: %1"_s.arg(controller->errorMessage().value_or(u"done"_s)));
    return settled;
}

std::shared_ptr<CalendarEventRecord>
CampaignSeriesSteps::eventOf(const PendingCalendarMutation &row) const
{
    // The sheet opens from an occurrence; the master stands in when none is cached.
    FetchDescriptor<CalendarEventRecord> occurrences;
    occurrences.predicate = [&](const CalendarEventRecord &event) {
        return event.recurringEventID() &&
               CalendarEventRecord::remoteKeyFor(event.calendarID(), *event.recurringEventID()) ==
                   row.eventRemoteKey();
    };
    occurrences.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return a.persistentID() < b.persistentID();
    };
    const auto found = m_world.context().fetch(occurrences);
    if (!found.isEmpty())
        return found.first();
    if (const auto master = m_world.context().fetchByKey<CalendarEventRecord>(row.eventRemoteKey()))
        return master;
    // Neither is cached when an account switch kept the row and emptied the
    // calendar, which no sync fills while the row waits: the window's banner
    // then opens the sheet on a stand-in made from the row, and so does this.
    return std::make_shared<CalendarEventRecord>(
        row.eventRemoteKey(), row.calendarID(), row.eventID(), row.title(), std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, row.isAllDay(), false, std::nullopt, std::nullopt,
        std::nullopt);
}

bool CampaignSeriesSteps::confirmRecordedRows()
{
    // The rows are gathered before the first check, since a check can change the stored rows.
    // Holding them by shared pointer keeps each record alive until its turn.
    QList<std::shared_ptr<PendingCalendarMutation>> rows;
    for (const auto &row : m_world.context().fetch<PendingCalendarMutation>()) {
        if (isSeriesKind(row->kind()))
            rows.append(row);
    }
    for (const auto &row : rows) {
        // The first check that does not settle ends the loop and leaves the remaining rows
        // unchecked.
        if (!confirm(*row))
            return false;
    }
    return true;
}

// Asks the controller that matches the row's kind for the result of the recorded operation and
// passes the answer to the oracle. A row without a series number is skipped as settled, because
// the oracle could not assign the outcome to a series.
bool CampaignSeriesSteps::confirm(const PendingCalendarMutation &row)
{
    const auto event = eventOf(row);
    const std::optional<int> number = CampaignOracle::seriesNumberOf(row);
    if (!event || !number)
        return true;
    ModelContext &context = m_world.context();
    const auto tokens = m_world.tokenProvider();
    const auto current = [] { return true; };
    CalendarSeriesEngine &engine = m_world.seriesEngine();
    const ManualClock &clock = m_world.clock();
    std::optional<QString> message;
    bool settled = true;
    // One flag serves both the check and a split's continuation, so when the continuation
    // finishes, its answer replaces the check's.
    const auto done = std::make_shared<bool>(false);
    // Copied because the log line needs the kind after the actions have run, when the row may have
    // changed.
    const QString kind = row.kind();
    if (kind == PendingCalendarKind::seriesSplit) {
        const QString account = CampaignWorld::account.toLower();
        auto controller = std::make_shared<CalendarSeriesSplitController>(engine, false, clock);
        settled = m_world.runAction([&] {
            return outcomeInto(controller->confirmResult(event, account, context, tokens, current),
                               done);
        });
        // The continuation runs on the same controller, whose state after the check says whether
        // it is offered. After an unsettled check it is not tried.
        if (settled && controller->canContinue()) {
            settled = m_world.runAction([&] {
                return outcomeInto(
                    controller->continueSplit(event, account, context, tokens, current), done);
            });
        }
        message = controller->errorMessage();
    } else if (kind == PendingCalendarKind::seriesTrim) {
        auto controller = std::make_shared<CalendarSeriesTrimController>(engine, false, clock);
        settled = m_world.runAction([&] {
            return outcomeInto(controller->confirmResult(event, context, tokens, current), done);
        });
        message = controller->errorMessage();
    } else if (kind == PendingCalendarKind::seriesUpdate) {
        auto controller = std::make_shared<CalendarSeriesMetadataController>(engine, false, clock);
        settled = m_world.runAction([&] {
            return outcomeInto(controller->confirmResult(event, context, tokens, current), done);
        });
        message = controller->errorMessage();
    } else {
        auto controller = std::make_shared<CalendarSeriesDeleteController>(engine, false, clock);
        settled = m_world.runAction([&] {
            return outcomeInto(controller->confirmResult(event, context, tokens, current), done);
        });
        message = controller->errorMessage();
    }
    m_oracle.noteSeriesAction(*number, *done, context);
    log(u"    result check of %1 %2: %3"_s.arg(kind, event->title(),
                                               message.value_or(u"settled"_s)));
    return settled;
}

// Discards one recorded series row, chosen by the remainder of the pick over the rows in ID order.
// With no such row stored, the step counts as settled.
bool CampaignSeriesSteps::discard(quint64 pick)
{
    FetchDescriptor<PendingCalendarMutation> recorded;
    recorded.predicate = [](const PendingCalendarMutation &row) {
        return isSeriesKind(row.kind());
    };
    recorded.sortBy = [](const PendingCalendarMutation &a, const PendingCalendarMutation &b) {
        return a.persistentID() < b.persistentID();
    };
    const auto rows = m_world.context().fetch(recorded);
    if (rows.isEmpty())
        return true;
    const auto row = rows.at(qsizetype(pick % quint64(rows.size())));
    const auto event = eventOf(*row);
    const std::optional<int> number = CampaignOracle::seriesNumberOf(*row);
    if (!event || !number)
        return true;
    const QString kind = row->kind();
    std::optional<QString> message;
    bool settled = true;
    if (kind == PendingCalendarKind::seriesSplit)
        settled = discardWith<CalendarSeriesSplitController>(event, message);
    else if (kind == PendingCalendarKind::seriesTrim)
        settled = discardWith<CalendarSeriesTrimController>(event, message);
    else if (kind == PendingCalendarKind::seriesUpdate)
        settled = discardWith<CalendarSeriesMetadataController>(event, message);
    else
        settled = discardWith<CalendarSeriesDeleteController>(event, message);
    // A discard is never the operation done: Google must be untouched.
    m_oracle.noteSeriesAction(*number, false, m_world.context());
    log(u"    discard of %1 %2: %3"_s.arg(kind, event->title(), message.value_or(u"discarded"_s)));
    return settled;
}

// One body for the four controllers, which share the constructor arguments and the discard call.
// The action's own answer goes into a flag that is not read: the caller gets the error message for
// its log and reports the operation to the oracle as not done.
template<typename Controller>
bool CampaignSeriesSteps::discardWith(const std::shared_ptr<CalendarEventRecord> &event,
                                      std::optional<QString> &message)
{
    auto controller = std::make_shared<Controller>(m_world.seriesEngine(), false, m_world.clock());
    ModelContext &context = m_world.context();
    const auto tokens = m_world.tokenProvider();
    const auto current = [] { return true; };
    const auto done = std::make_shared<bool>(false);
    const bool settled = m_world.runAction([&] {
        return outcomeInto(controller->discardRecordedOperation(event, context, tokens, current),
                           done);
    });
    message = controller->errorMessage();
    return settled;
}

void CampaignSeriesSteps::log(const QString &line) const
{
    // The log is optional, and calling an empty std::function would throw.
    if (m_log)
        m_log(line);
}
