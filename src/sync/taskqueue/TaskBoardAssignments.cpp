/*
 * Keeps the board category of tasks as one JSON object in the settings, keyed by cached account
 * email, list and task. The object is not held in memory: a lookup parses the stored text, and a
 * change parses it, edits the copy and writes the whole object back. Without a cached account no
 * key can be formed, so lookups by identifiers find nothing and changes by identifiers do nothing.
 */
#include "sync/taskqueue/TaskBoardAssignments.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The stored object when every value is an integer; no value otherwise.
std::optional<QJsonObject> readAssignments(const Settings &settings)
{
    const std::optional<QString> text = settings.string(SettingsKeys::taskBoardAssignments);
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (const QJsonValue value : object) {
        // toInteger() gives 0 for a number that is not whole, so 2.5 is compared with 0 and fails
        // while 3 passes. A single bad value rejects the whole object, not just its own entry.
        if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
            return std::nullopt;
    }
    return object;
}

void writeAssignments(Settings &settings, const QJsonObject &object)
{
    settings.setValue(SettingsKeys::taskBoardAssignments,
                      QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace

TaskBoardAssignments::TaskBoardAssignments(Settings &settings) : m_settings(settings)
{}

std::optional<QString> TaskBoardAssignments::taskKey(const QString &taskListID,
                                                     const QString &taskID) const
{
    const std::optional<QString> account =
        m_settings.string(SettingsKeys::cachedGoogleAccountEmail);
    if (!account)
        return std::nullopt;
    // With the account in front, the same list and task identifiers under another account have an
    // entry of their own.
    return *account + u'|' + taskListID + u'|' + taskID;
}

std::optional<int> TaskBoardAssignments::category(const QString &taskListID,
                                                  const QString &taskID) const
{
    const std::optional<QString> key = taskKey(taskListID, taskID);
    const std::optional<QJsonObject> assignments = readAssignments(m_settings);
    // Absence is tested first because toInt() would turn a missing entry into 0, which a caller
    // could not tell from a stored category 0.
    if (!key || !assignments || !assignments->contains(*key))
        return std::nullopt;
    return assignments->value(*key).toInt();
}

void TaskBoardAssignments::setCategory(const QString &taskListID, const QString &taskID,
                                       int category)
{
    if (const std::optional<QString> key = taskKey(taskListID, taskID))
        setCategory(*key, category);
}

QHash<QString, int> TaskBoardAssignments::entries() const
{
    QHash<QString, int> entries;
    const QJsonObject assignments = readAssignments(m_settings).value_or(QJsonObject());
    // Keys are returned whole, account part included, and entries of other accounts are not
    // filtered out.
    for (auto entry = assignments.begin(); entry != assignments.end(); ++entry)
        entries.insert(entry.key(), int(entry.value().toInteger()));
    return entries;
}

void TaskBoardAssignments::setCategory(const QString &key, int category)
{
    // An unreadable text is replaced rather than kept: the board shows it as empty anyway.
    QJsonObject assignments = readAssignments(m_settings).value_or(QJsonObject());
    assignments.insert(key, category);
    writeAssignments(m_settings, assignments);
}

void TaskBoardAssignments::removeEntry(const QString &key)
{
    QJsonObject assignments = readAssignments(m_settings).value_or(QJsonObject());
    assignments.remove(key);
    writeAssignments(m_settings, assignments);
}

void TaskBoardAssignments::emptyCategory(int category)
{
    // Matches on the value alone, so entries of every account in this category are dropped. The
    // rest are copied to a second object, which avoids removing entries from the one being
    // iterated.
    const QJsonObject stored = readAssignments(m_settings).value_or(QJsonObject());
    QJsonObject kept;
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        if (entry.value().toInteger() != category)
            kept.insert(entry.key(), entry.value());
    }
    writeAssignments(m_settings, kept);
}

void TaskBoardAssignments::moveBoardAssignment(const QString &oldTaskID,
                                               const QString &oldTaskListID,
                                               const QString &newTaskID,
                                               const QString &newTaskListID)
{
    const std::optional<QString> oldKey = taskKey(oldTaskListID, oldTaskID);
    const std::optional<QString> newKey = taskKey(newTaskListID, newTaskID);
    std::optional<QJsonObject> assignments = readAssignments(m_settings);
    // Unlike the setters, this leaves an unreadable text as it is, since there is no entry to
    // carry over. An entry already stored under the new key is overwritten.
    if (!oldKey || !newKey || !assignments || !assignments->contains(*oldKey))
        return;
    assignments->insert(*newKey, assignments->value(*oldKey));
    writeAssignments(m_settings, *assignments);
}
