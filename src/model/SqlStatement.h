#pragma once

#include <sqlite3.h>

#include <string>

// A prepared statement on a raw connection handle. The store's row loops use it
// instead of SQLiteCpp's Statement because they read every column of every row,
// and SQLiteCpp's per-column objects cost a shared-pointer copy each.
class SqlStatement
{
public:
    SqlStatement(sqlite3 *connection, const std::string &sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    sqlite3_stmt *handle() const { return m_statement; }

    // Steps once; true while rows come.
    bool nextRow();
    // Runs a statement that returns no rows, then resets it and clears its bindings.
    void execute();

private:
    [[noreturn]] void fail() const;

    sqlite3 *m_connection;
    sqlite3_stmt *m_statement = nullptr;
};
