#pragma once

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeTaskStore.h"

#include <QString>

class FakeStamper;

// One Google account of the fake with its own data.
struct FakeAccount
{
    FakeAccount(const QString &accountEmail, const QString &openIdSubject, const QString &timeZone,
                FakeStamper &stamper)
        : email(accountEmail), subject(openIdSubject), tasks(stamper),
          calendar(stamper, accountEmail, timeZone)
    {}

    QString email;
    QString subject; // the OpenID subject, stable per account
    FakeTaskStore tasks;
    FakeCalendarStore calendar;
};
