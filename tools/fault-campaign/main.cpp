// fault-campaign: seeded runs of random task and event edits under random
// network faults against FakeGoogle, each ending as a user would end it (the
// window's questions answered) and then with the oracle's checks: no
// duplicate, no lost edit, a store equal to Google, no row left. A failing
// seed replays exactly with --seed.

#include "fault-campaign/CampaignKillRun.h"
#include "fault-campaign/CampaignRun.h"
#include "fault-campaign/CampaignTally.h"

#include "platform/StrictNumber.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns 2 so that main can pass it straight out as the exit code, distinct from the 1 of a
// campaign that ran and did not pass.
int fail(const QString &message)
{
    QTextStream(stderr) << "fault-campaign: " << message << Qt::endl;
    return 2;
}

// An absent option gives the fallback, while an empty optional means the option was given but
// could not be parsed, so callers must test the result before dereferencing it.
std::optional<quint64> count(const QCommandLineParser &parser, const QString &name,
                             quint64 fallback)
{
    if (!parser.isSet(name))
        return fallback;
    const auto value = parseAsciiDigits(parser.value(name));
    if (!value)
        return std::nullopt;
    return quint64(*value);
}

// Follows the same convention as count(): the default when the option is absent, an empty optional
// when its value is unusable.
std::optional<double> rate(const QCommandLineParser &parser)
{
    if (!parser.isSet(u"fault-rate"_s))
        return 0.15;
    bool ok = false;
    const double value = parser.value(u"fault-rate"_s).toDouble(&ok);
    // Written as a negated range test so that NaN is refused too: every comparison with NaN is
    // false, so value < 0 || value > 1 would let it through.
    if (!ok || !(value >= 0 && value <= 1))
        return std::nullopt;
    return value;
}

// The application's side of a kill run, in the process that gets killed.
int runKillChild(const QCommandLineParser &parser, quint64 seed)
{
    const auto port = parseAsciiDigits(parser.value(u"port"_s));
    if (!port || *port > 65535)
        return fail(u"--port needs a port number"_s);
    QUrl baseUrl(u"http://127.0.0.1"_s);
    baseUrl.setPort(int(*port));
    // The child gets its world from outside: the folder, the server's port on the loopback address
    // and the ids of both lists all arrive as options.
    const CampaignWorld::Endpoint endpoint{parser.value(u"folder"_s), baseUrl,
                                           parser.value(u"first-list"_s),
                                           parser.value(u"second-list"_s)};
    QTextStream out(stdout);
    CampaignRun::Log log;
    // Without --child-log the log stays default-constructed. Qt::endl flushes after each line, so
    // what was logged before a SIGKILL has already left this process's buffer.
    if (parser.isSet(u"child-log"_s))
        log = [&out](const QString &line) { out << u"  child: "_s << line << Qt::endl; };
    CampaignRun run(seed, endpoint, log);
    // The exit code is how this process reports its outcome: 0 when runStepsAlone() returns true,
    // stuckExitCode when it returns false.
    return run.runStepsAlone(parser.isSet(u"take-over"_s)) ? 0 : CampaignKillRun::stuckExitCode;
}

// An empty valueName makes the option a plain flag, as for child-log and take-over; otherwise the
// option expects a value.
QCommandLineOption hidden(const QString &name, const QString &valueName = {})
{
    QCommandLineOption option(name, QString(), valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

int main(int argc, char *argv[])
{
    // Dates, hashing and the event order must not depend on the machine.
    qputenv("TZ", "UTC");
    // Qt reads this variable once, when the hash seed is first needed, so it has to be set before
    // the application object exists. The value 0 turns off the per-process random seed.
    qputenv("QT_HASH_SEED", "0");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"fault-campaign"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Seeded runs of random edits under random faults against FakeGoogle."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"runs"_s, u"Number of runs (default 200)."_s, u"N"_s},
        {u"seed"_s, u"Run this one seed, logging every step."_s, u"N"_s},
        {u"first-seed"_s, u"Seed of the first run (default 1)."_s, u"N"_s},
        {u"fault-rate"_s, u"Share of requests that meet a fault (default 0.15)."_s, u"P"_s},
        {u"kill"_s, u"Run the edits in child processes, killed (SIGKILL) at moments drawn "
                    u"from the seed, each taking over from the one before, then check as usual."_s},
    });
    parser.addOptions({hidden(u"kill-child"_s, u"SEED"_s), hidden(u"folder"_s, u"PATH"_s),
                       hidden(u"port"_s, u"N"_s), hidden(u"first-list"_s, u"ID"_s),
                       hidden(u"second-list"_s, u"ID"_s), hidden(u"child-log"_s),
                       hidden(u"take-over"_s)});
    // Ends the process itself on --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);

    const auto runs = count(parser, u"runs"_s, 200);
    const auto firstSeed = count(parser, u"first-seed"_s, 1);
    // The fallback 0 only marks success here. Whether a single seed was asked for is decided by
    // isSet below, so --seed 0 is a valid request.
    const auto seed = count(parser, u"seed"_s, 0);
    const auto faultRate = rate(parser);
    const auto childSeed = count(parser, u"kill-child"_s, 0);
    if (!runs || !firstSeed || !seed || !childSeed)
        return fail(u"--runs, --seed and --first-seed need a whole number"_s);
    // Taken before the fault rate is checked, since a child does not use it.
    if (parser.isSet(u"kill-child"_s))
        return runKillChild(parser, *childSeed);
    if (!faultRate)
        return fail(u"--fault-rate needs a number from 0 to 1"_s);

    const bool single = parser.isSet(u"seed"_s);
    QTextStream out(stdout);
    const CampaignRun::Log log = [&out](const QString &line) { out << line << Qt::endl; };

    CampaignTally tally;
    QElapsedTimer elapsed;
    elapsed.start();
    const quint64 first = single ? *seed : *firstSeed;
    // The last seed is inclusive: --first-seed 5 with --runs 3 covers 5, 6 and 7. With --seed both
    // ends are that seed, and --runs and --first-seed have no effect.
    const quint64 last = single ? *seed : *firstSeed + *runs - 1;
    const bool kill = parser.isSet(u"kill"_s);
    // The test against first ends the loop when last is the largest quint64: the increment then
    // wraps to 0, which is below any first seed above 0.
    for (quint64 current = first; current >= first && current <= last; ++current) {
        if (kill) {
            // The run receives the path of this same executable, whose --kill-child option leads
            // to runKillChild(). Steps are logged only for a single seed.
            CampaignKillRun run(current, *faultRate, QCoreApplication::applicationFilePath(),
                                single ? log : CampaignRun::Log());
            const CampaignKillRun::Result result = run.run();
            tally.add(result.run);
            QStringList kills;
            for (const CampaignKillRun::Moment moment : result.kills)
                kills.append(CampaignKillRun::momentName(moment));
            tally.addKills(kills);
            continue;
        }
        CampaignRun run(current, *faultRate, single ? log : CampaignRun::Log());
        tally.add(run.run());
    }
    tally.setSeconds(double(elapsed.elapsed()) / 1000.0);
    for (const QString &line : tally.lines())
        out << line << Qt::endl;
    // A campaign that did not pass exits with 1, so a calling script can tell it from a usage
    // error, which exits with 2.
    return tally.passed() ? 0 : 1;
}
