#pragma once

#include <QSet>
#include <QString>

class Settings;

// The Google tasks deleted here, remembered in "Nimbrel.deletedGoogleTaskKeys"
// so that a task pull does not bring them back before Google has received the
// deletion. Each key is the list ID, "|" and the task ID. The stored array is
// used as a set; its order means nothing. An absent or unreadable value is the
// empty set.

// "listID|taskID".
QString deletedGoogleTaskKey(const QString &taskListID, const QString &taskID);

// Adds the key; a task that Google does not know yet ("local-") is never added.
void addDeletedGoogleTaskKey(Settings &settings, const QString &taskID, const QString &taskListID);
// Removes the key when present; writes the set back in every case.
void removeDeletedGoogleTaskKey(Settings &settings, const QString &taskID,
                                const QString &taskListID);
QSet<QString> loadDeletedGoogleTaskKeys(const Settings &settings);
