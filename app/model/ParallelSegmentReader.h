#pragma once

// Internal to the model library: the stored segment values of many sessions
// read on worker threads, each with a connection of its own to the store's
// file, while the caller visits the sessions already read. A whole store's
// segments cost SQLite itself most of a second on one core; spread over a
// few, the read keeps up with the work done on the values.

#include "app/model/ActivitySegment.h"
#include "app/model/PreparedStatements.h"

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct ColumnInfo;
struct sqlite3;

// A connection of a reader's own to the store's file, opened for reading
// only. The context keeps those it opened for its next reads: opening one
// reads the store's schema again.
class SegmentReaderConnection
{
public:
    explicit SegmentReaderConnection(const QString& path);
    ~SegmentReaderConnection();
    SegmentReaderConnection(const SegmentReaderConnection&) = delete;
    SegmentReaderConnection& operator=(const SegmentReaderConnection&) = delete;

    bool isOpen() const { return m_connection && m_error.isEmpty(); }
    // The kept statement for `sql`, or null with error() set.
    PreparedStatement* statement(const QString& sql);
    const QString& error() const { return m_error; }
    int errorCode() const { return m_errorCode; }

private:
    sqlite3* m_connection = nullptr;
    PreparedStatements m_statements;
    QString m_error;
    int m_errorCode = 0;
};

// The session rows one chunk reads: every session whose row lies in
// [first, last].
struct SegmentReadSpan
{
    qint64 first = 0;
    qint64 last = 0;
};

// The segments of one chunk, grouped by session in the order read, each
// session's in the order its list loads in.
struct SegmentReadChunk
{
    std::vector<std::pair<qint64, std::vector<ActivitySegmentFields>>> sessions;
    bool failed = false;
    QString error;
    int errorCode = 0;
};

class ParallelSegmentReader
{
public:
    // `sql` selects the session row and then the `columns` of every segment
    // whose session row lies between its two bound values, ordered by
    // session and then as a session's list loads. Reading starts at once,
    // on connections taken from `idle` (or opened on `path`), given back
    // when done.
    ParallelSegmentReader(std::vector<std::unique_ptr<SegmentReaderConnection>>& idle, QString path,
        QString sql, std::vector<const ColumnInfo*> columns, std::vector<SegmentReadSpan> spans,
        int workerCount);
    ParallelSegmentReader(const ParallelSegmentReader&) = delete;
    ParallelSegmentReader& operator=(const ParallelSegmentReader&) = delete;
    // Stops the workers after the chunk each is reading and waits for them.
    ~ParallelSegmentReader();

    // Whether a worker could be started; without one nothing is read.
    bool started() const { return !m_workers.empty(); }
    std::size_t chunkCount() const { return m_spans.size(); }
    // The chunk at `index`, waiting until it is read; each is taken once, in
    // order. The workers read only a few chunks ahead of the caller, so that
    // a whole store's values are never all held at once.
    SegmentReadChunk take(std::size_t index);
    // Gives back a session's values once visited: the workers fill it again,
    // so that a read does not grow a new list of these large values for
    // every session.
    void recycle(std::vector<ActivitySegmentFields>&& values);

    // How many workers are worth it on this machine for this many sessions.
    static int workerCountFor(std::size_t sessionCount);

private:
    void work(std::unique_ptr<SegmentReaderConnection>& connection);
    bool readRows(StatementRun& run, SegmentReadChunk& chunk);
    std::vector<ActivitySegmentFields> spareValues();

    std::vector<std::unique_ptr<SegmentReaderConnection>>& m_idle;
    const QString m_path;
    const QString m_sql;
    const std::vector<const ColumnInfo*> m_columns;
    const std::vector<SegmentReadSpan> m_spans;
    std::size_t m_window = 1;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nextToRead = 0;
    std::size_t m_nextToTake = 0;
    bool m_stopping = false;
    std::map<std::size_t, SegmentReadChunk> m_ready;
    std::vector<std::vector<ActivitySegmentFields>> m_spare;
    std::vector<std::unique_ptr<SegmentReaderConnection>> m_connections;
    std::vector<std::thread> m_workers;
};
