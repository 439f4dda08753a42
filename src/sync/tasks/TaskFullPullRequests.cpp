/*
 * Keeps a set of list identifiers in one settings value. Both changes load the stored set, alter
 * it and write it back whole, so asking twice for a list leaves one entry and the stored order
 * means nothing.
 */
#include "sync/tasks/TaskFullPullRequests.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QStringList>

namespace {

void storeRequests(Settings &settings, const QSet<QString> &listIDs)
{
    settings.setValue(SettingsKeys::taskListsToPullInFull,
                      QStringList(listIDs.cbegin(), listIDs.cend()));
}

} // namespace

void requestFullTaskPull(Settings &settings, const QString &taskListID)
{
    QSet<QString> listIDs = loadFullTaskPullRequests(settings);
    listIDs.insert(taskListID);
    storeRequests(settings, listIDs);
}

QSet<QString> loadFullTaskPullRequests(const Settings &settings)
{
    const QStringList stored =
        settings.stringList(SettingsKeys::taskListsToPullInFull).value_or(QStringList{});
    return QSet<QString>(stored.cbegin(), stored.cend());
}

void dropFullTaskPullRequests(Settings &settings, const QSet<QString> &answered)
{
    if (answered.isEmpty())
        return;
    // Subtracts from a fresh load: with A, B and C stored and A and B answered, C remains.
    storeRequests(settings, loadFullTaskPullRequests(settings) - answered);
}
