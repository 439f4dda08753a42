#pragma once

#include "FixedTokenSignInClient.h"

#include "fakegoogle/FakeGoogle.h"
#include "model/ModelContext.h"
#include "platform/ApiRoot.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "sync/account/GoogleSignInService.h"

#include <QTemporaryDir>

#include <memory>

// What every queue test stands on: FakeGoogle on loopback driven by a manual
// clock, a restored sign-in of `account`, a settings file and a real SQLite
// store. Members go in reverse order, so whatever a derived fixture adds (the
// controller under test) goes before the store, the sign-in and the fake.
struct SignedInFakeGoogle
{
    static inline const QString account = QStringLiteral("alice@example.com");
    static inline const QDateTime start{QDate(2025, 3, 1), QTime(9, 0), Qt::UTC};

    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>(start);
    std::unique_ptr<FakeGoogle> fake =
        std::make_unique<FakeGoogle>(FakeGoogle::Options{0, clock.get()});
    std::unique_ptr<FixedTokenSignInClient> client;
    std::unique_ptr<GoogleSignInService> signIn;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ModelContext> context;

    SignedInFakeGoogle()
    {
        fake->addAccount(account);
        client = std::make_unique<FixedTokenSignInClient>(account, fake->issueAccessToken(account));
        signIn = std::make_unique<GoogleSignInService>(
            *client,
            GoogleClientConfiguration{QJsonValue(QStringLiteral("test.apps.googleusercontent.com")),
                                      QStringLiteral("secret")});
        signIn->restorePreviousSignIn();
        settings = std::make_unique<Settings>(folder->filePath(QStringLiteral("settings.ini")));
        context = ModelContext::openFile(folder->filePath(QStringLiteral("store.sqlite")));
    }

    ApiRoot root() const { return *ApiRoot::loopback(fake->baseUrl()); }
};
