// fault-campaign: seeded runs of random task and event edits under random
// network faults against FakeGoogle, each ending with the oracle's checks:
// no duplicate, no lost edit, a cache equal to Google, and no row left
// without a message. A failing seed replays exactly with --seed.

#include "fault-campaign/CampaignRun.h"
#include "fault-campaign/CampaignTally.h"

#include "platform/StrictNumber.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "fault-campaign: " << message << Qt::endl;
    return 2;
}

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

std::optional<double> rate(const QCommandLineParser &parser)
{
    if (!parser.isSet(u"fault-rate"_s))
        return 0.15;
    bool ok = false;
    const double value = parser.value(u"fault-rate"_s).toDouble(&ok);
    if (!ok || !(value >= 0 && value <= 1))
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    // Dates, hashing and the event order must not depend on the machine.
    qputenv("TZ", "UTC");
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
    });
    parser.process(app);

    const auto runs = count(parser, u"runs"_s, 200);
    const auto firstSeed = count(parser, u"first-seed"_s, 1);
    const auto seed = count(parser, u"seed"_s, 0);
    const auto faultRate = rate(parser);
    if (!runs || !firstSeed || !seed)
        return fail(u"--runs, --seed and --first-seed need a whole number"_s);
    if (!faultRate)
        return fail(u"--fault-rate needs a number from 0 to 1"_s);

    const bool single = parser.isSet(u"seed"_s);
    QTextStream out(stdout);
    const CampaignRun::Log log = [&out](const QString &line) { out << line << Qt::endl; };

    CampaignTally tally;
    QElapsedTimer elapsed;
    elapsed.start();
    const quint64 first = single ? *seed : *firstSeed;
    const quint64 last = single ? *seed : *firstSeed + *runs - 1;
    for (quint64 current = first; current >= first && current <= last; ++current) {
        CampaignRun run(current, *faultRate, single ? log : CampaignRun::Log());
        tally.add(run.run());
    }
    tally.setSeconds(double(elapsed.elapsed()) / 1000.0);
    for (const QString &line : tally.lines())
        out << line << Qt::endl;
    return tally.passed() ? 0 : 1;
}
