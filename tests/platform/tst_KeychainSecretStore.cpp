#include "platform/KeychainSecretStore.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the event loop until `task` ends: its value, or the kind of
// SecretStoreError it threw.
template<typename T> std::variant<T, SecretStoreError::Case> settle(QCoro::Task<T> task)
{
    using Outcome = std::variant<T, SecretStoreError::Case>;
    const auto outcome = std::make_shared<std::optional<Outcome>>();
    [](QCoro::Task<T> awaited, std::shared_ptr<std::optional<Outcome>> result) -> QCoro::Task<> {
        try {
            *result = Outcome(co_await awaited);
        } catch (const SecretStoreError &error) {
            *result = Outcome(error.errorCase());
        }
    }(std::move(task), outcome);
    if (!QTest::qWaitFor([&] { return outcome->has_value(); }, 20'000))
        return SecretStoreError::Case::failed;
    return **outcome;
}

QCoro::Task<bool> wrote(SecretStore &store, QString key, QByteArray value)
{
    co_await store.write(key, value);
    co_return true;
}

} // namespace

class tst_KeychainSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keychainWithoutKeyringKeepsNothingAnywhere();
    void keyringThatCannotStoreIsAFailure();
    void keyringOnTheBusIsFound();

private:
    static void leaveTheSessionBus(const QTemporaryDir &home);
};

void tst_KeychainSecretStore::leaveTheSessionBus(const QTemporaryDir &home)
{
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u".local/share"_s)));
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(home.filePath(u"no-bus"_s)));
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("KDE_FULL_SESSION");
}

// With no session bus there is no keyring: the store must say so and must not
// fall back to a file of its own.
void tst_KeychainSecretStore::keychainWithoutKeyringKeepsNothingAnywhere()
{
    QTemporaryDir home;
    leaveTheSessionBus(home);

    KeychainSecretStore store(u"DorvikTest"_s);
    const auto written = settle(wrote(store, u"google-sign-in"_s, "refresh-token-value"));
    QVERIFY(std::holds_alternative<SecretStoreError::Case>(written));
    QCOMPARE(std::get<SecretStoreError::Case>(written), SecretStoreError::Case::unavailable);
    QCOMPARE(std::get<SecretStoreError::Case>(settle(store.read(u"google-sign-in"_s))),
             SecretStoreError::Case::unavailable);

    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("refresh-token-value"), qPrintable(file.fileName()));
    }
}

// A Secret Service that runs but has no login collection, or keeps it locked,
// makes every write fail: the sign-in is then not kept, and that is a failure
// of the keyring, not the absence of one.
void tst_KeychainSecretStore::keyringThatCannotStoreIsAFailure()
{
    QTemporaryDir home;
    leaveTheSessionBus(home);
    KeychainSecretStore store(u"DorvikTest"_s, [] { return true; });
    const auto written = settle(wrote(store, u"google-sign-in"_s, "refresh-token-value"));
    QVERIFY(std::holds_alternative<SecretStoreError::Case>(written));
    QCOMPARE(std::get<SecretStoreError::Case>(written), SecretStoreError::Case::failed);
}

// A bus of our own where a stand-in takes the Secret Service's name, as
// gnome-keyring does at login before any collection exists.
void tst_KeychainSecretStore::keyringOnTheBusIsFound()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QTemporaryDir folder;
    const QString socket = folder.filePath(u"bus"_s);
    QFile config(folder.filePath(u"session.conf"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
        QFile::encodeName(socket) +
        "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    QProcess bus;
    bus.start(daemon, {u"--nofork"_s, u"--config-file="_s + config.fileName()});
    QVERIFY(bus.waitForStarted());
    const auto stopBus = qScopeGuard([&bus] {
        bus.terminate();
        bus.waitForFinished();
    });
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(socket); }, 10'000));

    QDBusConnection connection =
        QDBusConnection::connectToBus(u"unix:path="_s + socket, u"keyringTest"_s);
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(u"keyringTest"_s); });
    QVERIFY(connection.isConnected());
    QVERIFY(!KeychainSecretStore::keyringOnBus(connection));
    QVERIFY(connection.registerService(u"org.freedesktop.secrets"_s));
    QVERIFY(KeychainSecretStore::keyringOnBus(connection));

    QTemporaryDir home;
    leaveTheSessionBus(home);
    KeychainSecretStore store(u"DorvikTest"_s,
                              [&] { return KeychainSecretStore::keyringOnBus(connection); });
    const auto written = settle(wrote(store, u"google-sign-in"_s, "refresh-token-value"));
    QVERIFY(std::holds_alternative<SecretStoreError::Case>(written));
    QCOMPARE(std::get<SecretStoreError::Case>(written), SecretStoreError::Case::failed);
}

QTEST_GUILESS_MAIN(tst_KeychainSecretStore)
#include "tst_KeychainSecretStore.moc"
