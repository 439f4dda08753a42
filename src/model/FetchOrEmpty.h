#pragma once

#include "model/ModelContext.h"

#include <optional>

// The records `descriptor` selects; no value when the cache cannot be read,
// for a caller that must tell "none" from "unknown".
template<typename R>
std::optional<QList<std::shared_ptr<R>>> fetchIfReadable(const ModelContext &context,
                                                         const FetchDescriptor<R> &descriptor = {})
{
    try {
        return context.fetch(descriptor);
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

// An unreadable cache taken as an empty one, wherever a missing row only
// means "nothing to do": the edit goes ahead, the answer is still applied,
// the view shows nothing until the next change reads again.
template<typename R>
QList<std::shared_ptr<R>> fetchOrEmpty(const ModelContext &context,
                                       const FetchDescriptor<R> &descriptor = {})
{
    return fetchIfReadable(context, descriptor).value_or(QList<std::shared_ptr<R>>());
}

// The record whose unique key (a task's remoteID, an event's remoteKey) is
// `key`; null without a key, without such a record or when the cache cannot
// be read.
template<typename R>
std::shared_ptr<R> recordWithKey(const ModelContext &context, const std::optional<QString> &key)
{
    if (!key)
        return nullptr;
    try {
        return context.fetchByKey<R>(*key);
    } catch (const StoreError &) {
        return nullptr;
    }
}
