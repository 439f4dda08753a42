/*
 * Finds the copies FakeGoogle makes when a task moves between lists, by comparing where live tasks
 * are before and after a move is applied. A received request is remembered if it is such a move;
 * it is then either applied at once or held, and held ones are matched in order when
 * releasing(true) brackets their serving. noteBirth() records when each copy appeared and calls
 * back with its ID and with copies whose values no longer tell them. The hooks run inside
 * FakeGoogle's own signals, so the order received, held, applied must stay as it is.
 */
#include "fault-campaign/CampaignMoveBirths.h"

#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeRecordedRequest.h"
#include "fakegoogle/FakeTaskStore.h"

using namespace Qt::Literals::StringLiterals;

CampaignMoveBirths::CampaignMoveBirths(FakeGoogle &fake, const QString &account)
    : m_fake(fake), m_account(account)
{
    // Direct: what Google held must be read before the request changes it.
    m_hooks = {
        QObject::connect(
            &fake, &FakeGoogle::requestReceived, &fake,
            [this](const QString &route) { received(route); }, Qt::DirectConnection),
        QObject::connect(
            &fake, &FakeGoogle::requestHeld, &fake, [this](const QString &) { held(); },
            Qt::DirectConnection),
        QObject::connect(
            &fake, &FakeGoogle::requestApplied, &fake,
            [this](const QString &route) { applied(route); }, Qt::DirectConnection),
    };
}

CampaignMoveBirths::~CampaignMoveBirths()
{
    for (const QMetaObject::Connection &hook : std::as_const(m_hooks))
        QObject::disconnect(hook);
}

// The placements are read afresh when a release starts, since other changes may have come after
// the last move was received; otherwise those would look like births. When it ends, entries nobody
// applied are dropped.
void CampaignMoveBirths::releasing(bool on)
{
    m_releasing = on;
    if (on)
        m_placed = placements();
    else
        m_held.clear();
}

std::optional<qsizetype> CampaignMoveBirths::bornAt(const QString &copyID) const
{
    const auto found = m_bornAt.constFind(copyID);
    return found == m_bornAt.cend() ? std::nullopt : std::optional(*found);
}

bool CampaignMoveBirths::bearsSameTells(const CampaignOracle::TaskIntent &before,
                                        const CampaignOracle::TaskIntent &after)
{
    return before.title == after.title && before.notes == after.notes &&
           before.dueDateKey == after.dueDateKey;
}

void CampaignMoveBirths::received(const QString &route)
{
    m_arriving = route == u"tasks.tasks.move"_s ? arrivingMove() : std::nullopt;
    if (m_arriving)
        m_placed = placements();
}

void CampaignMoveBirths::held()
{
    // An empty entry is added for a request that is no move, so that takeFirst() in applied()
    // stays in step with the held requests. The exchange also clears m_arriving, so that no later
    // request takes over this move.
    m_held.append(std::exchange(m_arriving, std::nullopt));
}

void CampaignMoveBirths::applied(const QString &route)
{
    std::optional<Move> move;
    if (m_releasing) {
        if (!m_held.isEmpty())
            move = m_held.takeFirst();
    } else {
        move = std::exchange(m_arriving, std::nullopt);
    }
    if (move && route == u"tasks.tasks.move"_s)
        noteBirth(*move);
    // The next held request is served on what this one left.
    if (m_releasing)
        m_placed = placements();
}

std::optional<CampaignMoveBirths::Move> CampaignMoveBirths::arrivingMove() const
{
    const FakeRecordedRequest &request = m_fake.requests().constLast();
    // "/tasks/v1/lists/{list}/tasks/{task}/move"
    const QStringList &segments = request.request.pathSegments;
    // Counted from 0, segment 3 is the source list and segment 5 the task. A move within its own
    // list makes no copy and is left out.
    if (segments.size() != 7 ||
        request.request.queryValue(u"destinationTasklist"_s).value_or(QString()) == segments.at(3))
        return std::nullopt;
    try {
        const FakeTask task = m_fake.tasks(m_account).task(segments.at(3), segments.at(5));
        const auto number = CampaignOracle::taskNumberIn(task.title.value_or(QString()));
        if (!number || task.deleted)
            return std::nullopt;
        return Move{*number, task.id, CampaignOracle::intentOf(task, segments.at(3))};
    } catch (const FakeGoogleError &) {
        // Not there (moved already, or another account's): no copy to come.
        return std::nullopt;
    }
}

void CampaignMoveBirths::noteBirth(const Move &move)
{
    FakeTaskStore &store = m_fake.tasks(m_account);
    const QSet<Placement> now = placements();
    for (const Placement &placement : now) {
        if (m_placed.contains(placement))
            continue;
        const FakeTask copy = store.task(placement.first, placement.second);
        if (CampaignOracle::taskNumberIn(copy.title.value_or(QString())) != move.number)
            continue;
        // The move itself is already in the record, so its size is the index of the next request:
        // with 5 requests recorded, the copy is there from index 5 on. For a held move this counts
        // the requests that came while it waited.
        m_bornAt.insert(copy.id, m_fake.requests().size());
        // A task that keeps its ID across lists is told by it, whatever its values.
        if (copy.id == move.taskID)
            continue;
        if (m_copied)
            m_copied(move.number, move.taskID, copy.id);
        // The copy is compared with the values the task had when the move arrived, not with those
        // it had on release.
        if (!bearsSameTells(move.carried, CampaignOracle::intentOf(copy, placement.first)) &&
            m_untellable)
            m_untellable(move.number, copy.id);
    }
}

QSet<CampaignMoveBirths::Placement> CampaignMoveBirths::placements() const
{
    FakeTaskStore &store = m_fake.tasks(m_account);
    QSet<Placement> placed;
    for (const FakeTaskList &list : store.taskLists()) {
        for (const FakeTask &task : store.tasks(list.id)) {
            if (!task.deleted)
                placed.insert({list.id, task.id});
        }
    }
    return placed;
}
