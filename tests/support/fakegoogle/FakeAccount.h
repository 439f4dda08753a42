#pragma once

#include "fakegoogle/FakeTaskStore.h"

#include <QString>

class FakeStamper;

// One Google account of the fake with its own data.
struct FakeAccount
{
    FakeAccount(const QString &email, const QString &subject, FakeStamper &stamper)
        : email(email), subject(subject), tasks(stamper)
    {
    }

    QString email;
    QString subject; // the OpenID subject, stable per account
    FakeTaskStore tasks;
};
