/*
 * Turns store exceptions into plain answers: trySave() swallows StoreError alone and lets others
 * through.
 */
#include "model/StoreFailure.h"

#include "model/ModelContext.h"

bool trySave(ModelContext &context)
{
    if (!context.hasChanges())
        return true;
    try {
        context.save();
        return true;
    } catch (const StoreError &) {
        return false;
    }
}

bool isStoreFailure(const std::exception_ptr &failure)
{
    // An exception_ptr shows its type only when rethrown; it must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const StoreError &) {
        return true;
    } catch (...) {
        return false;
    }
}
