// fake-google: FakeGoogle as a local emulator, for trying the app without a
// Google account. It serves Tasks v1, Calendar v3 and OAuth on 127.0.0.1
// until it is terminated. It accepts the given token as a bearer token, and
// signs the app in through its OAuth endpoints when given a client.

#include "FakeSampleData.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "platform/StrictNumber.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sampleAccount = u"sample@example.com"_s;

// Reads a numeric option with three outcomes: 0 when it is absent, the value when it is valid, and
// nullopt when it does not parse or exceeds `maximum`. With a maximum of 1000000, the value
// 1000001 gives nullopt. Callers must therefore check the result before using it.
std::optional<int> number(const QCommandLineParser &parser, const QString &name, qint64 maximum)
{
    if (!parser.isSet(name))
        return 0;
    const auto value = parseAsciiDigits(parser.value(name));
    if (!value || *value > maximum)
        return std::nullopt;
    // The cast keeps the value as long as `maximum` fits an int, as the limits passed in main()
    // do.
    return int(*value);
}

// Prints the message and returns the exit status, so main() can end with `return fail(...)`.
int fail(const QString &message)
{
    QTextStream(stderr) << "fake-google: " << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"fake-google"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Local emulator of the Google Tasks and Calendar APIs."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"port"_s, u"Port on 127.0.0.1 to listen on; 0 takes any free one."_s, u"PORT"_s},
        {u"token"_s, u"Bearer token to accept for the sample account."_s, u"TOKEN"_s},
        {u"client-id"_s, u"OAuth client ID that may sign in (….apps.googleusercontent.com)."_s,
         u"ID"_s},
        {u"client-secret"_s, u"Secret of that OAuth client."_s, u"SECRET"_s},
        {u"seed"_s, u"Initial data: sample (default) or empty."_s, u"sample|empty"_s, u"sample"_s},
        {u"tasks"_s, u"Generate N more tasks."_s, u"N"_s},
        {u"events"_s, u"Generate N more events."_s, u"N"_s},
        {u"drop-next-answer"_s,
         u"Apply the next request of ROUTE (e.g. calendar.events.move, calendar.events.patch), "
         "then close the connection without answering; repeatable."_s,
         u"ROUTE"_s},
    });
    // Exits the process by itself for --help and for unknown options, so the checks below see only
    // options declared above.
    parser.process(app);

    const auto port = number(parser, u"port"_s, 65535);
    const auto tasks = number(parser, u"tasks"_s, 1000000);
    const auto events = number(parser, u"events"_s, 1000000);
    const QString seed = parser.value(u"seed"_s);
    // number() gives 0 for an absent option, and 0 is also a valid port. isSet() tells the two
    // apart, so a free port has to be asked for explicitly.
    if (!parser.isSet(u"port"_s) || !port)
        return fail(u"--port needs a port number from 0 to 65535"_s);
    const QString token = parser.value(u"token"_s);
    const QString clientID = parser.value(u"client-id"_s);
    const QString clientSecret = parser.value(u"client-secret"_s);
    // Without a token or a client no app could get access, so at least one is required; giving
    // both is fine.
    if (token.isEmpty() && clientID.isEmpty())
        return fail(u"--token needs a token, unless --client-id is given"_s);
    if (!clientID.isEmpty() && !clientID.endsWith(u".apps.googleusercontent.com"_s))
        return fail(u"--client-id must end in .apps.googleusercontent.com"_s);
    // True when exactly one of the two is empty. Both or neither passes.
    if (clientID.isEmpty() != clientSecret.isEmpty())
        return fail(u"--client-id and --client-secret go together"_s);
    if (seed != "sample"_L1 && seed != "empty"_L1)
        return fail(u"--seed is sample or empty"_s);
    if (!tasks || !events)
        return fail(u"--tasks and --events need a count"_s);
    const QStringList dropRoutes = parser.values(u"drop-next-answer"_s);
    // Checked before the server is created, so a bad route ends the program before it listens.
    for (const QString &route : dropRoutes) {
        if (route.isEmpty() || route == "*"_L1)
            return fail(u"--drop-next-answer needs a route name"_s);
    }

    // The narrowing to 16 bits keeps the value because number() limited it to 65535.
    FakeGoogle fake(FakeGoogle::Options{quint16(*port), nullptr});
    if (!fake.isListening())
        return fail(u"cannot listen on 127.0.0.1:%1: %2"_s.arg(*port).arg(fake.errorString()));
    // Comes before the token and the sample data, which both refer to this account.
    fake.addAccount(sampleAccount);
    if (!token.isEmpty())
        fake.oauth().addAccessToken(sampleAccount, token);
    if (!clientID.isEmpty())
        fake.oauth().registerClient(clientID, clientSecret);

    FakeSampleData data(fake, sampleAccount, QDate::currentDate());
    if (seed == "sample"_L1)
        data.addSample();
    // Runs for either seed. Absent options arrive as 0, which adds nothing, so `--seed empty
    // --tasks 100` gives only the generated list beside what the account starts with.
    data.addTasks(*tasks);
    data.addEvents(*events);
    // A write whose answer is lost, so that the app's result checks can be
    // reached by hand.
    for (const QString &route : dropRoutes)
        fake.injectFault(route, FakeFault::applyThenDrop());

    // Printed once the data and faults are in place, so a script can wait for this line. It is
    // also how the caller learns the port when 0 was given, and Qt::endl flushes it even into a
    // pipe.
    QTextStream(stdout) << "listening on " << fake.baseUrl().toString() << Qt::endl;
    return app.exec();
}
