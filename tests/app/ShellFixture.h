#pragma once

// What the shell tests stand on: a temporary folder for the store, the
// settings and the runtime socket, a manual clock, a keyring in memory, and
// the real program run with its own home.

#include "app/NimbrelMacApp.h"
#include "platform/ManualClock.h"
#include "platform/MemorySecretStore.h"
#include "platform/Settings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// A keyring in memory that counts its reads: a restore reads it once.
class CountingSecretStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        ++reads;
        return m_store.read(std::move(key));
    }
    QCoro::Task<> write(QString key, QByteArray value) override
    {
        return m_store.write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return m_store.remove(std::move(key)); }

    int reads = 0;

private:
    MemorySecretStore m_store;
};

struct ShellFixture
{
    static inline const QString clientID = QStringLiteral("1234-test.apps.googleusercontent.com");
    static inline const QString clientSecret = QStringLiteral("test-secret");

    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
    CountingSecretStore secretStore;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};

    QString storePath() const { return folder.filePath(QStringLiteral("store/Dorvik.sqlite")); }

    NimbrelMacApp::Environment environment()
    {
        NimbrelMacApp::Environment environment{settings, clock, secretStore, storePath()};
        environment.clientConfiguration = {QJsonValue(clientID), clientSecret};
        // No test may ever reach a real browser.
        environment.browserOpener = [](const QUrl &, const auto &) { return false; };
        return environment;
    }

    // Puts bytes that are no store where the store belongs.
    void writeGarbageStore(const QByteArray &bytes)
    {
        QDir().mkpath(folder.filePath(QStringLiteral("store")));
        QFile file(storePath());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC),
                         QFileDevice::FileModificationTime);
    }
};

// The real program with a home of its own: its store, settings and socket
// stay in `home`, and no keyring is reachable.
inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DORVIK_GOOGLE_EMULATOR"));
    environment.remove(QStringLiteral("DORVIK_GOOGLE_CLIENT_ID"));
    environment.remove(QStringLiteral("DORVIK_GOOGLE_CLIENT_SECRET"));
    return environment;
}
