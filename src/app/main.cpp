#include "app/AppProfile.h"
#include "app/FirstCalendarPaint.h"
#include "app/NimbrelMacApp.h"
#include "model/StoreError.h"
#include "platform/ApplicationLocale.h"
#include "platform/EmulatorBrowser.h"
#include "platform/KeychainSecretStore.h"
#include "platform/QtTranslations.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/SingleInstance.h"
#include "platform/SystemClock.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/ItemFocusEvents.h"
#include "ui/base/KeyboardMenus.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QThread>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// An unusable emulator value stops the start before anything is sent
// anywhere: a mistyped one must not fall back to Google or to another host.
std::optional<AppProfile> profileFrom(const QProcessEnvironment &environment)
{
    if (!environment.contains(AppProfile::emulatorVariable))
        return AppProfile::standard();
    return AppProfile::emulatorAt(environment.value(AppProfile::emulatorVariable));
}

GoogleClientConfiguration clientConfiguration(const AppProfile &profile,
                                              const QProcessEnvironment &environment)
{
    return GoogleClientConfiguration::load(profile.clientFilePath().value_or(QString()),
                                           environment);
}

// A Dorvik that runs but does not answer keeps its store; a second process
// on the same store could send its queued changes a second time.
int refuseSecondWindow()
{
    QTextStream(stderr) << "dorvik: another Dorvik is running but does not answer" << Qt::endl;
    return EXIT_FAILURE;
}

// The running Dorvik read the link and will not act on it: saying so, and
// failing, keeps a launcher or script from taking it as done.
int refuseLink(const QString &reason)
{
    QTextStream(stderr) << "dorvik: " << NimbrelMacApp::linkRefusedLead << reason << Qt::endl;
    return EXIT_FAILURE;
}

// Another Dorvik holds the store. One of this profile that started a moment
// earlier, in this session, takes the link once it listens; one of another
// session cannot be reached, and this start changes nothing and says so.
int leaveStoreInUse(QApplication &application, const Settings &settings,
                    const QString &instanceName, const QByteArray &message,
                    const NimbrelMacApp::StoreInUse &inUse)
{
    QString refusal;
    for (int attempt = 0; attempt < 15; ++attempt) {
        switch (SingleInstance::handOver(instanceName, message, std::chrono::milliseconds(3000),
                                         &refusal)) {
        case SingleInstance::HandOver::delivered:
            return EXIT_SUCCESS;
        case SingleInstance::HandOver::refused:
            return refuseLink(refusal);
        case SingleInstance::HandOver::failed:
            return refuseSecondWindow();
        case SingleInstance::HandOver::noInstance:
            QThread::msleep(200);
            break;
        }
    }
    QTextStream(stderr) << "dorvik: " << inUse.text << Qt::endl;
    // In the user's light or dark, as the window they know.
    DorvikTheme::applyColorScheme(DorvikTheme::preferredColorScheme(
        settings.string(SettingsKeys::appearance).value_or(QString())));
    QMessageBox box(QMessageBox::Warning, NimbrelMacApp::storeInUseTitle, inUse.text);
    box.setObjectName(u"storeInUseNotice"_s);
    box.setTextFormat(Qt::PlainText);
    QObject::connect(&box, &QDialog::finished, &application, &QCoreApplication::quit);
    box.open();
    application.exec();
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Dorvik"_s);
    QApplication::setApplicationVersion(QStringLiteral(DORVIK_VERSION));

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::optional<AppProfile> profile = profileFrom(environment);
    if (!profile) {
        QTextStream(stderr) << "dorvik: " << AppProfile::emulatorVariable
                            << " must be http://127.0.0.1:PORT" << Qt::endl;
        return 2;
    }

    // A running Dorvik of the same profile takes the link (or just comes
    // forward), and this start ends there.
    const QStringList arguments = QApplication::arguments().mid(1);
    const QByteArray message = arguments.isEmpty() ? QByteArray() : arguments.first().toUtf8();
    QString refusal;
    switch (SingleInstance::handOver(profile->instanceName(), message,
                                     std::chrono::milliseconds(3000), &refusal)) {
    case SingleInstance::HandOver::delivered:
        return EXIT_SUCCESS;
    case SingleInstance::HandOver::refused:
        return refuseLink(refusal);
    case SingleInstance::HandOver::failed:
        return refuseSecondWindow();
    case SingleInstance::HandOver::noInstance:
        break;
    }

    ApplicationLocale::install();
    if (!QtTranslations::install(application))
        QTextStream(stderr) << "dorvik: Qt's Japanese texts are missing from "
                            << QtTranslations::folder() << Qt::endl;
    DorvikTheme::installApplicationLook();
    KeyboardMenus::install(application);
    ItemFocusEvents::install();
    Settings settings(profile->settingsPath());
    SystemClock clock;
    KeychainSecretStore secretStore(profile->keyringService());
    std::unique_ptr<EmulatorBrowser> emulatorBrowser;
    OAuthBrowserSignIn::BrowserOpener browserOpener;
    if (profile->isEmulator()) {
        emulatorBrowser = std::make_unique<EmulatorBrowser>(profile->oauthEndpoints());
        browserOpener = [browser = emulatorBrowser.get()](
                            const QUrl &url, const OAuthBrowserSignIn::VisitFailed &failed) {
            return browser->open(url, failed);
        };
    }

    std::unique_ptr<NimbrelMacApp> app;
    try {
        app = std::make_unique<NimbrelMacApp>(NimbrelMacApp::Environment{
            settings, clock, secretStore, profile->storePath(), profile->tasksRoot(),
            profile->calendarRoot(), profile->oauthEndpoints(),
            clientConfiguration(*profile, environment), browserOpener,
            QUrl(QStringLiteral(DORVIK_UPDATE_FEED), QUrl::StrictMode)});
    } catch (const StoreError &error) {
        QTextStream(stderr) << NimbrelMacApp::fallbackFailureSentence << error.description()
                            << Qt::endl;
        return EXIT_FAILURE;
    } catch (const NimbrelMacApp::StoreInUse &inUse) {
        return leaveStoreInUse(application, settings, profile->instanceName(), message, inUse);
    }

    SingleInstance instance(profile->instanceName(), u"dorvik"_s);
    switch (instance.listen()) {
    case SingleInstance::Listen::listening:
        break;
    case SingleInstance::Listen::anotherInstance:
        // Another start won the race; it takes the link instead.
        switch (SingleInstance::handOver(profile->instanceName(), message,
                                         std::chrono::milliseconds(3000), &refusal)) {
        case SingleInstance::HandOver::delivered:
            return EXIT_SUCCESS;
        case SingleInstance::HandOver::refused:
            return refuseLink(refusal);
        default:
            return refuseSecondWindow();
        }
    case SingleInstance::Listen::failed:
        QTextStream(stderr) << "dorvik: links cannot reach this window" << Qt::endl;
        break;
    }
    app->listenForHandOvers(instance);
    app->sessionMonitor().attachToSystem();
    FirstCalendarPaint::installIfAsked();
    app->showMainWindow();
    if (!message.isEmpty())
        instance.receive(message);
    return application.exec();
}
