#pragma once

#include <exception>

class ModelContext;

// Saves the context's pending changes, if there are any. False when the store
// refused them: they then stay pending and go with the next save.
bool trySave(ModelContext &context);

// Whether `failure` is a StoreError: the local store failed, not Google.
bool isStoreFailure(const std::exception_ptr &failure);
