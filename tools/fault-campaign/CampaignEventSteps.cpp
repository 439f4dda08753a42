/*
 * Turns a campaign step into one user action on a calendar event. Apart from creation, each action
 * first lets pick() choose among the cached events, then calls the mutation controller, and last
 * has the oracle record the event as that call left it. All variation comes from the step's
 * numbers, the clock and the cached rows, with no dice of its own. False means that no event
 * fitted or that the step is of a kind not handled here.
 */
#include "fault-campaign/CampaignEventSteps.h"

#include "fault-campaign/CampaignLiveness.h"
#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignWorld.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarSeriesDraft.h"
#include "model/ModelContext.h"
#include "platform/ManualClock.h"
#include "sync/events/CalendarMutationController.h"

using namespace Qt::Literals::StringLiterals;

using CampaignLiveness::isLive;

namespace {

// pick() relies on this test running first, because it then dereferences the number found in the
// title.
bool isTagged(const CalendarEventRecord &event)
{
    return CampaignOracle::numberIn(event.title(), u'e').has_value();
}

// A single event: neither a series nor one of its occurrences.
bool isSingle(const CalendarEventRecord &event)
{
    return !event.recurringEventID() && !event.recurrenceJSON() && event.startAt();
}

bool isOccurrence(const CalendarEventRecord &event)
{
    return event.recurringEventID().has_value() && event.startAt();
}

// Keeps everything up to and including the first colon, which holds the tag, and replaces the
// rest: "abc:v0" with the text "e4" becomes "abc:e4". Without a colon, indexOf gives -1, nothing
// is kept and the text becomes the whole title.
QString retitled(const CalendarEventRecord &event, const QString &text)
{
    return event.title().left(event.title().indexOf(u':') + 1) + text;
}

} // namespace

CampaignEventSteps::CampaignEventSteps(CampaignWorld &world, CampaignOracle &oracle, Log log)
    : m_world(world), m_oracle(oracle), m_log(std::move(log))
{}

bool CampaignEventSteps::handles(CampaignStep::Kind kind)
{
    using Kind = CampaignStep::Kind;
    switch (kind) {
    case Kind::createEvent:
    case Kind::createRecurringEvent:
    case Kind::editEvent:
    case Kind::deleteEvent:
    case Kind::deleteEventThenUndo:
    case Kind::editOccurrence:
    case Kind::deleteOccurrence:
    case Kind::restoreOccurrence:
        return true;
    default:
        return false;
    }
}

bool CampaignEventSteps::run(const CampaignStep &step, int stepIndex)
{
    using Kind = CampaignStep::Kind;
    switch (step.kind) {
    case Kind::createEvent:
        return create(step, false);
    case Kind::createRecurringEvent:
        return create(step, true);
    case Kind::editEvent:
        return edit(step, stepIndex, false);
    case Kind::deleteEvent:
        return remove(step, false, false);
    case Kind::deleteEventThenUndo:
        return remove(step, true, false);
    case Kind::editOccurrence:
        return edit(step, stepIndex, true);
    case Kind::deleteOccurrence:
        return remove(step, false, true);
    case Kind::restoreOccurrence:
        return restore(step);
    default:
        return false;
    }
}

std::shared_ptr<CalendarEventRecord>
CampaignEventSteps::pick(quint64 pick,
                         const std::function<bool(const CalendarEventRecord &)> &fits) const
{
    FetchDescriptor<CalendarEventRecord> matching;
    matching.predicate = [&](const CalendarEventRecord &event) {
        // A series under a series operation is the series check's alone.
        return isTagged(event) && event.calendarID() == m_world.calendarID() &&
               !m_oracle.isSeriesOperated(*CampaignOracle::numberIn(event.title(), u'e')) &&
               fits(event);
    };
    // A fixed order makes the choice below depend on the stored rows and not on the order in which
    // the store returns them.
    matching.sortBy = [](const CalendarEventRecord &a, const CalendarEventRecord &b) {
        return a.persistentID() < b.persistentID();
    };
    const QList<std::shared_ptr<CalendarEventRecord>> candidates =
        m_world.context().fetch(matching);
    if (candidates.isEmpty())
        return nullptr;
    // The remainder maps any pick onto the list: with 5 candidates, a pick of 13 takes index 3.
    return candidates.at(qsizetype(pick % quint64(candidates.size())));
}

void CampaignEventSteps::log(const CalendarEventRecord &event) const
{
    if (m_log)
        m_log(u"    event \"%1\" (%2)%3"_s.arg(event.title(), event.remoteID(),
                                               isLive(event) ? QString() : u" deleted"_s));
}

bool CampaignEventSteps::create(const CampaignStep &step, bool recurring)
{
    const int number = m_oracle.newEventNumber();
    const QString title = CampaignOracle::taggedTitle(u'e', number, u"v0"_s);
    // The day lies 1 to 20 days ahead, the start between 8:00 and 17:00, and the length is 1 to 3
    // hours. An amount of 25 and an otherPick of 14 give 6 days ahead, from 12:00 to 15:00.
    const QDate day = m_world.clock().now().date().addDays(1 + step.amount % 20);
    const QDateTime start(day, QTime(8 + int(step.otherPick % 10), 0), Qt::UTC);
    const QDateTime end = start.addSecs(3600 * (1 + int(step.otherPick % 3)));
    std::optional<CalendarSeriesDraft> draft;
    if (recurring) {
        // The series always ends after a small number of occurrences, 2 to 5. An amount of 7 is
        // odd and so weekly, with 2 + 3 = 5 occurrences.
        draft = CalendarSeriesDraft();
        draft->frequency = step.amount % 2 == 0 ? CalendarSeriesDraft::Frequency::daily
                                                : CalendarSeriesDraft::Frequency::weekly;
        draft->interval = 1;
        draft->count = 2 + step.amount % 4;
        draft->timeZoneID = u"UTC"_s;
        draft->ending = CalendarSeriesDraft::Ending::count;
    }
    const auto event =
        m_world.events().createEvent(title, start, end, false, m_world.calendarID(), std::nullopt,
                                     m_world.signIn(), m_world.context(), {}, {}, {}, {}, draft);
    // Looks the event up in the store, since the returned object alone does not show that it was
    // kept. If it is not there, the oracle records nothing, yet the step counts as run and its
    // number stays used.
    if (!m_world.context().fetchByKey<CalendarEventRecord>(event->remoteKey()))
        return true;
    m_oracle.recordEvent(*event, recurring);
    log(*event);
    return true;
}

bool CampaignEventSteps::edit(const CampaignStep &step, int stepIndex, bool occurrence)
{
    // The head of a series, which has a recurrence but no parent, fits neither test, so only
    // single events and occurrences are changed.
    const auto event = pick(step.pick, [&](const CalendarEventRecord &candidate) {
        return isLive(candidate) && (occurrence ? isOccurrence(candidate) : isSingle(candidate));
    });
    if (!event)
        return false;
    // The step index tells the edits apart: step 12 writes "o12" on an occurrence and "e12" on a
    // single event.
    const QString title = retitled(*event, (occurrence ? u"o%1"_s : u"e%1"_s).arg(stepIndex));
    // Now and then the event moves by whole hours too.
    const qint64 shift = 3600 * (int(step.amount % 5) - 2) * int(step.amount % 2);
    // An even amount shifts nothing; an odd one shifts by amount % 5 - 2 hours. So 1 gives -1, 5
    // gives -2, 9 gives +2, and 7 gives 0 although it is odd.
    const QDateTime start = event->startAt()->addSecs(shift);
    // Both ends move by the same shift, so the length stays. An event without an end gets its
    // start as the end.
    const QDateTime end = event->endAt().value_or(*event->startAt()).addSecs(shift);
    // As the editor hands them over: every text as the event shows it.
    m_world.events().updateEvent(event, title, start, end, false, m_world.signIn(),
                                 m_world.context(), event->notes().value_or(QString()),
                                 event->location().value_or(QString()));
    if (occurrence)
        m_oracle.recordOccurrence(*event);
    else
        m_oracle.recordEvent(*event, false);
    log(*event);
    return true;
}

bool CampaignEventSteps::remove(const CampaignStep &step, bool undo, bool occurrence)
{
    const auto event = pick(step.pick, [&](const CalendarEventRecord &candidate) {
        return isLive(candidate) && (occurrence ? isOccurrence(candidate) : isSingle(candidate));
    });
    if (!event)
        return false;
    m_world.events().deleteEvent(event, m_world.signIn(), m_world.context());
    // The undo follows in the same step with no driving of the queues in between, and the oracle
    // then records the event as it stands after the undo.
    if (undo)
        m_world.events().undoDelete(event, m_world.context());
    if (occurrence)
        m_oracle.recordOccurrence(*event);
    else
        m_oracle.recordEvent(*event, false);
    log(*event);
    return true;
}

bool CampaignEventSteps::restore(const CampaignStep &step)
{
    // The one pick that wants an event that is not live: a deleted occurrence. Deleted single
    // events are not brought back here.
    const auto event = pick(step.pick, [](const CalendarEventRecord &candidate) {
        return !isLive(candidate) && isOccurrence(candidate);
    });
    if (!event)
        return false;
    m_world.events().restoreInstance(event, m_world.signIn(), m_world.context());
    m_oracle.recordOccurrence(*event);
    log(*event);
    return true;
}
