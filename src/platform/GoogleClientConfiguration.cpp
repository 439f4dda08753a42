#include "platform/GoogleClientConfiguration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcClientConfiguration, "dorvik.signin.configuration")

QString GoogleClientConfiguration::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Dorvik/google-client.json"_s;
}

GoogleClientConfiguration GoogleClientConfiguration::load()
{
    return load(defaultFilePath(), QProcessEnvironment::systemEnvironment());
}

// The "installed" object of the client file, or an empty object. The file's
// contents are never logged: it holds the client secret.
static QJsonObject readInstalledClient(const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcClientConfiguration) << "cannot open" << filePath;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcClientConfiguration) << filePath << "is not a JSON object";
        return {};
    }
    const QJsonValue installed = document.object().value(u"installed"_s);
    if (!installed.isObject()) {
        qCWarning(lcClientConfiguration) << filePath << "has no \"installed\" client";
        return {};
    }
    return installed.toObject();
}

GoogleClientConfiguration GoogleClientConfiguration::load(const QString &filePath,
                                                          const QProcessEnvironment &environment)
{
    const QString environmentID = environment.value(u"DORVIK_GOOGLE_CLIENT_ID"_s);
    const QString environmentSecret = environment.value(u"DORVIK_GOOGLE_CLIENT_SECRET"_s);
    const QJsonObject installed = (environmentID.isEmpty() || environmentSecret.isEmpty())
                                      ? readInstalledClient(filePath)
                                      : QJsonObject();

    GoogleClientConfiguration configuration;
    configuration.clientID =
        environmentID.isEmpty() ? installed.value(u"client_id"_s) : QJsonValue(environmentID);
    configuration.clientSecret = environmentSecret.isEmpty()
                                     ? installed.value(u"client_secret"_s).toString()
                                     : environmentSecret;
    return configuration;
}
