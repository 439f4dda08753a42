#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// What an operation sheet hands the controller behind it.
// A fresh access token of the signed-in account; raises when none can be had.
using AccessTokenProvider = std::function<QCoro::Task<QString>()>;
// Asked on the GUI thread: whether the signed-in account is still the one the
// sheet was opened for.
using SameAccountCheck = std::function<bool()>;
