#pragma once

#include "model/ModelContext.h"

// The queue treats an unreadable cache as an empty one wherever a missing row
// only means "nothing to do": the edit goes ahead, the answer is still applied.
template<typename R>
QList<std::shared_ptr<R>> fetchOrEmpty(const ModelContext &context,
                                       const FetchDescriptor<R> &descriptor = {})
{
    try {
        return context.fetch(descriptor);
    } catch (const StoreError &) {
        return {};
    }
}

// The first record whose remoteID is `taskID`; null without one.
template<typename R>
std::shared_ptr<R> recordWithRemoteID(const ModelContext &context,
                                      const std::optional<QString> &taskID)
{
    if (!taskID)
        return nullptr;
    try {
        return context.fetchByKey<R>(*taskID);
    } catch (const StoreError &) {
        return nullptr;
    }
}
