#include "StoreWriteFaults.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>

namespace {

const char *const layerName = "dorvik-failing-writes";

sqlite3_vfs *systemLayer = nullptr;
sqlite3_vfs failingLayer;
bool writesFail = false;
int failureCode = SQLITE_FULL;

// The system layer gives each kind of file its own table of methods; each
// gets a copy whose write can fail, and the copy leads back to the original.
struct MethodTables
{
    const sqlite3_io_methods *original = nullptr;
    sqlite3_io_methods failing = {};
};
std::array<MethodTables, 8> tables;
std::size_t tableCount = 0;

const sqlite3_io_methods *originalOf(const sqlite3_io_methods *failing)
{
    for (std::size_t i = 0; i < tableCount; ++i) {
        if (&tables[i].failing == failing)
            return tables[i].original;
    }
    std::abort(); // every file of this layer carries one of the copies
}

int failingWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    if (writesFail)
        return failureCode;
    return originalOf(file->pMethods)->xWrite(file, data, amount, offset);
}

const sqlite3_io_methods *failingCopyOf(const sqlite3_io_methods *original)
{
    for (std::size_t i = 0; i < tableCount; ++i) {
        if (tables[i].original == original)
            return &tables[i].failing;
    }
    if (tableCount == tables.size())
        std::abort();
    MethodTables &added = tables[tableCount++];
    added.original = original;
    added.failing = *original;
    added.failing.xWrite = failingWrite;
    return &added.failing;
}

// The file object is the system layer's own; only its table of methods is
// swapped, so every other method works on it exactly as before.
int openThroughLayer(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const int result = systemLayer->xOpen(systemLayer, name, file, flags, outFlags);
    if (file->pMethods)
        file->pMethods = failingCopyOf(file->pMethods);
    return result;
}

} // namespace

void StoreWriteFaults::install()
{
    if (systemLayer)
        return;
    systemLayer = sqlite3_vfs_find(nullptr);
    failingLayer = *systemLayer;
    failingLayer.zName = layerName;
    failingLayer.pNext = nullptr;
    failingLayer.xOpen = openThroughLayer;
    sqlite3_vfs_register(&failingLayer, 1);
}

void StoreWriteFaults::setFailing(bool failing)
{
    writesFail = failing;
}

void StoreWriteFaults::setFailureCode(int sqliteCode)
{
    failureCode = sqliteCode;
}

bool StoreWriteFaults::isFailing()
{
    return writesFail;
}
