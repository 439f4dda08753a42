#include "app/AppProfile.h"

#include "model/ModelContext.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

const QString AppProfile::emulatorVariable = u"DORVIK_GOOGLE_EMULATOR"_s;

AppProfile::AppProfile(QString name, std::optional<ApiRoot> emulator)
    : m_name(std::move(name)), m_emulator(std::move(emulator))
{}

AppProfile AppProfile::standard()
{
    return AppProfile(u"default"_s, std::nullopt);
}

std::optional<AppProfile> AppProfile::emulatorAt(const QString &root)
{
    std::optional<ApiRoot> emulator = emulatorRoot(root);
    if (!emulator)
        return std::nullopt;
    return AppProfile(u"emulator"_s, std::move(emulator));
}

std::optional<ApiRoot> AppProfile::emulatorRoot(const QString &value)
{
    return ApiRoot::loopback(QUrl(value, QUrl::StrictMode));
}

QString AppProfile::storePath() const
{
    if (!isEmulator())
        return ModelContext::defaultStorePath();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(u"emulator/Dorvik.sqlite"_s);
}

QString AppProfile::settingsPath() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(isEmulator() ? u"Dorvik/Emulator.ini"_s : u"Dorvik/Dorvik.ini"_s);
}

QString AppProfile::keyringService() const
{
    return isEmulator() ? u"Dorvik (emulator)"_s : u"Dorvik"_s;
}

QString AppProfile::instanceName() const
{
    return SingleInstance::nameForProfile(m_name);
}

std::optional<QString> AppProfile::clientFilePath() const
{
    if (isEmulator())
        return std::nullopt;
    return GoogleClientConfiguration::defaultFilePath();
}

ApiRoot AppProfile::tasksRoot() const
{
    return m_emulator.value_or(ApiRoot::googleTasks());
}

ApiRoot AppProfile::calendarRoot() const
{
    return m_emulator.value_or(ApiRoot::googleCalendar());
}

GoogleOAuthEndpoints AppProfile::oauthEndpoints() const
{
    if (!m_emulator)
        return GoogleOAuthEndpoints::google();
    return *GoogleOAuthEndpoints::loopback(m_emulator->origin());
}
