#include "app/model/ParallelSegmentReader.h"

#include "app/model/ModelContextPrivate.h"

#include <algorithm>
#include <sqlite3.h>
#include <system_error>

SegmentReaderConnection::SegmentReaderConnection(const QString& path)
{
    // Nothing writes while a reader reads (a visit must not save), so each
    // read sees the store as the last save left it.
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &m_connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        m_error = m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection))
                               : QStringLiteral("The store could not be opened for reading.");
        m_errorCode = m_connection ? sqlite3_errcode(m_connection) : SQLITE_CANTOPEN;
        return;
    }
    sqlite3_busy_timeout(m_connection, 5000);
    m_statements.setConnection(m_connection);
}

SegmentReaderConnection::~SegmentReaderConnection()
{
    m_statements.clear();
    sqlite3_close(m_connection);
}

PreparedStatement* SegmentReaderConnection::statement(const QString& sql)
{
    if (!m_error.isEmpty())
        return nullptr;
    auto* statement = m_statements.statement(sql, &m_error);
    // A connection that failed is not kept for later reads.
    if (!statement)
        m_errorCode = sqlite3_errcode(m_connection);
    return statement;
}

ParallelSegmentReader::ParallelSegmentReader(std::vector<std::unique_ptr<SegmentReaderConnection>>& idle,
    QString path, QString sql, std::vector<const ColumnInfo*> columns, std::vector<SegmentReadSpan> spans,
    int workerCount)
    : m_idle(idle)
    , m_path(std::move(path))
    , m_sql(std::move(sql))
    , m_columns(std::move(columns))
    , m_spans(std::move(spans))
{
    const std::size_t workers = std::size_t(std::max(1, workerCount));
    // One chunk ahead per worker, and one the caller is visiting.
    m_window = workers + 1;
    m_connections.resize(workers);
    for (auto& connection : m_connections) {
        if (m_idle.empty())
            break;
        connection = std::move(m_idle.back());
        m_idle.pop_back();
    }
    m_workers.reserve(workers);
    for (auto& connection : m_connections) {
        // A system out of threads reads with fewer workers, or none.
        try {
            m_workers.emplace_back([this, &connection] { work(connection); });
        } catch (const std::system_error&) {
            break;
        }
    }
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
    for (auto& connection : m_connections) {
        if (connection && connection->isOpen())
            m_idle.push_back(std::move(connection));
    }
}

int ParallelSegmentReader::workerCountFor(std::size_t sessionCount)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The caller's own thread works on the values; more than three readers
    // only contend for the same pages. Each worker is worth 64 sessions.
    const std::size_t byCores = std::clamp(cores - 1, 1u, 3u);
    return int(std::min(byCores, std::max<std::size_t>(1, sessionCount / 64)));
}

// Reads the rows of one run into `chunk`, grouped by session.
bool ParallelSegmentReader::readRows(StatementRun& run, SegmentReadChunk& chunk)
{
    const auto row = run.row();
    std::vector<ActivitySegmentFields>* values = nullptr;
    while (run.step()) {
        // Only an integer names a session row, as in the lookup of one
        // session's list; a real between two rows names none.
        if (!run.isInteger(0))
            continue;
        const qint64 sessionRow = run.integer(0);
        if (!values || chunk.sessions.back().first != sessionRow) {
            chunk.sessions.emplace_back(sessionRow, spareValues());
            values = &chunk.sessions.back().second;
        }
        auto& fields = values->emplace_back();
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i]->read(&fields, row, int(i) + 1);
    }
    if (!run.failed())
        return true;
    chunk.sessions.clear();
    chunk.failed = true;
    chunk.error = run.errorText();
    chunk.errorCode = run.errorCode();
    return false;
}

std::vector<ActivitySegmentFields> ParallelSegmentReader::spareValues()
{
    std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return {};
    auto values = std::move(m_spare.back());
    m_spare.pop_back();
    return values;
}

void ParallelSegmentReader::recycle(std::vector<ActivitySegmentFields>&& values)
{
    values.clear();
    if (values.capacity() == 0)
        return;
    std::lock_guard lock(m_mutex);
    // As many as the chunks in flight can use; the rest are let go.
    if (m_spare.size() < 256)
        m_spare.push_back(std::move(values));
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

void ParallelSegmentReader::work(std::unique_ptr<SegmentReaderConnection>& connection)
{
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
            connection = std::make_unique<SegmentReaderConnection>(m_path);
        const SegmentReadSpan& span = m_spans[index];
        SegmentReadChunk chunk;
        auto* statement = connection->statement(m_sql);
        if (!statement) {
            chunk.failed = true;
            chunk.error = connection->error();
            chunk.errorCode = connection->errorCode();
        } else {
            StatementRun run(*statement);
            run.bind(0, span.first);
            run.bind(1, span.last);
            readRows(run, chunk);
        }
        {
            std::lock_guard lock(m_mutex);
            m_ready.emplace(index, std::move(chunk));
        }
        m_changed.notify_all();
    }
}
