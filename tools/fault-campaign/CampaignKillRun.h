#pragma once

#include "fault-campaign/CampaignFaultPlan.h"
#include "fault-campaign/CampaignRun.h"
#include "fault-campaign/CampaignServer.h"

#include <QMetaObject>
#include <QProcess>
#include <QSet>
#include <QString>

#include <optional>

// One seed with a real kill. This process is Google's side (FakeGoogle, the
// faults drawn from the seed) and the judge; the application's side runs the
// seed's steps in a child process that reaches Google's side only over
// loopback HTTP, and gets SIGKILL at a moment drawn from the seed: mostly
// when a request has been served and its answer not yet sent, sometimes when
// a request arrives (it is then never served), sometimes after a random wait.
//
// Then a fresh application side opens the killed side's folder here, takes
// the model the child left and what the store holds, and the quiescence and
// the oracle's checks follow as in any run.
class CampaignKillRun
{
public:
    enum class Moment { applied, arrived, timer };
    static QString momentName(Moment moment);

    struct Result
    {
        CampaignRun::Result run;
        // Nothing when the child finished its steps first.
        std::optional<Moment> killedAt;
    };

    // `program` is this program, started with the child's options.
    CampaignKillRun(quint64 seed, double faultRate, QString program, CampaignRun::Log log = {});
    ~CampaignKillRun();

    Result run();

    // The child's exit code when its controllers never settled.
    static constexpr int stuckExitCode = 3;

    // The child's options, hidden from the help: the seed, the folder, the
    // server's port and the two task lists.
    static QStringList childArguments(quint64 seed, const CampaignServer &server, bool logging);

private:
    void drawMoment(int stepCount);
    // What went wrong with the child, other than the kill.
    std::optional<QString> runChild();
    void requestReceived(const QString &route);
    void requestApplied(const QString &route);
    void followChildClock();
    void kill();
    void log(const QString &line) const;

    quint64 m_seed;
    QString m_program;
    CampaignRun::Log m_log;
    CampaignServer m_server;
    CampaignFaultPlan m_plan;
    QProcess m_child;
    Moment m_moment = Moment::applied;
    // The request (counted from 1) or the milliseconds the kill waits for.
    int m_killAt = 0;
    int m_received = 0;
    int m_applied = 0;
    bool m_killed = false;
    QList<QMetaObject::Connection> m_hooks;
    // Events another client edited while the child ran (staged 412s).
    QSet<int> m_remoteEvents;
};
