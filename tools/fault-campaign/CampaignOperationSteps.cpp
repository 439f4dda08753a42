/*
 * Carries out two event operations of a campaign step, the move to the work calendar and the
 * change of time zones, and the later checks of those still recorded. run() picks an event by the
 * step's number, lets the world run the controller's coroutine until it settles, and then has the
 * oracle take the cached event as the new intent. confirmRecordedRows() does the same for each
 * waiting move or time-zone row. The bool results tell only whether the controllers settled; a
 * refused operation shows in the controller's error message and still counts as settled.
 */
#include "fault-campaign/CampaignOperationSteps.h"

#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignWorld.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/events/CalendarEventMoveController.h"
#include "sync/events/CalendarTimeZoneChangeController.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

const QStringList zones{u"Asia/Tokyo"_s, u"America/New_York"_s, u"Europe/Paris"_s, u"UTC"_s};

// Drops the controller's success flag so that the action has the plain coroutine type the steps
// hand to runAction(). What became of the operation is read from errorMessage() afterwards.
QCoro::Task<> outcomeIgnored(QCoro::Task<bool> action)
{
    const bool succeeded = co_await action;
    Q_UNUSED(succeeded);
}

} // namespace

CampaignOperationSteps::CampaignOperationSteps(CampaignWorld &world, CampaignOracle &oracle,
                                               Log log)
    : m_world(world), m_oracle(oracle), m_log(std::move(log))
{}

bool CampaignOperationSteps::handles(CampaignStep::Kind kind)
{
    return kind == CampaignStep::Kind::moveEvent || kind == CampaignStep::Kind::changeTimeZone;
}

bool CampaignOperationSteps::run(const CampaignStep &step)
{
    const auto event = pickSingle(step.pick);
    // With no event to pick, the step does nothing and counts as settled, so that the run goes on.
    if (!event)
        return true;
    log(u"    event \"%1\" (%2)"_s.arg(event->title(), event->remoteID()));
    if (step.kind == CampaignStep::Kind::moveEvent)
        return move(event);
    return changeZones(event, step.amount);
}

// Candidates are live, numbered events of the main calendar that have a start and are neither a
// series nor one of its occurrences. An event already moved to the work calendar is thus not
// picked again.
std::shared_ptr<CalendarEventRecord> CampaignOperationSteps::pickSingle(quint64 pick) const
{
    FetchDescriptor<CalendarEventRecord> matching;
    matching.predicate = [&](const CalendarEventRecord &event) {
        return CampaignOracle::numberIn(event.title(), u'e') && isLive(event) &&
               event.calendarID() == m_world.calendarID() && !event.recurringEventID() &&
               !event.recurrenceJSON() && event.startAt();
    };
    // The sort makes the same pick choose the same event whatever order the store returns: pick 7
    // among 3 candidates is index 1.
    matching.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return a.persistentID() < b.persistentID();
    };
    const auto candidates = m_world.context().fetch(matching);
    if (candidates.isEmpty())
        return nullptr;
    return candidates.at(qsizetype(pick % quint64(candidates.size())));
}

bool CampaignOperationSteps::move(const std::shared_ptr<CalendarEventRecord> &event)
{
    CalendarEventMoveController &mover = m_world.mover();
    const bool settled = m_world.runAction([&] {
        return outcomeIgnored(mover.move(event, CampaignWorld::workCalendarID, m_world.context(),
                                         m_world.tokenProvider(), [] { return true; }));
    });
    log(u"    moved: %1"_s.arg(mover.errorMessage().value_or(u"done"_s)));
    record(event);
    return settled;
}

bool CampaignOperationSteps::changeZones(const std::shared_ptr<CalendarEventRecord> &event,
                                         int variant)
{
    // The variant is read as two digits in base 4, the start zone in the low one. Variant 6 gives
    // index 2, Europe/Paris, for the start and index 1, America/New_York, for the end. It must not
    // be negative, or the index would be too.
    const QString startZone = zones.at(variant % zones.size());
    const QString endZone = zones.at((variant / zones.size()) % zones.size());
    CalendarTimeZoneChangeController &changer = m_world.zoneChanger();
    const bool settled = m_world.runAction([&] {
        return outcomeIgnored(changer.applyChange(event, startZone, endZone, m_world.context(),
                                                  m_world.tokenProvider(), [] { return true; }));
    });
    log(u"    zones %1, %2: %3"_s.arg(startZone, endZone,
                                      changer.errorMessage().value_or(u"done"_s)));
    record(event);
    return settled;
}

// The event is looked up again under its present key, because an operation may have taken its
// record out of the cache. In that case the oracle keeps the intent it had.
void CampaignOperationSteps::record(const std::shared_ptr<CalendarEventRecord> &event)
{
    if (m_world.context().fetchByKey<CalendarEventRecord>(event->remoteKey()))
        m_oracle.recordEventOperation(*event);
}

bool CampaignOperationSteps::confirmRecordedRows()
{
    // The kinds and keys are copied out before any check runs: a check may settle a row and remove
    // it, so the loop below must not hold on to rows. Each event is fetched again by its key for
    // the same reason.
    QList<std::pair<QString, QString>> recorded;
    for (const auto &row : m_world.context().fetch<PendingCalendarMutation>()) {
        if (row->kind() == PendingCalendarKind::move ||
            row->kind() == PendingCalendarKind::timeZoneChange)
            recorded.append({row->kind(), row->eventRemoteKey()});
    }
    for (const auto &[kind, key] : recorded) {
        const auto event = m_world.context().fetchByKey<CalendarEventRecord>(key);
        if (!event)
            continue;
        bool settled = true;
        std::optional<QString> message;
        if (kind == PendingCalendarKind::move) {
            // The move sheet checks a recorded move instead of sending it again.
            CalendarEventMoveController &mover = m_world.mover();
            settled = m_world.runAction([&] {
                return outcomeIgnored(mover.move(event, CampaignWorld::workCalendarID,
                                                 m_world.context(), m_world.tokenProvider(),
                                                 [] { return true; }));
            });
            message = mover.errorMessage();
        } else {
            CalendarTimeZoneChangeController &changer = m_world.zoneChanger();
            settled = m_world.runAction([&] {
                return outcomeIgnored(changer.confirmResult(
                    event, m_world.context(), m_world.tokenProvider(), [] { return true; }));
            });
            message = changer.errorMessage();
        }
        log(u"    result check of %1 %2: %3"_s.arg(kind, event->title(),
                                                   message.value_or(u"settled"_s)));
        // Stops at the first check that never settled, leaving the oracle's intent for that event
        // and the remaining rows as they were.
        if (!settled)
            return false;
        record(event);
    }
    return true;
}

void CampaignOperationSteps::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}
