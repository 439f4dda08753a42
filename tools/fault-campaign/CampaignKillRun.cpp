/*
 * Runs the application side as a child process against a fake Google in this process, kills it at
 * moments drawn from the seed, and starts a successor that takes over. Direct hooks on the
 * server's signals count requests and do most of the killing. Once a child ends unkilled, run()
 * finishes the campaign here with a CampaignRun. Two files in the server's folder carry state
 * across: the child's clock, followed at each request, and the oracle with its count of steps
 * done.
 */
#include "fault-campaign/CampaignKillRun.h"

#include "fault-campaign/CampaignClockFile.h"
#include "fault-campaign/CampaignDice.h"
#include "fault-campaign/CampaignOracleFile.h"
#include "fault-campaign/CampaignStepGenerator.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeRecordedRequest.h"
#include "model/TaskRepeatRule.h"
#include "platform/FailureDescription.h"
#include "platform/ManualClock.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Real time only bounds a child that never ends; no outcome depends on it.
constexpr int childGivenUpAfterMilliseconds = 600'000;

// Only these routes count towards a kill, so sign-in requests do not shift the drawn moment.
bool isApiRoute(const QString &route)
{
    return route.startsWith("tasks."_L1) || route.startsWith("calendar."_L1);
}

// The paths by which the application writes to Google in a child's steps.
const QStringList writePaths = {
    u"tasks.tasks.insert"_s,    u"tasks.tasks.insert/occurrence"_s,
    u"tasks.tasks.patch"_s,     u"tasks.tasks.move"_s,
    u"tasks.tasks.delete"_s,    u"calendar.events.insert"_s,
    u"calendar.events.patch"_s, u"calendar.events.delete"_s,
    u"calendar.events.move"_s,
};

} // namespace

QString CampaignKillRun::momentName(Moment moment)
{
    switch (moment) {
    case Moment::applied:
        return u"applied-before-answer"_s;
    case Moment::arrived:
        return u"before-apply"_s;
    case Moment::timer:
        return u"timer"_s;
    case Moment::appliedWrite:
        return u"write-path"_s;
    }
    return u"?"_s;
}

QString CampaignKillRun::writePathOf(const FakeRecordedRequest &request)
{
    // An empty path stands for a request that writes nothing through the API, and isWriteKillDue()
    // leaves its counts alone for it.
    if (request.method() == "GET" || !isApiRoute(request.route))
        return {};
    // An occurrence of a repeating task is guarded by its own stored flag,
    // not by the duplicate check of other creates.
    if (request.route == "tasks.tasks.insert"_L1 &&
        request.body().contains(TaskRepeatRule::markerPrefix.toUtf8()))
        return request.route + u"/occurrence"_s;
    return request.route;
}

CampaignKillRun::CampaignKillRun(quint64 seed, double faultRate, QString program,
                                 CampaignRun::Log log)
    : m_seed(seed), m_program(std::move(program)), m_log(std::move(log)),
      m_plan(m_server.fake(), CampaignServer::account, seed, faultRate)
{
    m_plan.leaveOutHeld();
    m_plan.onLog(m_log);
    m_plan.onRemoteEventEdit([this](const QString &calendarID, const QString &eventID) {
        // The child's model cannot hear of it: the event's number is noted
        // here, from its title on Google, and joins the model after the kill.
        try {
            const QString title = m_server.fake()
                                      .calendar(CampaignServer::account)
                                      .event(calendarID, eventID)
                                      .value(u"summary"_s)
                                      .toString();
            // A title without a number belongs to no event of the model and is passed over.
            if (const auto number = CampaignOracle::numberIn(title, u'e'))
                m_remoteEvents.insert(*number);
        } catch (const FakeGoogleError &) {
            // Gone already: nothing left to judge.
        }
        this->log(u"    another client edited %1 first"_s.arg(eventID));
    });
    m_plan.onRemoteDescription([this](int number, const QString &description) {
        m_remoteDescriptions.insert(number, description);
    });
    FakeGoogle &fake = m_server.fake();
    // Direct: the kill must come before the request is served or answered.
    m_hooks.append(QObject::connect(
        &fake, &FakeGoogle::requestReceived, &fake,
        [this](const QString &route) { requestReceived(route); }, Qt::DirectConnection));
    m_hooks.append(QObject::connect(
        &fake, &FakeGoogle::requestApplied, &fake,
        [this](const QString &route) { requestApplied(route); }, Qt::DirectConnection));
}

CampaignKillRun::~CampaignKillRun()
{
    // The hooks are cut first, so that no late request calls into an object being destroyed. The
    // child is then killed and waited for without a limit, so that it does not outlive the run.
    for (const QMetaObject::Connection &hook : std::as_const(m_hooks))
        QObject::disconnect(hook);
    if (m_child.state() != QProcess::NotRunning) {
        m_child.kill();
        m_child.waitForFinished(-1);
    }
}

QStringList CampaignKillRun::childArguments(quint64 seed, const CampaignServer &server,
                                            bool logging, bool takeOver)
{
    // The port leads the child to this process's server. The folder is where this process later
    // reads the child's clock and oracle state.
    QStringList arguments = {
        u"--kill-child"_s,  QString::number(seed),          u"--folder"_s,     server.folder(),
        u"--port"_s,        QString::number(server.port()), u"--first-list"_s, server.firstListID(),
        u"--second-list"_s, server.secondListID()};
    if (logging)
        arguments.append(u"--child-log"_s);
    if (takeOver)
        arguments.append(u"--take-over"_s);
    return arguments;
}

void CampaignKillRun::drawMoments(int stepCount)
{
    // Dice of their own, so that the kills never shift the steps or faults.
    CampaignDice dice(m_seed ^ 0x6b696c6cULL);
    // Of the ten values, 0 to 6 give applied, 7 and 8 arrived, and 9 the timer.
    const int kind = dice.below(10);
    // The unit of m_killAt depends on the moment: milliseconds for the timer, a number of API
    // requests otherwise. For 40 steps the timer is drawn from 20 to 140 and the request from 1 to
    // 60.
    m_moment = kind < 7 ? Moment::applied : kind < 9 ? Moment::arrived : Moment::timer;
    // A child sends about one and a half requests a step.
    m_killAt = m_moment == Moment::timer ? dice.between(20, 20 + 3 * stepCount)
                                         : dice.between(1, stepCount * 3 / 2);
    // Paths are taken out of a copy, so no path is drawn twice. This needs writePathKills to be at
    // most the number of paths.
    QStringList paths = writePaths;
    for (int i = 0; i < writePathKills; ++i) {
        const QString path = paths.takeAt(dice.below(int(paths.size())));
        m_writeKills.append({path, dice.between(1, 3)});
    }
}

CampaignKillRun::Result CampaignKillRun::run()
{
    CampaignDice dice(m_seed);
    const QList<CampaignStep> steps = CampaignStepGenerator().steps(dice);
    // Steps that need the server in their own process are not run by a child, so they must not
    // widen the range of the kill moment.
    const auto alone = std::count_if(steps.cbegin(), steps.cend(), [](const CampaignStep &step) {
        return !CampaignRun::needsServerInProcess(step.kind);
    });
    drawMoments(int(alone));
    log(u"kill %1 at %2"_s.arg(momentName(m_moment)).arg(m_killAt));
    for (const WriteKill &writeKill : std::as_const(m_writeKills))
        log(u"kill at write %1 of %2"_s.arg(writeKill.at).arg(writeKill.path));

    Result result;
    std::optional<QString> childFailure;
    // Each kill fires once; the child after the last one runs to the end.
    for (int child = 0; child <= writePathKills + 1; ++child) {
        // Only the first child starts afresh. With two write kills, say, there can be three kills
        // in all, and so up to four children.
        childFailure = runChild(child > 0);
        if (childFailure || !m_killed)
            break;
    }
    // The run that takes over below sends requests to the same server, and these must neither be
    // counted nor set off a kill.
    for (const QMetaObject::Connection &hook : std::as_const(m_hooks))
        QObject::disconnect(hook);
    m_hooks.clear();
    result.kills = m_kills;
    const std::optional<CampaignOracleFile::State> state =
        CampaignOracleFile::read(m_server.folder());
    // Without a readable state no step counts as done, and the run below starts with a new oracle.
    const int stepsDone = state ? state->steps : 0;
    if (childFailure) {
        result.run.seed = m_seed;
        result.run.steps = stepsDone;
        result.run.verdict.note(*childFailure + u" after step %1"_s.arg(stepsDone));
        return result;
    }
    log(m_kills.isEmpty() ? u"not killed"_s : u"%1 kills"_s.arg(m_kills.size()));

    CampaignOracle oracle = state ? state->oracle : CampaignOracle();
    for (const int number : std::as_const(m_remoteEvents))
        oracle.markEventRemote(number);
    for (auto it = m_remoteDescriptions.cbegin(); it != m_remoteDescriptions.cend(); ++it)
        oracle.markEventDescriptionRemote(it.key(), it.value());
    // The child may have moved its clock on after its last request, and the run that takes over
    // must not start earlier than that.
    followChildClock();
    try {
        CampaignRun takeOver(m_seed, m_server, m_plan, std::move(oracle), m_log);
        result.run = takeOver.resume(stepsDone);
    } catch (...) {
        // What the window would show instead of the store: a broken run.
        result.run = CampaignRun::Result();
        result.run.seed = m_seed;
        result.run.steps = stepsDone;
        result.run.verdict.note(u"reopen: %1"_s.arg(describeFailure(std::current_exception())));
    }
    result.run.crashes = int(m_kills.size());
    // The children's sign-outs, none of them while a request is held.
    int resets = 0;
    // stepsDone counts only the steps a child can run, so the others are passed over without
    // raising done. If the second of three steps needs the server, two steps done means the first
    // and the third.
    int done = 0;
    for (const CampaignStep &step : steps) {
        if (done == stepsDone)
            break;
        if (CampaignRun::needsServerInProcess(step.kind))
            continue;
        ++done;
        resets += step.kind == CampaignStep::Kind::signOutAndIn ? 1 : 0;
    }
    if (resets > 0)
        result.run.resets.insert(u"idle"_s, resets);
    return result;
}

std::optional<QString> CampaignKillRun::runChild(bool takeOver)
{
    // Returning nullopt covers both a killed child and one that ended well; the caller tells them
    // apart by m_killed, which therefore has to be reset for each child.
    m_killed = false;
    m_child.setProgram(m_program);
    m_child.setArguments(childArguments(m_seed, m_server, bool(m_log), takeOver));
    m_child.setProcessChannelMode(m_log ? QProcess::ForwardedChannels
                                        : QProcess::ForwardedErrorChannel);
    // The server lives in this process, so the wait is an event loop: a blocking wait would leave
    // the child's requests unanswered.
    QEventLoop loop;
    const QMetaObject::Connection finished =
        QObject::connect(&m_child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer givenUp;
    givenUp.setSingleShot(true);
    QObject::connect(&givenUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    givenUp.start(childGivenUpAfterMilliseconds);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
        m_momentDone = true;
        kill(Moment::timer);
    });
    m_child.start();
    if (!m_child.waitForStarted(-1))
        return u"the application side did not start: "_s + m_child.errorString();
    // The time runs from this child's start. If a write kill comes before the timer fires, the
    // next child gets the full time again.
    if (m_moment == Moment::timer && !m_momentDone)
        timer.start(m_killAt);
    // A child that has already ended sent its finished signal before the loop ran, and a quit()
    // before exec() has no effect. Without this check the wait would last until givenUp.
    if (m_child.state() != QProcess::NotRunning)
        loop.exec();
    QObject::disconnect(finished);
    // Only givenUp ends the loop while the child still runs.
    if (m_child.state() != QProcess::NotRunning) {
        m_child.kill();
        m_child.waitForFinished(-1);
        return u"stuck: the application side never ended"_s;
    }
    // This comes before the exit status, because a killed child also reports CrashExit and would
    // pass for a crash of its own.
    if (m_killed)
        return std::nullopt;
    if (m_child.exitStatus() != QProcess::NormalExit)
        return u"crash: the application side died on its own"_s;
    if (m_child.exitCode() == stuckExitCode)
        return u"stuck: the controllers never settled"_s;
    if (m_child.exitCode() != 0)
        return u"the application side ended with code %1"_s.arg(m_child.exitCode());
    return std::nullopt;
}

void CampaignKillRun::requestReceived(const QString &route)
{
    // The clock is followed before anything else and for sign-in routes too, so that the server's
    // time has caught up when it serves the request.
    followChildClock();
    if (m_killed || !isApiRoute(route))
        return;
    // The count is not reset between children, so m_killAt refers to the requests of all of them
    // together.
    ++m_received;
    if (m_moment != Moment::arrived || m_momentDone || m_received != m_killAt)
        return;
    m_momentDone = true;
    kill(Moment::arrived);
    // The child died before the request reached Google: it is never served.
    m_server.fake().clearFaults();
    m_server.fake().injectFault(route, FakeFault::dropBeforeApply());
}

void CampaignKillRun::requestApplied(const QString &route)
{
    if (m_killed || !isApiRoute(route))
        return;
    ++m_applied;
    // Served synchronously: the last request received is the one applied.
    if (isWriteKillDue(m_server.fake().requests().constLast())) {
        kill(Moment::appliedWrite);
        return;
    }
    if (m_moment == Moment::applied && !m_momentDone && m_applied == m_killAt) {
        m_momentDone = true;
        kill(Moment::applied);
    }
}

// Each call counts the request, so it must be called just once for each one applied. With a kill
// at 2 for a path, the second applied request on that path kills, whichever child sent it.
bool CampaignKillRun::isWriteKillDue(const FakeRecordedRequest &request)
{
    const QString path = writePathOf(request);
    if (path.isEmpty())
        return false;
    const int count = ++m_appliedByPath[path];
    for (WriteKill &writeKill : m_writeKills) {
        if (!writeKill.done && writeKill.path == path && writeKill.at == count) {
            writeKill.done = true;
            return true;
        }
    }
    return false;
}

void CampaignKillRun::followChildClock()
{
    const std::optional<QDateTime> now = CampaignClockFile::read(m_server.folder());
    // The server's clock only moves forward; a missing or older time is ignored.
    if (now && *now > m_server.clock().now())
        m_server.clock().setNow(*now);
}

void CampaignKillRun::kill(Moment moment)
{
    // A second moment that falls due before the next child starts does nothing.
    if (m_killed || m_child.state() == QProcess::NotRunning)
        return;
    log(u"    SIGKILL (%1)"_s.arg(momentName(moment)));
    m_child.kill();
    // Dead before anything else happens here: no answer reaches it.
    m_child.waitForFinished(-1);
    // A child that had ended on its own just before was not killed.
    m_killed = m_child.exitStatus() == QProcess::CrashExit;
    if (m_killed)
        m_kills.append(moment);
}

void CampaignKillRun::log(const QString &line) const
{
    // Without a log m_log is empty, and calling an empty std::function throws.
    if (m_log)
        m_log(line);
}
