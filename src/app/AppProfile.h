#pragma once

#include "platform/ApiRoot.h"
#include "platform/GoogleOAuthEndpoints.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Where one kind of run keeps its data, and which Google it talks to.
//
// The standard profile talks to Google. The emulator profile talks to the
// local emulator named by DORVIK_GOOGLE_EMULATOR and has a store, a settings
// file, a keyring entry and an instance socket of its own: a run against the
// emulator never empties the real cache, and no real refresh token or client
// secret can reach the loopback server.
class AppProfile
{
public:
    static const QString emulatorVariable; // "DORVIK_GOOGLE_EMULATOR"

    static AppProfile standard();
    // The emulator at `root`, which must be exactly "http://127.0.0.1:PORT";
    // no value for anything else.
    static std::optional<AppProfile> emulatorAt(const QString &root);
    // The root of an emulator value, or none: the one check of the variable.
    static std::optional<ApiRoot> emulatorRoot(const QString &value);

    bool isEmulator() const { return m_emulator.has_value(); }
    const QString &name() const { return m_name; }

    QString storePath() const;
    QString settingsPath() const;
    QString keyringService() const;
    QString instanceName() const;
    // The google-client.json to read; none for the emulator, which takes its
    // client only from the environment.
    std::optional<QString> clientFilePath() const;

    ApiRoot tasksRoot() const;
    ApiRoot calendarRoot() const;
    GoogleOAuthEndpoints oauthEndpoints() const;

private:
    AppProfile(QString name, std::optional<ApiRoot> emulator);

    QString m_name;
    std::optional<ApiRoot> m_emulator;
};
