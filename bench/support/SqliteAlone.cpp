/*
 * Steps SQL through SQLite's C interface and reads each column without building objects, as a
 * floor for the store's read times. The constructor opens and configures the connection; both
 * readAll() forms end in readAllCalling(), which prepares a text once, binds, steps to the end and
 * resets the statement for its next use. A failed open, prepare or step ends the program, so a
 * returned count stands for a completed read.
 */
#include "bench/support/SqliteAlone.h"

#include "bench/support/BenchSupport.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace qmbench {

struct SqliteAlone::Statements
{
    QHash<QString, sqlite3_stmt*> byText;
};

SqliteAlone::SqliteAlone(const QString& path)
    : m_statements(std::make_unique<Statements>())
{
    if (sqlite3_open_v2(
            path.toUtf8().constData(), &m_connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        fail("SQLite cannot open", path);
    sqlite3_busy_timeout(m_connection, 5000);
    // The SELECT also proves that the file holds a StoreMetadata table, so an unrelated database
    // fails here and not in a timed loop.
    if (sqlite3_exec(m_connection,
            "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
            "SELECT value FROM StoreMetadata WHERE key = 'schemaVersion'",
            nullptr, nullptr, nullptr)
        != SQLITE_OK)
        fail("SQLite cannot set up", QString::fromUtf8(sqlite3_errmsg(m_connection)));
}

SqliteAlone::~SqliteAlone()
{
    // sqlite3_close() refuses a connection that still has unfinalized statements.
    for (auto* statement : std::as_const(m_statements->byText))
        sqlite3_finalize(statement);
    sqlite3_close(m_connection);
}

std::size_t SqliteAlone::readAll(const QString& sql, std::initializer_list<Binding> bindings)
{
    return readAllCalling(sql, bindings, nullptr, nullptr);
}

std::size_t SqliteAlone::readAllCalling(
    const QString& sql, std::initializer_list<Binding> bindings, void (*call)(void*, qint64), void* context)
{
    // A new text yields a null entry that prepare fills in place. The reference points into the
    // hash, so the row callback must not bring in another text while it is in use.
    sqlite3_stmt*& statement = m_statements->byText[sql];
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_connection, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                &statement, nullptr)
            != SQLITE_OK)
            fail("SQLite cannot prepare", QString::fromUtf8(sqlite3_errmsg(m_connection)));
    }
    int index = 1;
    for (const auto& binding : bindings) {
        if (const auto* integer = std::get_if<qint64>(&binding)) {
            sqlite3_bind_int64(statement, index++, *integer);
        } else if (const auto* real = std::get_if<double>(&binding)) {
            sqlite3_bind_double(statement, index++, *real);
        } else {
            const QByteArray text = std::get<QString>(binding).toUtf8();
            // The UTF-8 buffer dies with this block, before the first step, so SQLite has to take
            // its own copy.
            sqlite3_bind_text(statement, index++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    const int columns = sqlite3_column_count(statement);
    std::size_t rows = 0;
    double numbers = 0;
    std::size_t textBytes = 0;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                numbers += double(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                numbers += sqlite3_column_double(statement, i);
                break;
            case SQLITE_TEXT:
                // The text is fetched before its byte count, so the count is for the UTF-8 form.
                benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
                textBytes += std::size_t(sqlite3_column_bytes(statement, i));
                break;
            case SQLITE_BLOB:
                benchmark::DoNotOptimize(sqlite3_column_blob(statement, i));
                textBytes += std::size_t(sqlite3_column_bytes(statement, i));
                break;
            default:
                break;
            }
        }
        if (call)
            call(context, sqlite3_column_int64(statement, 0));
    }
    if (result != SQLITE_DONE)
        fail("SQLite cannot read", QString::fromUtf8(sqlite3_errmsg(m_connection)));
    // Reset ends the read and readies the statement; clearing the bindings keeps a later call with
    // fewer values from inheriting these.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Using the sums keeps the compiler from dropping the column reads.
    benchmark::DoNotOptimize(numbers);
    benchmark::DoNotOptimize(textBytes);
    return rows;
}

} // namespace qmbench
