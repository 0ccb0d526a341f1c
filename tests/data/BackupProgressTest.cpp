// What creating and reading a backup tell of their progress, on a real store
// in a temporary folder: the phases in order, each counting up to its total,
// and few enough reports that listening costs nothing.

#include "app/data/QuellmarchBackupService.h"
#include "common/files/SafeFile.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"

#include <QDir>
#include <gtest/gtest.h>
#include <map>

using namespace backuptest;
namespace svc = QuellmarchBackupService;
using Phase = DataOperationPhase;

namespace {

constexpr int sessionCount = 240;
constexpr int segmentsPerSession = 12;

// Sessions a day apart, each with segments stored out of order, a label and
// a PDF identity; saved, then the store opened again so that no child list is
// in memory, as after a launch.
void storeHistory(enginetest::EngineHarness& h)
{
    int id = 1;
    for (int s = 0; s < sessionCount; ++s) {
        const double start = s * 86400.0;
        auto session = storeSession(*h.context, id++, start, 3600);
        for (int g = segmentsPerSession - 1; g >= 0; --g)
            storeSegment(session, id++, start + g * 300.0, start + g * 300.0 + 299.5);
        storeInterval(session, id++, start + 10, start + 70);
        storeIdentity(session, fixedID(900000 + s % 7), start + 5);
    }
    ASSERT_TRUE(h.context->save());
    h.context = h.reopen();
    h.build();
}

struct Heard
{
    std::vector<DataOperationProgress> reports;
    DataProgressReporting listener()
    {
        return [this](const DataOperationProgress& p) { reports.push_back(p); };
    }
    std::vector<Phase> phases() const
    {
        std::vector<Phase> out;
        for (const auto& p : reports) {
            if (out.empty() || out.back() != p.phase)
                out.push_back(p.phase);
        }
        return out;
    }
};

// Each run of one phase starts at 0, never goes back, keeps its total and
// ends at it; the totals are returned by phase, in order.
std::vector<std::pair<Phase, std::int64_t>> checkCounts(const Heard& heard)
{
    std::vector<std::pair<Phase, std::int64_t>> totals;
    std::map<Phase, int> reportsPerRun;
    for (std::size_t i = 0; i < heard.reports.size(); ++i) {
        const auto& p = heard.reports[i];
        const bool starts = i == 0 || heard.reports[i - 1].phase != p.phase;
        const bool ends = i + 1 == heard.reports.size() || heard.reports[i + 1].phase != p.phase;
        if (starts) {
            EXPECT_EQ(p.completed, 0) << int(p.phase);
            totals.emplace_back(p.phase, p.total);
            reportsPerRun[p.phase] = 0;
        } else {
            const auto& before = heard.reports[i - 1];
            EXPECT_GE(p.completed, before.completed) << int(p.phase);
            EXPECT_EQ(p.total, before.total) << int(p.phase);
        }
        EXPECT_LE(p.completed, p.total) << int(p.phase);
        // Told in steps, not for every item: at most about a hundred each run.
        EXPECT_LE(++reportsPerRun[p.phase], 102) << int(p.phase);
        if (ends) {
            EXPECT_EQ(p.completed, p.total) << int(p.phase);
        }
    }
    return totals;
}

} // namespace

TEST(BackupProgress, CreatingABackupTellsEachPhaseCountingUpToItsTotal)
{
    enginetest::EngineHarness h;
    storeHistory(h);

    Heard heard;
    auto document = svc::makeDocument(*h.manager, at(400 * 86400.0), heard.listener());
    ASSERT_TRUE(document.ok()) << document.error().description().toStdString();
    auto bytes = svc::encodeVerified(*document, heard.listener());
    ASSERT_TRUE(bytes.ok()) << bytes.error().description().toStdString();

    EXPECT_EQ(heard.phases(),
        (std::vector<Phase> {Phase::collectingHistory, Phase::encodingBackup, Phase::decodingBackup,
            Phase::validatingBackup}));
    const auto totals = checkCounts(heard);
    ASSERT_EQ(totals.size(), 4u);
    EXPECT_EQ(totals[0].second, sessionCount);
    EXPECT_EQ(totals[1].second, sessionCount);
    EXPECT_EQ(totals[2].second, bytes->size());
    EXPECT_EQ(totals[3].second, sessionCount);
    // Some steps between 0 and the end were told too.
    EXPECT_GT(heard.reports.size(), 4u * 10u);
}

TEST(BackupProgress, ReadingABackupFileTellsTheReadThenTheCheck)
{
    enginetest::EngineHarness h;
    storeHistory(h);
    auto document = svc::makeDocument(*h.manager, at(400 * 86400.0));
    ASSERT_TRUE(document.ok());
    auto bytes = svc::encodeVerified(*document);
    ASSERT_TRUE(bytes.ok());
    qmtest::TemporaryFolder folder;
    ASSERT_TRUE(safefile::writeAtomically(folder.path(), QStringLiteral("b.quellmarchbackup"), *bytes).ok());

    Heard heard;
    auto report = svc::readBackup(
        QDir(folder.path()).filePath(QStringLiteral("b.quellmarchbackup")), backupReadCap, heard.listener());
    ASSERT_TRUE(report.ok()) << report.error().description().toStdString();
    EXPECT_EQ(report->document.sessions.size(), std::size_t(sessionCount));
    EXPECT_EQ(report->segmentCount, sessionCount * segmentsPerSession);
    EXPECT_EQ(heard.phases(),
        (std::vector<Phase> {Phase::readingBackupFile, Phase::decodingBackup, Phase::validatingBackup}));
    const auto totals = checkCounts(heard);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].second, 0); // one read, no count of its own
    EXPECT_EQ(totals[1].second, bytes->size());
    EXPECT_EQ(totals[2].second, sessionCount);

    // A refused file ends the telling where it failed: no later phase, and
    // the failed one does not claim to be done.
    QByteArray broken = *bytes;
    broken.replace(broken.lastIndexOf("\"subject\""), 9, "\"subjekt\"");
    ASSERT_TRUE(safefile::writeAtomically(folder.path(), QStringLiteral("c.quellmarchbackup"), broken).ok());
    Heard refused;
    auto failed = svc::readBackup(QDir(folder.path()).filePath(QStringLiteral("c.quellmarchbackup")),
        backupReadCap, refused.listener());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(refused.phases(), (std::vector<Phase> {Phase::readingBackupFile, Phase::decodingBackup}));
    ASSERT_FALSE(refused.reports.empty());
    EXPECT_LT(refused.reports.back().completed, refused.reports.back().total);
}

TEST(BackupProgress, TheDocumentOfAFreshlyOpenedStoreEqualsTheOneReadThroughItsRecords)
{
    // Segments come from one read of the store when their lists are not in
    // memory: the document must be the one the records give, order included.
    enginetest::EngineHarness h;
    storeHistory(h);
    auto fromStore = svc::makeDocument(*h.manager, at(400 * 86400.0));
    ASSERT_TRUE(fromStore.ok());
    auto sessions = h.context->fetchSessions();
    ASSERT_TRUE(sessions.has_value());
    ASSERT_EQ(fromStore->sessions.size(), sessions->size());
    for (std::size_t i = 0; i < sessions->size(); ++i) {
        const BackupSession fromRecords = svc::makeBackupSession(*(*sessions)[i]);
        ASSERT_EQ(fromStore->sessions[i], fromRecords) << "session " << i;
    }
    ASSERT_EQ(fromStore->sessions[0].segments.size(), std::size_t(segmentsPerSession));
    EXPECT_EQ(fromStore->sessions[0].segments[0].startDate, at(0));
    // With the lists now in memory the same document comes out again.
    auto again = svc::makeDocument(*h.manager, at(400 * 86400.0));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *fromStore);
}
