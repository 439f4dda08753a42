#pragma once

#include "model/TaskRecord.h"
#include "sync/tasks/RemoteTask.h"

// What a task as Google holds it gives its cached row. Only the fields that
// Google owns are filled: a pull takes them all, a write's answer those that
// no queued change of the user's still carries.
TaskRecord::Data remoteTaskValues(const RemoteTask &remote);
