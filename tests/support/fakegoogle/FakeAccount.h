#pragma once

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeTaskStore.h"

#include <QString>

class FakeStamper;

// One Google account of the fake with its own data.
struct FakeAccount
{
    FakeAccount(const QString &email, const QString &subject, const QString &timeZone, FakeStamper &stamper)
        : email(email), subject(subject), tasks(stamper), calendar(stamper, email, timeZone)
    {
    }

    QString email;
    QString subject; // the OpenID subject, stable per account
    FakeTaskStore tasks;
    FakeCalendarStore calendar;
};
