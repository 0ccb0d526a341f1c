#include "app/model/ParallelSegmentReader.h"

#include "app/model/ModelContextPrivate.h"
#include "app/model/PreparedStatements.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

// One worker's own connection, opened for reading only. Its first read
// sees the store as the last save left it: nothing writes while the caller
// visits, as a visit must not save.
class WorkerConnection
{
public:
    explicit WorkerConnection(const QString& path)
    {
        const QByteArray file = path.toUtf8();
        if (sqlite3_open_v2(
                file.constData(), &m_connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            m_error = m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection))
                                   : QStringLiteral("The store could not be opened for reading.");
            m_errorCode = m_connection ? sqlite3_errcode(m_connection) : SQLITE_CANTOPEN;
            return;
        }
        sqlite3_busy_timeout(m_connection, 5000);
        m_statements.setConnection(m_connection);
    }
    ~WorkerConnection()
    {
        m_statements.clear();
        sqlite3_close(m_connection);
    }
    WorkerConnection(const WorkerConnection&) = delete;
    WorkerConnection& operator=(const WorkerConnection&) = delete;

    PreparedStatement* statement(const QString& sql)
    {
        if (!m_error.isEmpty())
            return nullptr;
        auto* statement = m_statements.statement(sql, &m_error);
        if (!statement)
            m_errorCode = sqlite3_errcode(m_connection);
        return statement;
    }
    const QString& error() const { return m_error; }
    int errorCode() const { return m_errorCode; }

private:
    sqlite3* m_connection = nullptr;
    PreparedStatements m_statements;
    QString m_error;
    int m_errorCode = 0;
};

SegmentReadChunk readChunk(WorkerConnection& connection, const QString& sql,
    const std::vector<const ColumnInfo*>& columns, std::pair<qint64, qint64> span)
{
    SegmentReadChunk chunk;
    auto* statement = connection.statement(sql);
    if (!statement) {
        chunk.failed = true;
        chunk.error = connection.error();
        chunk.errorCode = connection.errorCode();
        return chunk;
    }
    StatementRun run(*statement);
    run.bind(0, span.first);
    run.bind(1, span.second);
    const auto row = run.row();
    std::vector<ActivitySegmentFields>* values = nullptr;
    while (run.step()) {
        // Only an integer names a session row, as in the lookup of one
        // session's list; a real between two rows names none.
        if (!run.isInteger(0))
            continue;
        const qint64 sessionRow = run.integer(0);
        if (!values || chunk.sessions.back().first != sessionRow) {
            chunk.sessions.emplace_back(sessionRow, std::vector<ActivitySegmentFields>());
            values = &chunk.sessions.back().second;
        }
        auto& fields = values->emplace_back();
        for (std::size_t i = 0; i < columns.size(); ++i)
            columns[i]->read(&fields, row, int(i) + 1);
    }
    if (run.failed()) {
        chunk.sessions.clear();
        chunk.failed = true;
        chunk.error = run.errorText();
        chunk.errorCode = run.errorCode();
    }
    return chunk;
}

} // namespace

ParallelSegmentReader::ParallelSegmentReader(QString path, QString sql,
    std::vector<const ColumnInfo*> columns, std::vector<std::pair<qint64, qint64>> spans, int workerCount)
    : m_path(std::move(path))
    , m_sql(std::move(sql))
    , m_columns(std::move(columns))
    , m_spans(std::move(spans))
{
    const int workers = std::max(1, workerCount);
    // One chunk ahead per worker, and one the caller is visiting.
    m_window = std::size_t(workers) + 1;
    m_workers.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

ParallelSegmentReader::~ParallelSegmentReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

int ParallelSegmentReader::workerCountFor(std::size_t sessionCount)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The caller's own thread works on the values; more than three readers
    // only contend for the same pages.
    const int byCores = int(std::clamp(cores - 1, 1u, 3u));
    return int(std::min<std::size_t>(std::size_t(byCores), std::max<std::size_t>(1, sessionCount / 64)));
}

SegmentReadChunk ParallelSegmentReader::take(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ready.count(index) != 0; });
    auto node = m_ready.extract(index);
    m_nextToTake = std::max(m_nextToTake, index + 1);
    lock.unlock();
    m_changed.notify_all();
    return std::move(node.mapped());
}

void ParallelSegmentReader::work()
{
    std::unique_ptr<WorkerConnection> connection;
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stopping || m_nextToRead >= m_spans.size() || m_nextToRead < m_nextToTake + m_window;
            });
            if (m_stopping || m_nextToRead >= m_spans.size())
                return;
            index = m_nextToRead++;
        }
        if (!connection)
            connection = std::make_unique<WorkerConnection>(m_path);
        SegmentReadChunk chunk = readChunk(*connection, m_sql, m_columns, m_spans[index]);
        {
            std::lock_guard lock(m_mutex);
            m_ready.emplace(index, std::move(chunk));
        }
        m_changed.notify_all();
    }
}
