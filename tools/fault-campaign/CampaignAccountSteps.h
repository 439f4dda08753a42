#pragma once

#include "fault-campaign/CampaignStep.h"

#include <QMap>
#include <QString>

#include <functional>

class CampaignOracle;
class CampaignWorld;

// The user's sign-outs and account switches, each as the window runs it
// (CampaignAccountGuard):
// - a sign-out and a sign-in of the same account, half of them while a
//   request is held, which Google answers (or drops) before the sign-in or
//   after it;
// - a switch to the other account and back. With unsent changes the window
//   asks first: deleting them switches, and the oracle then holds Google to
//   what of them had reached it; cancelling keeps them, signs out, and the
//   user signs in with the cache's account again, so that they are still sent.
class CampaignAccountSteps
{
public:
    using Log = std::function<void(const QString &line)>;

    CampaignAccountSteps(CampaignWorld &world, CampaignOracle &oracle, Log log);

    static bool handles(CampaignStep::Kind kind);
    // Whether the step signs out while a request is held: the run holds the
    // first request of the step before it, and when that step sent none, the
    // sign-out lets the queues send and holds their first request.
    static bool signsOutWhileHeld(const CampaignStep &step);
    // Runs the step; false when the controllers never settled.
    bool run(const CampaignStep &step);

    const QMap<QString, int> &resets() const { return m_resets; }
    const QMap<QString, int> &switches() const { return m_switches; }

private:
    bool signOutAndIn(const CampaignStep &step);
    bool switchAccount(const CampaignStep &step);
    // After the switch: the other account's cache fills, then the user
    // switches back to the run's account.
    bool switchBack();
    void log(const QString &line) const;

    CampaignWorld &m_world;
    CampaignOracle &m_oracle;
    Log m_log;
    QMap<QString, int> m_resets;
    QMap<QString, int> m_switches;
};
