#pragma once

#include "bench/support/ReferenceStoreGenerator.h"

#include <QString>
#include <memory>

class ModelContext;

namespace qmbench {

// The reference store file (layout in ReferenceStoreGenerator.h), built when
// missing. The file lives in
// $QM_BENCH_DATA_DIR (by default the build folder's bench/data) under a name
// made of the layout version, the store's schema version and a digest of the
// generator's sources, so a change of any of them builds a new one (and
// removes the old). Building takes a minute or so.
class ReferenceStore
{
public:
    // The store of this process; the first call finds or builds it. Ends the
    // program with a message when the store cannot be built.
    static const ReferenceStore& shared();

    // The cached file. Read only: nothing may be saved to it, or later runs
    // measure other data. Benchmarks that write take a copy.
    const QString& path() const { return m_path; }

    // A context on the cached file, for reading.
    std::unique_ptr<ModelContext> open() const;

    // Copies the store into `folder` and returns the copy's path (empty on
    // failure): for benchmarks that save.
    QString copyInto(const QString& folder) const;

    // One private copy for the whole program, made on first use and removed
    // at exit: for benchmarks that save and do not mind what the program's
    // other benchmarks saved before them.
    const QString& workingCopy() const;

private:
    explicit ReferenceStore(QString path)
        : m_path(std::move(path))
    { }

    QString m_path;
};

} // namespace qmbench
