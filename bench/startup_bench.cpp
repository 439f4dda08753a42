// Measures the real program from its start to its first painted calendar,
// over a cache of 50,000 events in 3 calendars and 10,000 tasks, signed in
// from the keyring, offscreen. Prints "name: value unit" lines: the start
// with the cache file out of the page cache (cold) and right after (warm),
// each the median of a few starts, the processor time of each, and the page
// faults the program took until its calendar was painted.
//
// With `--wrap "COMMAND ARGS"` it starts the program once, warm, under that
// command (a profiler such as `perf stat -e page-faults,task-clock` or
// `heaptrack`), interrupts both with SIGINT once the calendar is painted, so
// that the profiler reports what the start took and nothing of the bench's
// own set-up, and prints what the command printed.
//
// The program runs in a home of its own, on a private session bus where this
// benchmark answers as the keyring (the KWallet interface, which the keychain
// library reads) with a stored sign-in. Its Google is the emulator profile at
// a closed loopback port: syncs fail, after the calendar shows.

#include "BenchSupport.h"
#include "BusyCalendar.h"

#include "app/AppProfile.h"
#include "app/FirstCalendarPaint.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A start's time swings by a tenth or more from one start to the next as
// the machine's other work comes and goes; the median of this many starts
// moves much less, and a budget checked against it measures the code.
constexpr int starts = 7;
const QString account = u"alice@example.com"_s;
// Nothing listens there: the emulator profile needs a root, and no request may leave.
const QString closedRoot = u"http://127.0.0.1:9"_s;

// A keyring with one entry: the stored sign-in under every service and key.
class BenchWallet : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")

public:
    explicit BenchWallet(QByteArray entry) : m_entry(std::move(entry)) {}

public Q_SLOTS:
    QString networkWallet() { return u"kdewallet"_s; }
    int open(const QString &, qlonglong, const QString &) { return 1; }
    int entryType(int, const QString &, const QString &, const QString &) { return 2; }
    QByteArray readEntry(int, const QString &, const QString &, const QString &) { return m_entry; }
    bool hasFolder(int, const QString &, const QString &) { return true; }
    bool createFolder(int, const QString &, const QString &) { return true; }
    int writeEntry(int, const QString &, const QString &, const QByteArray &, const QString &)
    {
        return 0;
    }
    int removeEntry(int, const QString &, const QString &, const QString &) { return 0; }

private:
    QByteArray m_entry;
};

// A session bus of this benchmark's own, ended with it.
struct PrivateBus
{
    QProcess daemon;
    QString address;

    PrivateBus()
    {
        daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        check(daemon.waitForReadyRead(10'000), "dbus-daemon did not start");
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        check(!address.isEmpty(), "dbus-daemon gave no address");
    }
    ~PrivateBus()
    {
        daemon.terminate();
        daemon.waitForFinished(5'000);
    }
};

// Drops the file's pages from the page cache, so that the next read comes
// from the disk.
void dropFromPageCache(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fdatasync(descriptor);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

// What a running process has used so far: processor time, user and system,
// and page faults, minor and major.
struct Usage
{
    double processorMilliseconds = -1;
    double pageFaults = -1;
};

Usage usageOf(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The fields after the command's closing parenthesis: minflt and majflt
    // are the 10th and 12th of the line, utime and stime the 14th and 15th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return {ticks * 1000.0 / double(sysconf(_SC_CLK_TCK)),
            fields.at(7).toDouble() + fields.at(9).toDouble()};
}

struct Start
{
    double milliseconds = 0;
    Usage usage;
};

// From the start of the program (under `wrapper`, when given) to its line
// saying the calendar is painted, and what it used until then. A wrapped
// program is interrupted with its wrapper; the rest are terminated.
Start startToPaintedCalendar(const QProcessEnvironment &environment,
                             const QStringList &wrapper = {})
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own, so that an interrupt reaches the wrapper and the
    // program alike, and never this benchmark.
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    QElapsedTimer timer;
    timer.start();
    if (wrapper.isEmpty())
        program.start(QStringLiteral(DORVIK_PROGRAM), {});
    else
        program.start(wrapper.first(), wrapper.mid(1) << QStringLiteral(DORVIK_PROGRAM));
    check(program.waitForStarted(10'000), "the program did not start");
    // A profiler slows the program down many times over.
    const qint64 patience = wrapper.isEmpty() ? 60'000 : 600'000;
    QByteArray output;
    while (!output.contains(FirstCalendarPaint::line)) {
        // The event loop runs, so that the keyring can answer.
        if (!program.waitForReadyRead(0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        output += program.readAllStandardOutput();
        if (program.state() == QProcess::NotRunning || timer.elapsed() > patience) {
            std::fprintf(stderr, "%s\n", program.readAllStandardError().constData());
            check(false, "the calendar was never painted");
        }
    }
    const Start start{double(timer.nsecsElapsed()) / 1e6, usageOf(program.processId())};
    if (wrapper.isEmpty()) {
        program.terminate();
    } else {
        ::kill(-pid_t(program.processId()), SIGINT);
        program.waitForFinished(60'000);
        std::fprintf(stderr, "%s", program.readAllStandardError().constData());
    }
    if (!program.waitForFinished(10'000))
        program.kill();
    return start;
}

// The fastest and the slowest of `values`, as "<stem>_min_ms" and "<stem>_max_ms".
void printSpread(const char *stem, const QList<double> &values)
{
    const auto [fastest, slowest] = std::minmax_element(values.cbegin(), values.cend());
    print(QByteArray(stem).append("_min_ms").constData(), *fastest, "ms");
    print(QByteArray(stem).append("_max_ms").constData(), *slowest, "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    for (const char *folder : {"data", "config", "cache", "runtime"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(u"cache"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(u"runtime"_s)));
    QFile::setPermissions(home.filePath(u"runtime"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Dorvik"_s);

    const AppProfile profile = *AppProfile::emulatorAt(closedRoot);
    {
        Settings settings(profile.settingsPath());
        settings.setValue(SettingsKeys::cachedGoogleAccountEmail, account);
        auto context = ModelContext::openFile(profile.storePath());
        BusyCalendar::addCalendars(*context);
        BusyCalendar::fill(*context);
    }

    PrivateBus bus;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address, u"bench"_s);
    BenchWallet wallet(
        QJsonDocument(QJsonObject{{u"email"_s, account}, {u"refreshToken"_s, u"bench"_s}})
            .toJson(QJsonDocument::Compact));
    check(connection.registerObject(u"/modules/kwalletd5"_s, &wallet,
                                    QDBusConnection::ExportAllSlots),
          "the keyring was not registered");
    check(connection.registerService(u"org.kde.kwalletd5"_s), "the keyring name was taken");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
    // The keychain library reads KWallet on a KDE desktop.
    environment.insert(u"XDG_CURRENT_DESKTOP"_s, u"KDE"_s);
    environment.insert(u"KDE_SESSION_VERSION"_s, u"5"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(AppProfile::emulatorVariable, closedRoot);
    environment.insert(u"DORVIK_GOOGLE_CLIENT_ID"_s, u"bench.apps.googleusercontent.com"_s);
    environment.insert(u"DORVIK_GOOGLE_CLIENT_SECRET"_s, u"bench"_s);
    environment.insert(QString::fromLatin1(FirstCalendarPaint::variable), u"1"_s);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == u"--wrap"_s) {
        startToPaintedCalendar(environment); // reads the store into the page cache
        const QStringList wrapper = QProcess::splitCommand(arguments.at(2));
        check(!wrapper.isEmpty(), "--wrap needs a command");
        print("start_to_calendar_wrapped_ms",
              startToPaintedCalendar(environment, wrapper).milliseconds, "ms");
        return 0;
    }

    const QString store = profile.storePath();
    QList<double> cold;
    QList<double> warm;
    QList<double> coldProcessor;
    QList<double> warmProcessor;
    QList<double> pageFaults;
    for (int run = 0; run < starts; ++run) {
        for (const QString &file : QStringList{store, store + u"-wal"_s, store + u"-shm"_s})
            dropFromPageCache(file);
        const Start first = startToPaintedCalendar(environment);
        cold.append(first.milliseconds);
        coldProcessor.append(first.usage.processorMilliseconds);
        const Start again = startToPaintedCalendar(environment);
        warm.append(again.milliseconds);
        warmProcessor.append(again.usage.processorMilliseconds);
        pageFaults.append(again.usage.pageFaults);
    }
    print("start_to_calendar_cold_ms", median(cold), "ms");
    print("start_to_calendar_warm_ms", median(warm), "ms");
    // The spread says how far one start strays from the median here and now.
    printSpread("start_to_calendar_cold", cold);
    printSpread("start_to_calendar_warm", warm);
    // What each start took of the processor: on a busy machine the times
    // above grow with the wait for it, these much less.
    print("start_to_calendar_cold_cpu_ms", median(coldProcessor), "ms", 0);
    print("start_to_calendar_warm_cpu_ms", median(warmProcessor), "ms", 0);
    // The pages the program touched for the first time on its way to the
    // calendar: what a machine with costly page faults pays for, and a count
    // that does not depend on the load beside it.
    print("start_page_faults", median(pageFaults), "faults", 0);
    return 0;
}

#include "startup_bench.moc"
