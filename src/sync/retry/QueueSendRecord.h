#pragma once

#include "model/ModelContext.h"
#include "model/StoreError.h"

#include <QDateTime>

#include <optional>

// What the task queue and the event queue store before a write leaves. A
// write Google took while the store refused to note it, and then its end,
// would go again after a restart, over whatever another device wrote in
// between; so a store that refuses the note holds the write back. A save with
// nothing changed writes nothing, so the send time is what proves the store
// takes writes.
class QueueSendRecord
{
public:
    // Throws the store's StoreError, with the row as it was, when the note
    // cannot be stored: nothing may be sent then.
    template<typename Row>
    static void noteLeaving(Row &row, const QDateTime &now, ModelContext &context)
    {
        const std::optional<QDateTime> lastSentAt = row.lastSentAt();
        row.setLastSentAt(now);
        try {
            context.save();
        } catch (const StoreError &) {
            row.setLastSentAt(lastSentAt);
            throw;
        }
    }
};
