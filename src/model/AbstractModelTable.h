#pragma once

#include "model/ModelKind.h"

#include <QString>

#include <sqlite3.h>

#include <string>

// The untyped face of one model's table, through which the context loads,
// saves and rolls back all six models alike.
class AbstractModelTable
{
public:
    virtual ~AbstractModelTable() = default;

    virtual ModelKind kind() const = 0;
    virtual const char *tableName() const = 0;
    virtual std::string createTableSql() const = 0;
    // The stored column names in schema order, as the store must hold them.
    virtual QStringList columnNames() const = 0;

    virtual void load(sqlite3 *connection) = 0;
    virtual bool hasChanges() const = 0;

    // A save writes deletes of every table first, then frees the keys that
    // move, then updates, then inserts, so that a row may give its unique key
    // to another row in the same save, whatever the order of the rows.
    virtual void writeDeletes(sqlite3 *connection) = 0;
    virtual void freeMovingKeys(sqlite3 *connection) = 0;
    virtual void writeUpdates(sqlite3 *connection) = 0;
    virtual void writeInserts(sqlite3 *connection) = 0;

    virtual void saveSucceeded() = 0;
    virtual void rollback() = 0;
};
