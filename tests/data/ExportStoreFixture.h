/*
 * Opens a real store on disk and fills it through the backup tests' helpers. A session has to be
 * stored first, because a segment is made on the session it is given.
 */
#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <memory>

// A store in a temporary folder for the export tests, with helpers for
// segments of every kind of source.
namespace exporttest {

struct ExportStore
{
    // Declared before the context, so the folder exists when the store opens and is removed after
    // the context is released.
    qmtest::TemporaryFolder folder;
    std::unique_ptr<ModelContext> context
        = ModelContext::open(folder.filePath(QStringLiteral("store.sqlite")));

    std::shared_ptr<StudySession> session(int id, double start, double length)
    {
        return backuptest::storeSession(*context, id, start, length);
    }
};

inline std::shared_ptr<ActivitySegment> segment(const std::shared_ptr<StudySession>& session, int id,
    double from, double to, const QString& source, const QString& classification = QStringLiteral("focused"))
{
    auto s = backuptest::storeSegment(session, id, from, to, classification);
    s->setActivitySourceRawValue(source);
    // A source other than "application" also carries Chrome's name and bundle identifier.
    if (source != u"application") {
        s->setApplicationName(QStringLiteral("Google Chrome"));
        s->setBundleIdentifier(QStringLiteral("com.google.Chrome"));
    }
    return s;
}

} // namespace exporttest
