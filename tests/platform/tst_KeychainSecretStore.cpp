#include "platform/KeychainSecretStore.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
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
};

// With no session bus there is no keyring: the store must say so and must not
// fall back to a file of its own.
void tst_KeychainSecretStore::keychainWithoutKeyringKeepsNothingAnywhere()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u".local/share"_s)));
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(home.filePath(u"no-bus"_s)));
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("KDE_FULL_SESSION");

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

QTEST_GUILESS_MAIN(tst_KeychainSecretStore)
#include "tst_KeychainSecretStore.moc"
