/*
 * Pins down how a session checkpoint is kept on disk: the exact bytes, the limits on its values,
 * the permissions, and what happens to a file that cannot be used. The fixture points
 * XDG_DATA_HOME at a temporary folder, and tests either go through save() or put raw bytes, a
 * folder, a link or a FIFO at the path and then call load(). Unusable content is reported as
 * corruptQuarantined and moved to a name built from the fake clock's whole seconds, so the clock
 * must advance between two quarantines that should both survive. The last test covers the
 * in-memory store, which does no validation.
 */
#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"
#include "app/engine/checkpoint/FileSessionCheckpointStore.h"
#include "app/engine/checkpoint/InMemorySessionCheckpointStore.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = SessionCheckpointLoadResult::Kind;
using json = nlohmann::json;

constexpr double startUnix = 1767225600; // 2026-01-01 00:00:00 UTC

// Lets tests give times as offsets from the session start. For example, at(1500) is 1767227100 in
// Unix seconds, which the file holds as 1767227100000 milliseconds.
Date at(double secondsAfterStart)
{
    return Date::fromUnixSeconds(startUnix + secondsAfterStart);
}

// The baseline that other tests change one step at a time, so it has to stay valid. Its numbers
// agree with each other: 580 s confirmed plus 20 s paused make the 600 s between start and saving,
// and the last activity and boundary lie 10 s before saving. No template is set, and calculation
// version 3 is the highest accepted, since 4 is refused below.
ActiveSessionCheckpoint validCheckpoint()
{
    ActiveSessionCheckpoint c;
    c.sessionID = *uuid::parse(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    c.startedAt = at(0);
    c.expectedEndAt = at(1500);
    c.state = ActiveSessionCheckpointState::recording;
    c.confirmedDuration = 580;
    c.accumulatedPauseDuration = 20;
    c.lastConfirmedActivityAt = at(590);
    c.lastPersistedSegmentBoundaryAt = at(590);
    c.savedAt = at(600);
    c.calculationVersion = 3;
    return c;
}

// A store in "<temporary XDG data home>/Vantorelle/Recovery", as the app has it.
class CheckpointFileTest : public ::testing::Test
{
protected:
    // The fraction .75 is deliberate: quarantine names use whole seconds rounded down, so an
    // unchanged clock gives a name ending in 1767229200 (start plus 3600), where rounding to
    // nearest would give 1767229201.
    CheckpointFileTest()
        : m_env("XDG_DATA_HOME", m_home.path())
        , m_clock(Date::fromUnixSeconds(startUnix + 3600.75))
        , m_store(FileSessionCheckpointStore::defaultRootPath(), m_clock)
    { }

    QString folder() const { return m_store.rootPath(); }
    QString path() const { return m_store.filePath(); }
    // Spells the name out here instead of asking the store, so a change to the naming scheme makes
    // the tests fail.
    QString quarantinePath(qint64 unixSeconds) const
    {
        return folder() + QStringLiteral("/active-session-v1.corrupt-%1.json").arg(unixSeconds);
    }
    QStringList entries() const { return qmtest::entries(folder()); }
    // ASSERT_TRUE returns from this helper alone. After a failed write the test is marked failed
    // but still runs its next line.
    void writeFile(const QByteArray& bytes) { ASSERT_TRUE(qmtest::writeAll(path(), bytes)); }

    // The order of these members matters, because C++ initialises them as declared: the folder
    // must exist before the variable can name it, and the variable must be set before
    // defaultRootPath() is evaluated for the store. The clock comes before the store because the
    // store goes on reading it; tests move it with setNow() and see the new time in the quarantine
    // names.
    qmtest::TemporaryFolder m_home;
    qmtest::ScopedEnv m_env;
    FakeWallClock m_clock;
    FileSessionCheckpointStore m_store;
};

TEST_F(CheckpointFileTest, TheFileLivesUnderTheDataHomeWithItsName)
{
    EXPECT_EQ(folder(), m_home.path() + QStringLiteral("/Vantorelle/Recovery"));
    EXPECT_EQ(path(), folder() + QStringLiteral("/active-session-v1.json"));
}

// Loading must have no side effects when there has never been a checkpoint. Removing one that is
// not there counts as success, so callers need not check first, and it does not create the folder
// either.
TEST_F(CheckpointFileTest, LoadingWithNoFileCreatesNothing)
{
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::missing());
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(m_store.remove());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(CheckpointFileTest, SavesSortedCompactJsonThatReadsBack)
{
    auto c = validCheckpoint();
    ASSERT_TRUE(m_store.save(c));
    // Compared byte for byte, so a change of key order, spacing or unit shows up here. Dates are
    // integers in milliseconds: at(590) is 1767226190 s, hence 1767226190000. A whole duration is
    // written as 580, not 580.0, and there is no templateID key while no template is set.
    const QByteArray expected
        = "{\"accumulatedPauseDuration\":20,\"calculationVersion\":3,\"confirmedDuration\":580,"
          "\"expectedEndAt\":1767227100000,\"formatVersion\":1,"
          "\"lastConfirmedActivityAt\":1767226190000,"
          "\"lastPersistedSegmentBoundaryAt\":1767226190000,\"savedAt\":1767226200000,"
          "\"sessionID\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\","
          "\"startedAt\":1767225600000,\"state\":\"recording\"}";
    EXPECT_EQ(qmtest::readAll(path()), expected);
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::loaded(c));

    // Fractions are kept; a template is written only when there is one.
    c.confirmedDuration = 580.25;
    c.state = ActiveSessionCheckpointState::paused;
    c.templateID = *uuid::parse(QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"));
    ASSERT_TRUE(m_store.save(c));
    const QByteArray bytes = qmtest::readAll(path());
    EXPECT_TRUE(bytes.contains("\"confirmedDuration\":580.25,")) << bytes.constData();
    // The identifier is written in capitals without braces, unlike the default text of QUuid.
    // templateID sorts after state, so it is the last key and the closing brace follows it.
    EXPECT_TRUE(
        bytes.contains("\"state\":\"paused\",\"templateID\":\"0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\"}"))
        << bytes.constData();
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::loaded(c));
    // The same checkpoint gives the same bytes.
    ASSERT_TRUE(m_store.save(c));
    EXPECT_EQ(qmtest::readAll(path()), bytes);
}

TEST_F(CheckpointFileTest, TheFileIsPrivateFromItsCreationInAPrivateFolder)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Starts from a folder that others can read, so the check for 0700 below proves that saving
    // tightens an existing folder and not just one it creates.
    ASSERT_EQ(::chmod(qmtest::encoded(folder()).constData(), 0755), 0);
    // With an empty umask no permission bits are masked off, so a file mode of 0600 can only come
    // from the store itself. The umask belongs to the whole process; the result of save() is
    // therefore kept and asserted after the old mask is back, because a failing ASSERT would
    // return before restoring it.
    const mode_t previous = ::umask(0);
    const auto saved = m_store.save(validCheckpoint());
    ::umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(qmtest::modeOf(folder()) & 0777, 0700);
    EXPECT_EQ(qmtest::modeOf(path()) & 0777, 0600);
    // Nothing but the file itself is left behind.
    EXPECT_EQ(entries(), QStringList {QStringLiteral("active-session-v1.json")});
}

TEST_F(CheckpointFileTest, AnInvalidCheckpointIsNotWrittenAndTheFileStaysAsItWas)
{
    ASSERT_TRUE(m_store.save(validCheckpoint()));
    const QByteArray before = qmtest::readAll(path());
    auto bad = validCheckpoint();
    bad.calculationVersion = 4;
    const auto refused = m_store.save(bad);
    ASSERT_FALSE(refused);
    // A refused checkpoint carries a reason and a system error of 0. Failures of the file system
    // are the reverse: no reason and a nonzero system error, as the test with the linked folder
    // shows.
    EXPECT_EQ(refused.error(), (SessionCheckpointStoreFailure {SessionCheckpointStoreError::invalidFile, 0}));
    EXPECT_EQ(qmtest::readAll(path()), before);
}

TEST_F(CheckpointFileTest, RemovingDeletesTheFile)
{
    ASSERT_TRUE(m_store.save(validCheckpoint()));
    EXPECT_TRUE(m_store.remove());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::missing());
}

// The validation, through the file: each row changes one field of a valid
// checkpoint and says whether the file is still accepted.
TEST_F(CheckpointFileTest, ValidationBoundsAsATable)
{
    struct Row
    {
        const char* name;
        std::function<void(ActiveSessionCheckpoint&)> change;
        bool valid;
    };
    // Activity and boundary may lie up to 5 s outside the span from start to saving, here from -5
    // to 605. The failing rows go 1 ms further, the smallest step the file can hold. The expected
    // end has no such tolerance: equal to the start passes, 1 ms earlier fails. Negative zero
    // passes because it is not less than zero, and it compares equal to zero after reading back.
    const Row rows[] = {
        {"as made", [](auto&) {}, true},
        {"activity exactly 5 s before the start", [](auto& c) { c.lastConfirmedActivityAt = at(-5); }, true},
        {"activity 5.001 s before the start", [](auto& c) { c.lastConfirmedActivityAt = at(-5.001); }, false},
        {"activity exactly 5 s after saving", [](auto& c) { c.lastConfirmedActivityAt = at(605); }, true},
        {"activity 5.001 s after saving", [](auto& c) { c.lastConfirmedActivityAt = at(605.001); }, false},
        {"boundary exactly 5 s before the start", [](auto& c) { c.lastPersistedSegmentBoundaryAt = at(-5); },
            true},
        {"boundary 5.001 s before the start", [](auto& c) { c.lastPersistedSegmentBoundaryAt = at(-5.001); },
            false},
        {"boundary exactly 5 s after saving", [](auto& c) { c.lastPersistedSegmentBoundaryAt = at(605); },
            true},
        {"boundary 5.001 s after saving", [](auto& c) { c.lastPersistedSegmentBoundaryAt = at(605.001); },
            false},
        {"saved exactly 5 s before the start",
            [](auto& c) {
                c.savedAt = at(-5);
                // These two move along with the saving time. Left at 590 they would be 595 s after
                // it, and the row would fail because of them. At 0 they are exactly 5 s after
                // saving, which is still allowed.
                c.lastConfirmedActivityAt = c.lastPersistedSegmentBoundaryAt = at(0);
            },
            true},
        {"saved 5.001 s before the start",
            [](auto& c) {
                // A saving time 5.001 s before the start is past the 5 s allowed.
                c.savedAt = at(-5.001);
                c.lastConfirmedActivityAt = c.lastPersistedSegmentBoundaryAt = at(-5.001);
            },
            false},
        {"expected end at the start", [](auto& c) { c.expectedEndAt = at(0); }, true},
        {"expected end 1 ms before the start", [](auto& c) { c.expectedEndAt = at(-0.001); }, false},
        {"confirmed duration negative zero", [](auto& c) { c.confirmedDuration = -0.0; }, true},
        {"confirmed duration negative", [](auto& c) { c.confirmedDuration = -1; }, false},
        {"pause duration negative", [](auto& c) { c.accumulatedPauseDuration = -0.5; }, false},
        {"format version 2", [](auto& c) { c.formatVersion = 2; }, false},
        {"format version 0", [](auto& c) { c.formatVersion = 0; }, false},
        {"calculation version 0", [](auto& c) { c.calculationVersion = 0; }, false},
        {"calculation version 1", [](auto& c) { c.calculationVersion = 1; }, true},
        {"calculation version 2", [](auto& c) { c.calculationVersion = 2; }, true},
        {"calculation version 4", [](auto& c) { c.calculationVersion = 4; }, false},
    };
    qint64 second = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto c = validCheckpoint();
        row.change(c);
        // The rule is checked on the value itself and then again through load(), which has to
        // apply the same limits to whatever it decodes.
        EXPECT_EQ(c.isValid(), row.valid);
        // Written as the app would write it, bypassing the save's own check.
        writeFile(checkpointCodec::encode(c));
        // Each row gets its own second, starting at 7201 after the start. Two quarantines in the
        // same second would aim at the same name, and the later file would be deleted instead of
        // moved.
        m_clock.setNow(Date::fromUnixSeconds(startUnix + 7200 + double(++second)));
        const auto loaded = m_store.load();
        if (row.valid) {
            EXPECT_EQ(loaded, SessionCheckpointLoadResult::loaded(c));
        } else {
            EXPECT_EQ(loaded, SessionCheckpointLoadResult::corruptQuarantined());
            EXPECT_FALSE(QFileInfo::exists(path()));
        }
    }
}

TEST_F(CheckpointFileTest, NonFiniteValuesAreInvalid)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own case because every ordered comparison with it is false, so a check such as
    // "less than zero" would let it through. JSON has no number for these values, so they are
    // tried on the value and on save() rather than through a file.
    for (const double bad : {inf, -inf, nan}) {
        auto c = validCheckpoint();
        c.confirmedDuration = bad;
        EXPECT_FALSE(c.isValid()) << bad;
        // Starts again from a valid checkpoint, so that the date is the one bad field and not the
        // duration set above.
        c = validCheckpoint();
        c.savedAt = Date(bad);
        EXPECT_FALSE(c.isValid()) << bad;
        const auto refused = m_store.save(c);
        ASSERT_FALSE(refused);
        EXPECT_EQ(
            refused.error(), (SessionCheckpointStoreFailure {SessionCheckpointStoreError::invalidFile, 0}));
    }
}

// What a damaged file can look like; every row is moved aside, never used.
TEST_F(CheckpointFileTest, UndecodableFilesAreQuarantinedAsATable)
{
    json good = json::parse(checkpointCodec::encode(validCheckpoint()).toStdString());
    // Changes a copy, so the damage of one row does not carry over into the next.
    const auto with = [&](const std::function<void(json&)>& change) {
        json j = good;
        change(j);
        return QByteArray::fromStdString(j.dump());
    };
    struct Row
    {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"empty", QByteArray()},
        {"not JSON", QByteArray("{\"formatVersion\":1,")},
        {"an array", QByteArray("[1,2,3]")},
        {"a key missing", with([](json& j) { j.erase("savedAt"); })},
        {"a date as text", with([](json& j) { j["startedAt"] = "2026-01-01T00:00:00Z"; })},
        {"a state of the running session", with([](json& j) { j["state"] = "running"; })},
        {"a state as a number", with([](json& j) { j["state"] = 1; })},
        {"a malformed session id", with([](json& j) { j["sessionID"] = "E621E1F8-C36C-495A-93FC"; })},
        {"a malformed template id", with([](json& j) { j["templateID"] = "not-a-uuid"; })},
        {"a fractional format version", with([](json& j) { j["formatVersion"] = 1.5; })},
        {"format version 2", with([](json& j) { j["formatVersion"] = 2; })},
        {"a text duration", with([](json& j) { j["confirmedDuration"] = "580"; })},
    };
    qint64 second = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(row.bytes);
        // Worked out as an integer first, because the same number names the expected quarantine
        // file. The half second added to the clock must be dropped: rounding up would give the
        // name of the next second.
        const qint64 now = qint64(startUnix) + 10000 + ++second;
        m_clock.setNow(Date::fromUnixSeconds(double(now) + 0.5));
        EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
        EXPECT_FALSE(QFileInfo::exists(path()));
        // The damaged bytes are kept exactly as found, including the empty file, and the moved
        // file is private even though it was not written by save().
        EXPECT_EQ(qmtest::readAll(quarantinePath(now)), row.bytes);
        EXPECT_EQ(qmtest::modeOf(quarantinePath(now)) & 0777, 0600);
    }
    EXPECT_EQ(qmtest::modeOf(folder()) & 0777, 0700);
}

TEST_F(CheckpointFileTest, ANullTemplateAndUnknownKeysAreAccepted)
{
    json j = json::parse(checkpointCodec::encode(validCheckpoint()).toStdString());
    // A null template means the same as a missing key: the result equals a checkpoint without one.
    j["templateID"] = nullptr;
    j["comment"] = "written by a later release";
    // Indented on purpose: reading does not depend on the compact form that saving produces.
    writeFile(QByteArray::fromStdString(j.dump(2)));
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::loaded(validCheckpoint()));
}

TEST_F(CheckpointFileTest, AFileOfExactlyTheCapIsReadAndOneByteMoreIsNot)
{
    // A valid checkpoint padded by a key the format does not know.
    const auto padded = [](qsizetype total) {
        json j = json::parse(checkpointCodec::encode(validCheckpoint()).toStdString());
        j["padding"] = "";
        // Measured with the padding key present but empty, so each added x makes the text exactly
        // one byte longer. The total must not be below this size, or the difference would turn
        // into a huge unsigned length.
        const auto base = qsizetype(j.dump().size());
        j["padding"] = std::string(std::size_t(total - base), 'x');
        return QByteArray::fromStdString(j.dump());
    };
    const QByteArray exact = padded(32768);
    ASSERT_EQ(exact.size(), 32768);
    writeFile(exact);
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::loaded(validCheckpoint()));

    const QByteArray over = padded(32769);
    ASSERT_EQ(over.size(), 32769);
    writeFile(over);
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    // All 32769 bytes are still there, so a file over the cap is moved whole and not cut at the
    // limit.
    EXPECT_EQ(qmtest::readAll(quarantinePath(qint64(startUnix) + 3600)), over);
}

TEST_F(CheckpointFileTest, ASecondQuarantineInTheSameSecondKeepsTheFirstAndDeletesTheSecond)
{
    // The clock stands still in this test, so both damaged files aim for the same quarantine name.
    writeFile("first damaged file");
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    writeFile("second damaged file");
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    // Never overwritten by the later move.
    EXPECT_EQ(qmtest::readAll(quarantinePath(qint64(startUnix) + 3600)), QByteArray("first damaged file"));
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(CheckpointFileTest, AFolderAtThePathIsMovedAsideLikeADamagedFile)
{
    // The folder inside makes the one at the path non-empty, so a plain rmdir would fail on it.
    // Moving it works whatever it contains.
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/inside")));
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    const QString moved = quarantinePath(qint64(startUnix) + 3600);
    EXPECT_TRUE(qmtest::isDirectory(moved));
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(CheckpointFileTest, ALinkAtThePathIsNeitherFollowedNorUsedToChangePermissions)
{
    // The link points at a valid checkpoint outside the folder: it is still
    // not a checkpoint, and its target keeps its bytes and its mode.
    const QString target = m_home.path() + QStringLiteral("/elsewhere.json");
    const QByteArray valid = checkpointCodec::encode(validCheckpoint());
    ASSERT_TRUE(qmtest::writeAll(target, valid));
    // A mode other than 0600, so that a permission change made through the link would be visible
    // on the target.
    ASSERT_EQ(::chmod(qmtest::encoded(target).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::symlink(qmtest::encoded(target).constData(), qmtest::encoded(path()).constData()), 0);

    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    const QString moved = quarantinePath(qint64(startUnix) + 3600);
    // The link itself was renamed and still points to the same target; no copy of the target was
    // made.
    EXPECT_TRUE(qmtest::isSymlink(moved));
    EXPECT_EQ(QFile::symLinkTarget(moved), target);
    EXPECT_EQ(qmtest::modeOf(target) & 0777, 0644);
    EXPECT_EQ(qmtest::readAll(target), valid);
}

TEST_F(CheckpointFileTest, AFifoAtThePathDoesNotBlockTheLoad)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Opening a FIFO for reading normally blocks until something opens it for writing, and here
    // nothing does.
    ASSERT_EQ(::mkfifo(qmtest::encoded(path()).constData(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    // A load that waited for a writer would never return; one that waited
    // for a while before giving up would take about as long as a test waits.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(qmtest::patientWaitMs));
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(CheckpointFileTest, WhenTheFolderCannotBeMadeTheDamagedFileIsDeleted)
{
    // A folder the store cannot make private (a link where it should be).
    const QString real = m_home.path() + QStringLiteral("/real-recovery");
    ASSERT_TRUE(QDir().mkpath(real));
    // Makes just the parent, because symlink() fails if something already exists at the folder's
    // own path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder()).path()));
    ASSERT_EQ(::symlink(qmtest::encoded(real).constData(), qmtest::encoded(folder()).constData()), 0);
    ASSERT_TRUE(qmtest::writeAll(real + QStringLiteral("/active-session-v1.json"), "damaged"));

    // The result is the same as for a file that was moved, though nothing was kept here. Callers
    // may take from it that the checkpoint was unusable and is gone from its path, not that a copy
    // exists.
    EXPECT_EQ(m_store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("/active-session-v1.json")));
    EXPECT_TRUE(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Saving through such a folder fails and writes nothing.
    const auto failed = m_store.save(validCheckpoint());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().reason, std::nullopt);
    EXPECT_NE(failed.error().systemError, 0);
}

TEST(InMemorySessionCheckpointStoreTest, SwitchesAndCounters)
{
    InMemorySessionCheckpointStore store;
    EXPECT_EQ(store.load(), SessionCheckpointLoadResult::missing());

    auto c = validCheckpoint();
    c.calculationVersion = 99; // not validated here
    EXPECT_TRUE(store.save(c));
    EXPECT_EQ(store.saveCount, 1);
    EXPECT_EQ(store.load(), SessionCheckpointLoadResult::loaded(c));

    store.failWrites = true;
    EXPECT_FALSE(store.save(validCheckpoint()));
    // A refused save is not counted and leaves the stored checkpoint as it was.
    EXPECT_EQ(store.saveCount, 1);
    EXPECT_EQ(store.checkpoint, c);

    store.returnsCorrupt = true;
    EXPECT_EQ(store.load(), SessionCheckpointLoadResult::corruptQuarantined());
    // The switch works for one load. That load also drops the stored checkpoint, so the next one
    // finds nothing, just as after a real quarantine.
    EXPECT_FALSE(store.returnsCorrupt);
    EXPECT_EQ(store.load(), SessionCheckpointLoadResult::missing());

    // Removing still succeeds while failWrites is set and when nothing is stored, and each call is
    // counted.
    EXPECT_TRUE(store.remove());
    EXPECT_TRUE(store.remove());
    EXPECT_EQ(store.removeCount, 2);
}

} // namespace
