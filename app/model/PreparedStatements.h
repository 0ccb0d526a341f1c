#pragma once

// Internal to the model library: statements stepped through SQLite's C
// interface on the connection QtSql holds, for the reads that serve many
// rows and for a save's inserts. QtSql hands every value over as a QVariant
// and does its own bookkeeping for each statement run, which costs more than
// SQLite's own read or write; these readers take the values straight into
// the records' field structs, and the inserts bind values exactly as the
// driver binds them. Transactions, edits, deletions and single-row lookups
// stay with QtSql.

#include "app/model/ModelContextColumns.h"

#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One kept statement and a text cache per result column.
struct PreparedStatement
{
    sqlite3_stmt* handle = nullptr;
    std::vector<std::unique_ptr<storeColumns::TextCache>> texts;
    // A run is stepping it (see StatementRun).
    bool running = false;
};

// The statements of one connection, each prepared once for its query text
// and kept until the connection closes. A read that starts while another of
// the same text is still stepping (a visit that reads again) gets a
// statement of its own.
class PreparedStatements
{
public:
    PreparedStatements() = default;
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;
    ~PreparedStatements();

    // The SQLite connection behind a QtSql connection, or null when the
    // driver is not SQLite's.
    void setConnection(sqlite3* connection) { m_connection = connection; }
    sqlite3* connection() const { return m_connection; }

    // A statement for `sql` that no run is stepping, prepared when there is
    // none; null with the database's error text in `error` when it cannot be
    // prepared.
    PreparedStatement* statement(const QString& sql, QString* error);

    // Finalizes every statement; the connection cannot close while one is open.
    void clear();

private:
    sqlite3* m_connection = nullptr;
    std::unordered_map<QString, std::vector<std::unique_ptr<PreparedStatement>>> m_statements;
};

// One run of a kept statement: values bound, rows stepped forward only, and
// the statement reset when the run ends, so that no read stays open.
class StatementRun
{
public:
    explicit StatementRun(PreparedStatement& statement);
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;
    ~StatementRun();

    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bind(int index, const QString& value);
    // As Qt's driver binds it (storeColumns::bindAsDriver); `value` must
    // outlive the next step. False when SQLite refused it.
    bool bindAsDriver(int index, const QVariant& value);

    // True with a row to read; false at the end or on an error.
    bool step();
    // After step() returned false: whether the statement failed, and why.
    bool failed() const { return m_failed; }
    QString errorText() const;
    // SQLite's result code of the failure.
    int errorCode() const { return m_errorCode; }
    // The row key of the row the last step inserted.
    qint64 lastInsertedRow() const;

    storeColumns::StatementRow row() const { return {m_statement.handle, m_statement.texts.data()}; }
    qint64 integer(int column) const;
    // Whether the column holds an INTEGER (not NULL, a real, a text or a blob).
    bool isInteger(int column) const;

private:
    PreparedStatement& m_statement;
    bool m_failed = false;
    int m_errorCode = 0;
};
