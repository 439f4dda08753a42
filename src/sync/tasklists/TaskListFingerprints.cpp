/*
 * Joins selected task fields into comparable text; a new title alters the deletion fingerprint but
 * not the clean-up one.
 */
#include "sync/tasklists/TaskListFingerprints.h"

#include "model/TaskRecord.h"

using namespace Qt::Literals::StringLiterals;

QString deletionFingerprint(const TaskRecord &task)
{
    return task.remoteID() + u'|' + task.title() + u'|' + task.status();
}

QString cleanupFingerprint(const TaskRecord &task)
{
    return task.remoteID() + u'|' + task.status() + u'|' +
           (task.isHidden() ? u"true"_s : u"false"_s);
}
