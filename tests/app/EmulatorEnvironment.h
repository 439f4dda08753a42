#pragma once

#include "ShellFixture.h"

#include "app/AppProfile.h"
#include "fakegoogle/FakeGoogle.h"
#include "platform/EmulatorBrowser.h"

// The application's environment as main() makes it for the local emulator
// `fake`, with `browser` answering its sign-in page.
inline NimbrelMacApp::Environment emulatorEnvironment(ShellFixture &fixture, FakeGoogle &fake,
                                                      EmulatorBrowser &browser)
{
    const AppProfile profile = *AppProfile::emulatorAt(fake.baseUrl().toString());
    NimbrelMacApp::Environment environment = fixture.environment();
    environment.tasksRoot = profile.tasksRoot();
    environment.calendarRoot = profile.calendarRoot();
    environment.oauthEndpoints = profile.oauthEndpoints();
    environment.browserOpener = [&browser](const QUrl &url, const auto &failed) {
        return browser.open(url, failed);
    };
    return environment;
}
