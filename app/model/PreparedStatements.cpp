/*
 * Keeps prepared SQLite statements under their query text and lends each to one run at a time. A
 * StatementRun marks its statement as running, binds values, steps through the rows and resets the
 * statement when destroyed, which frees it for the next lookup of the same text. Nested runs of
 * one text therefore get separate handles. The owner must end its runs and call clear() before it
 * closes the connection.
 */
#include "app/model/PreparedStatements.h"

#include <sqlite3.h>

namespace {

QString errorTextOf(sqlite3* connection)
{
    const char* text = connection ? sqlite3_errmsg(connection) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown database error");
}

} // namespace

PreparedStatements::~PreparedStatements()
{
    clear();
}

PreparedStatement* PreparedStatements::statement(const QString& sql, QString* error)
{
    // A first lookup adds an empty list, which stays if preparing fails, so a later call simply
    // tries again.
    auto& kept = m_statements[sql];
    for (const auto& statement : kept) {
        if (!statement->running)
            return statement.get();
    }
    if (!m_connection) {
        *error = QStringLiteral("The store's connection is not an SQLite connection.");
        return nullptr;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v3(
            m_connection, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &handle, nullptr)
        != SQLITE_OK) {
        *error = errorTextOf(m_connection);
        sqlite3_finalize(handle);
        return nullptr;
    }
    auto statement = std::make_unique<PreparedStatement>();
    statement->handle = handle;
    // Sized here because row() passes on the bare array without its length; a plain insert has no
    // result columns and gets no slots.
    statement->texts.resize(std::size_t(std::max(0, sqlite3_column_count(handle))));
    kept.push_back(std::move(statement));
    return kept.back().get();
}

void PreparedStatements::clear()
{
    for (const auto& [sql, kept] : m_statements) {
        for (const auto& statement : kept)
            sqlite3_finalize(statement->handle);
    }
    m_statements.clear();
}

StatementRun::StatementRun(PreparedStatement& statement)
    : m_statement(statement)
{
    m_statement.running = true;
}

StatementRun::~StatementRun()
{
    sqlite3_reset(m_statement.handle);
    // A reset keeps bound values; without this, a parameter the next run leaves unbound would
    // repeat the old value instead of NULL.
    sqlite3_clear_bindings(m_statement.handle);
    m_statement.running = false;
}

void StatementRun::bind(int index, qint64 value)
{
    // Callers count parameters from 0 and SQLite from 1, so index 0 binds the first.
    sqlite3_bind_int64(m_statement.handle, index + 1, value);
}

void StatementRun::bind(int index, double value)
{
    sqlite3_bind_double(m_statement.handle, index + 1, value);
}

void StatementRun::bind(int index, const QString& value)
{
    const QByteArray text = value.toUtf8();
    // SQLite must copy the bytes, since `text` dies on return.
    sqlite3_bind_text(m_statement.handle, index + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

bool StatementRun::bindAsDriver(int index, const QVariant& value)
{
    const int result = storeColumns::bindAsDriver(m_statement.handle, index + 1, value);
    if (result != SQLITE_OK) {
        // Makes step() return false without running the statement, so no row is inserted with that
        // value missing.
        m_failed = true;
        m_errorCode = result;
    }
    return result == SQLITE_OK;
}

bool StatementRun::step()
{
    if (m_failed)
        return false;
    const int result = sqlite3_step(m_statement.handle);
    if (result == SQLITE_ROW)
        return true;
    m_failed = result != SQLITE_DONE;
    if (m_failed)
        m_errorCode = result;
    return false;
}

qint64 StatementRun::lastInsertedRow() const
{
    return sqlite3_last_insert_rowid(sqlite3_db_handle(m_statement.handle));
}

QString StatementRun::errorText() const
{
    return errorTextOf(sqlite3_db_handle(m_statement.handle));
}

qint64 StatementRun::integer(int column) const
{
    return sqlite3_column_int64(m_statement.handle, column);
}

bool StatementRun::isInteger(int column) const
{
    return sqlite3_column_type(m_statement.handle, column) == SQLITE_INTEGER;
}
