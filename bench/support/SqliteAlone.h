#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <variant>

struct sqlite3;

// What SQLite alone costs for the store's own queries: a connection of
// SQLite's C interface on a store file, opened as the store opens its, that
// steps a query and reads every column of every row as the storage class it
// holds, building nothing from the values. Beside a benchmark of the store it
// shows how far the store's read is from the limit SQLite sets.
namespace qmbench {

class SqliteAlone
{
public:
    using Binding = std::variant<qint64, double, QString>;

    // Opens `path` the way Qt's driver and the store do (no connection
    // mutex, write-ahead log, foreign keys, normal syncing); ends the program
    // when it cannot.
    explicit SqliteAlone(const QString& path);
    ~SqliteAlone();
    SqliteAlone(const SqliteAlone&) = delete;
    SqliteAlone& operator=(const SqliteAlone&) = delete;

    // Runs `sql` with `bindings` through a statement kept for its text and
    // returns the number of rows; every value of every row is read.
    std::size_t readAll(const QString& sql, std::initializer_list<Binding> bindings = {});
    // The same, also handing column 0 of each row (an integer) to `row`.
    template<typename F>
    std::size_t readAll(const QString& sql, std::initializer_list<Binding> bindings, F&& row)
    {
        return readAllCalling(
            sql, bindings, [](void* f, qint64 v) { (*static_cast<F*>(f))(v); }, &row);
    }

private:
    std::size_t readAllCalling(const QString& sql, std::initializer_list<Binding> bindings,
        void (*call)(void*, qint64), void* context);

    struct Statements;
    sqlite3* m_connection = nullptr;
    std::unique_ptr<Statements> m_statements;
};

} // namespace qmbench
