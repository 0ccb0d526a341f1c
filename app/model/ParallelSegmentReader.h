#pragma once

// Internal to the model library: the stored segment values of many sessions
// read on worker threads, each with a connection of its own to the store's
// file, while the caller visits the sessions already read. A whole store's
// segments cost SQLite itself most of a second on one core; spread over a
// few, the read keeps up with the work done on the values.

#include "app/model/ActivitySegment.h"

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct ColumnInfo;

// The segments of one span of session rows, grouped by session in row order,
// each session's in the order its list loads in.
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
    // whose session row lies between its two bound values, ordered by session
    // and then as a session's list loads; `spans` are the session rows each
    // chunk covers, in order. Reading starts at once.
    ParallelSegmentReader(QString path, QString sql, std::vector<const ColumnInfo*> columns,
        std::vector<std::pair<qint64, qint64>> spans, int workerCount);
    ParallelSegmentReader(const ParallelSegmentReader&) = delete;
    ParallelSegmentReader& operator=(const ParallelSegmentReader&) = delete;
    // Stops the workers after the chunk each is reading and waits for them.
    ~ParallelSegmentReader();

    std::size_t chunkCount() const { return m_spans.size(); }
    // The chunk at `index`, waiting until it is read; each is taken once, in
    // order. The workers read only a few chunks ahead of the caller, so that
    // a whole store's values are never all held at once.
    SegmentReadChunk take(std::size_t index);

    // How many workers a read of this many sessions is worth on this machine.
    static int workerCountFor(std::size_t sessionCount);

private:
    void work();

    const QString m_path;
    const QString m_sql;
    const std::vector<const ColumnInfo*> m_columns;
    const std::vector<std::pair<qint64, qint64>> m_spans;
    std::size_t m_window = 1;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nextToRead = 0;
    std::size_t m_nextToTake = 0;
    bool m_stopping = false;
    std::map<std::size_t, SegmentReadChunk> m_ready;
    std::vector<std::thread> m_workers;
};
