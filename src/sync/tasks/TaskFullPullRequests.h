#pragma once

#include <QSet>
#include <QString>

class Settings;

// Task lists whose next task pull reads every task instead of those changed
// since the last pull, remembered in "Nimbrel.taskListsToPullInFull" until a
// pull of them has been applied. The stored array is used as a set; an absent
// or unreadable value is the empty set.

void requestFullTaskPull(Settings &settings, const QString &taskListID);
QSet<QString> loadFullTaskPullRequests(const Settings &settings);
// Drops the requests a pull has answered; those made meanwhile stay.
void dropFullTaskPullRequests(Settings &settings, const QSet<QString> &answered);
