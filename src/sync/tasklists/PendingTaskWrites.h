#pragma once

#include <QString>

class ModelContext;

// Throws TaskListManagementError pendingWrites while any queued task write,
// in whatever state, touches the list: as the list of its task or as the
// destination of a move. A list operation would otherwise race the queue.
// A cache that cannot be read throws its StoreError unchanged.
void ensureNoPendingTaskWrites(const QString &listID, const ModelContext &context);
