/*
 * Keeps the keys as one stored string list: adding and removing both read it into a set, change
 * the set and write all of it back, with nothing cached between calls.
 */
#include "sync/tasks/DeletedGoogleTaskKeys.h"

#include "model/LocalIdentifier.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

void storeKeys(Settings &settings, const QSet<QString> &keys)
{
    // QSet iteration has no fixed order, so the stored order may differ between writes.
    settings.setValue(SettingsKeys::deletedGoogleTaskKeys, QStringList(keys.cbegin(), keys.cend()));
}

} // namespace

QString deletedGoogleTaskKey(const QString &taskListID, const QString &taskID)
{
    // List first, while the add and remove calls take the task first; both are plain strings, so a
    // swap compiles and yields another key.
    return taskListID + u'|' + taskID;
}

void addDeletedGoogleTaskKey(Settings &settings, const QString &taskID, const QString &taskListID)
{
    if (LocalIdentifier::isLocal(taskID))
        return;
    QSet<QString> keys = loadDeletedGoogleTaskKeys(settings);
    keys.insert(deletedGoogleTaskKey(taskListID, taskID));
    storeKeys(settings, keys);
}

void removeDeletedGoogleTaskKey(Settings &settings, const QString &taskID,
                                const QString &taskListID)
{
    QSet<QString> keys = loadDeletedGoogleTaskKeys(settings);
    keys.remove(deletedGoogleTaskKey(taskListID, taskID));
    storeKeys(settings, keys);
}

QSet<QString> loadDeletedGoogleTaskKeys(const Settings &settings)
{
    const QStringList stored =
        settings.stringList(SettingsKeys::deletedGoogleTaskKeys).value_or(QStringList{});
    return QSet<QString>(stored.cbegin(), stored.cend());
}
