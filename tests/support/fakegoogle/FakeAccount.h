#pragma once

#include <QString>

// One Google account of the fake with its own data.
struct FakeAccount
{
    QString email;
    QString subject; // the OpenID subject, stable per account
};
