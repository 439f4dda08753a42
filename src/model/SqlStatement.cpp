/*
 * Compiles one SQL statement, steps it through nextRow() or execute(), and finalizes it on
 * destruction; a failed compile or step throws SQLite::Exception with the connection's current
 * error code.
 */
#include "model/SqlStatement.h"

#include <SQLiteCpp/Exception.h>

SqlStatement::SqlStatement(sqlite3 *connection, const std::string &sql) : m_connection(connection)
{
    if (sqlite3_prepare_v2(connection, sql.c_str(), int(sql.size()), &m_statement, nullptr) !=
        SQLITE_OK)
        fail();
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqlStatement::nextRow()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        fail();
    return false;
}

void SqlStatement::execute()
{
    const int result = sqlite3_step(m_statement);
    // Reset before the result is checked, so the statement can be bound again even after a failed
    // step.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    if (result != SQLITE_DONE && result != SQLITE_ROW)
        fail();
}

void SqlStatement::fail() const
{
    throw SQLite::Exception(m_connection, sqlite3_errcode(m_connection));
}
