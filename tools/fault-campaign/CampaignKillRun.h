#pragma once

#include "fault-campaign/CampaignFaultPlan.h"
#include "fault-campaign/CampaignRun.h"
#include "fault-campaign/CampaignServer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QProcess>
#include <QSet>
#include <QString>

#include <optional>

struct FakeRecordedRequest;

// One seed with real kills. This process is Google's side (FakeGoogle, the
// faults drawn from the seed) and the judge; the application's side runs the
// seed's steps in a child process that reaches Google's side only over
// loopback HTTP, and gets SIGKILL at moments drawn from the seed:
// - one moment among all requests: mostly when a request has been served and
//   its answer not yet sent, sometimes when a request arrives (it is then
//   never served), sometimes after a random wait;
// - besides, for a few write paths drawn from the seed (a task's create, an
//   occurrence's create, an event's move, ...), when the k-th write of that
//   path has been served and its answer not yet sent, so that rare writes
//   meet a kill as often as common ones.
// After each kill a new child opens the folder, takes the model the killed
// one left and what the store holds, and goes on with the next step. Once
// the steps are done, a fresh application side opens the folder here, and
// the quiescence and the oracle's checks follow as in any run.
class CampaignKillRun
{
public:
    enum class Moment { applied, arrived, timer, appliedWrite };
    static QString momentName(Moment moment);

    struct Result
    {
        CampaignRun::Result run;
        // Empty when every child finished its steps unkilled.
        QList<Moment> kills;
    };

    // `program` is this program, started with the child's options.
    CampaignKillRun(quint64 seed, double faultRate, QString program, CampaignRun::Log log = {});
    ~CampaignKillRun();

    Result run();

    // The child's exit code when its controllers never settled.
    static constexpr int stuckExitCode = 3;
    // Write paths that get a kill of their own in each seed.
    static constexpr int writePathKills = 2;

    // The child's options, hidden from the help: the seed, the folder, the
    // server's port, the two task lists, and whether it takes over from a
    // killed child.
    static QStringList childArguments(quint64 seed, const CampaignServer &server, bool logging,
                                      bool takeOver);
    // The write path of a request ("tasks.tasks.insert", an occurrence's
    // create "tasks.tasks.insert/occurrence"), or empty for a read.
    static QString writePathOf(const FakeRecordedRequest &request);

private:
    struct WriteKill
    {
        QString path;
        int at = 0;
        bool done = false;
    };

    void drawMoments(int stepCount);
    // What went wrong with the child, other than the kill.
    std::optional<QString> runChild(bool takeOver);
    void requestReceived(const QString &route);
    void requestApplied(const QString &route);
    bool isWriteKillDue(const FakeRecordedRequest &request);
    void followChildClock();
    void kill(Moment moment);
    void log(const QString &line) const;

    quint64 m_seed;
    QString m_program;
    CampaignRun::Log m_log;
    CampaignServer m_server;
    CampaignFaultPlan m_plan;
    QProcess m_child;
    Moment m_moment = Moment::applied;
    // The request (counted from 1) or the milliseconds the first kill waits for.
    int m_killAt = 0;
    bool m_momentDone = false;
    QList<WriteKill> m_writeKills;
    QHash<QString, int> m_appliedByPath;
    int m_received = 0;
    int m_applied = 0;
    // Whether the running child was killed.
    bool m_killed = false;
    QList<Moment> m_kills;
    QList<QMetaObject::Connection> m_hooks;
    // Events another client edited while the children ran (staged 412s).
    QSet<int> m_remoteEvents;
    // Descriptions another client wrote, by event number, to join the model likewise.
    QMap<int, QString> m_remoteDescriptions;
};
