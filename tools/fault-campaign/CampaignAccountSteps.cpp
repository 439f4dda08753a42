/*
 * Plays the sign-outs and account switches of a run and reports whether the controllers settled
 * afterwards. Both flows sign out through the account guard, sign in through the world, which
 * hands back the guard's outcome, and then drive the queues. The parity of the step's numbers
 * picks the variant, so a step asks for the same variant whenever it is replayed. The two maps
 * count the variants that really ran, under short text keys.
 */
#include "fault-campaign/CampaignAccountSteps.h"

#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignWorld.h"

using namespace Qt::Literals::StringLiterals;

using Outcome = CampaignAccountGuard::Outcome;

CampaignAccountSteps::CampaignAccountSteps(CampaignWorld &world, CampaignOracle &oracle, Log log)
    : m_world(world), m_oracle(oracle), m_log(std::move(log))
{}

bool CampaignAccountSteps::handles(CampaignStep::Kind kind)
{
    return kind == CampaignStep::Kind::signOutAndIn || kind == CampaignStep::Kind::switchAccount;
}

// An even amount asks for the held variant: 4 does, 5 does not.
bool CampaignAccountSteps::signsOutWhileHeld(const CampaignStep &step)
{
    return step.kind == CampaignStep::Kind::signOutAndIn && step.amount % 2 == 0;
}

bool CampaignAccountSteps::run(const CampaignStep &step)
{
    return step.kind == CampaignStep::Kind::signOutAndIn ? signOutAndIn(step) : switchAccount(step);
}

bool CampaignAccountSteps::signOutAndIn(const CampaignStep &step)
{
    // A request still held from before is used as it is; a new hold is set up only when there is
    // none.
    if (signsOutWhileHeld(step) && m_world.canHoldRequests() && m_world.heldCount() == 0) {
        // The queues send what they hold, and the first request waits.
        m_world.holdNextRequest();
        const bool settled = m_world.resumeQueues();
        // Withdrawn whether or not a request was caught, so that the hold cannot catch one of the
        // sign-in that follows.
        m_world.holdNextRequest(false);
        if (!settled)
            return false;
    }
    // Taken from the real count and not from the step: when the queues had nothing to send, a step
    // meant to hold counts as idle.
    const bool held = m_world.heldCount() > 0;
    ++m_resets[held ? u"held"_s : u"idle"_s];
    log(held ? u"    sign-out while a request is held"_s : u"    sign-out"_s);
    m_world.accountGuard().signOut();
    // Google answers the held request before the sign-in, or after it.
    if (held && step.otherPick % 2 == 0)
        m_world.endHeld();
    return m_world.signInAs(CampaignWorld::account) && m_world.driveUntilQuiet();
}

bool CampaignAccountSteps::switchAccount(const CampaignStep &step)
{
    CampaignAccountGuard &guard = m_world.accountGuard();
    const bool deleteAndSwitch = step.amount % 2 == 0;
    log(u"    sign-out, then sign-in as %1"_s.arg(CampaignServer::otherAccount));
    guard.signOut();
    std::optional<Outcome> outcome = m_world.signInAs(CampaignServer::otherAccount);
    if (!outcome)
        return false;
    std::optional<CampaignOracle::Unsent> deleted;
    if (*outcome == Outcome::question) {
        log(u"    %1 unsent changes: %2"_s.arg(guard.unsentChangeCount())
                .arg(deleteAndSwitch ? u"delete them and switch"_s : u"cancel"_s));
        ++m_switches[deleteAndSwitch ? u"delete"_s : u"cancel"_s];
        if (!deleteAndSwitch) {
            guard.answer(false);
            // Signed out with everything kept: the user signs in with the
            // cache's account again.
            return m_world.signInAs(CampaignWorld::account) && m_world.driveUntilQuiet();
        }
        // Must come before the answer, because answer(true) deletes the rows this reads.
        deleted = m_oracle.takeUnsent(m_world.context());
        outcome = guard.answer(true);
        // The guard only reports the outcome, so the queues are resumed here. A failed switch
        // gives signedOut, for which resumes() is false.
        if (CampaignAccountGuard::resumes(*outcome) && !m_world.resumeQueues())
            return false;
    } else {
        ++m_switches[u"clean"_s];
    }
    // Reached, for example, when the store could not be saved and the guard signed out: the run's
    // account signs in again and there is nothing to switch back from.
    if (*outcome != Outcome::switched)
        return m_world.signInAs(CampaignWorld::account) && m_world.driveUntilQuiet();
    if (!switchBack())
        return false;
    // Every request of the deleted changes has ended by now.
    if (deleted)
        m_oracle.adoptGoogle(m_world.fake(), CampaignWorld::account, *deleted);
    return m_world.syncBoth();
}

bool CampaignAccountSteps::switchBack()
{
    // The other account has to be idle and synced in both services before the sign-out, so that
    // the way back starts from a filled cache.
    if (!m_world.driveUntilIdle() || !m_world.syncBoth())
        return false;
    CampaignAccountGuard &guard = m_world.accountGuard();
    log(u"    sign-out, then sign-in as %1"_s.arg(CampaignWorld::account));
    guard.signOut();
    std::optional<Outcome> outcome = m_world.signInAs(CampaignWorld::account);
    if (!outcome)
        return false;
    if (*outcome == Outcome::question) {
        // Nothing was edited on the other account; whatever it queued goes.
        log(u"    %1 unsent changes of the other account"_s.arg(guard.unsentChangeCount()));
        if (CampaignAccountGuard::resumes(guard.answer(true)) && !m_world.resumeQueues())
            return false;
    }
    return m_world.driveUntilIdle();
}

void CampaignAccountSteps::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}
