#include "ui/tasks/TaskRowKey.h"

#include "model/TaskRecord.h"

using namespace Qt::Literals::StringLiterals;

QString TaskRowKey::of(const TaskRecord &task)
{
    // A task shown before it is stored (a repeat preview) has no row yet.
    if (task.persistentID() == 0)
        return u"remote:"_s + task.remoteID();
    return u"row:"_s + QString::number(task.persistentID());
}
