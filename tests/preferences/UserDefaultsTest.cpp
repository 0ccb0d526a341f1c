/*
 * Checks how typed preference values are read back, first from defaults held in memory and then
 * from defaults kept in a JSON file. The file tests share a fixture that supplies a temporary
 * folder and the paths beneath it. Some write through the setters and then open a second instance
 * on the same folder, or parse the raw file, to see what reached the disk. Others plant a file or
 * link first and then construct the defaults, because the load state they check depends on what
 * was there beforehand.
 */
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/FileUserDefaults.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using json = nlohmann::json;

namespace {

// A getter answers with nullopt, not a converted value, when the stored JSON type doesn't fit, so
// a bool is no number and the string "42" is no integer. The one widening allowed is from integer
// to number.
TEST(UserDefaultsTest, TypedReadsRefuseOtherJsonTypes)
{
    InMemoryUserDefaults d;
    d.setValue(QStringLiteral("b"), json(true));
    d.setValue(QStringLiteral("i"), json(42));
    // The JSON library keeps 42.0 as a float, so integerValue refuses it although it is whole,
    // while numberValue takes both this and the integer 42.
    d.setValue(QStringLiteral("f"), json(42.0));
    d.setValue(QStringLiteral("s"), json("42"));
    d.setValue(QStringLiteral("l"), json::array({"a", "b"}));
    d.setValue(QStringLiteral("mixed"), json::array({"a", 1}));
    // This is 2^64 - 1, stored as unsigned and too large for int64. The read below caps it at 2^63
    // - 1; a plain cast would give -1.
    d.setValue(QStringLiteral("huge"), json(std::numeric_limits<std::uint64_t>::max()));

    EXPECT_EQ(d.boolValue(QStringLiteral("b")), true);
    EXPECT_EQ(d.boolValue(QStringLiteral("i")), std::nullopt);
    EXPECT_EQ(d.integerValue(QStringLiteral("i")), 42);
    EXPECT_EQ(d.integerValue(QStringLiteral("f")), std::nullopt);
    EXPECT_EQ(d.integerValue(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(d.integerValue(QStringLiteral("s")), std::nullopt);
    EXPECT_EQ(d.integerValue(QStringLiteral("huge")), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(d.numberValue(QStringLiteral("i")), 42.0);
    EXPECT_EQ(d.numberValue(QStringLiteral("f")), 42.0);
    EXPECT_EQ(d.numberValue(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(d.stringValue(QStringLiteral("s")), QStringLiteral("42"));
    EXPECT_EQ(d.stringValue(QStringLiteral("i")), std::nullopt);
    EXPECT_EQ(
        d.stringListValue(QStringLiteral("l")), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    // One element that is not a string makes the whole list unreadable; the valid "a" is not
    // returned on its own.
    EXPECT_EQ(d.stringListValue(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(d.stringListValue(QStringLiteral("s")), std::nullopt);
    EXPECT_EQ(d.boolValue(QStringLiteral("missing")), std::nullopt);
}

// GoogleTest builds a new fixture for each test, so no file carries over from one test to the
// next. The folder lies two levels below the root and is not created here.
class FileUserDefaultsTest : public testing::Test
{
protected:
    qmtest::TemporaryFolder root;
    QString folder() const { return root.path() + QStringLiteral("/config/Quellmarch"); }
    QString file() const { return folder() + QStringLiteral("/user-defaults-v1.json"); }
};

TEST_F(FileUserDefaultsTest, RoundTripsEveryJsonTypeAcrossAReopen)
{
    {
        // The inner scope destroys this instance before the second one opens, so the values
        // checked afterwards can only have come from the file.
        FileUserDefaults d(folder());
        EXPECT_EQ(d.loadState(), FileUserDefaults::LoadState::missing);
        d.setBool(QStringLiteral("general.startHidden"), true);
        d.setInteger(QStringLiteral("tracking.longSleep"), 1800);
        d.setNumber(QStringLiteral("session.defaultDuration"), 1500.0);
        d.setNumber(QStringLiteral("tracking.inactivityThreshold"), 92.5);
        d.setString(QStringLiteral("personalisation.firstName"), QStringLiteral("Zoë 学"));
        d.setStringList(QStringLiteral("personalisation.celebratedSessionIDs"),
            {QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001")});
        d.setString(QStringLiteral("gone"), QStringLiteral("x"));
        d.removeValue(QStringLiteral("gone"));
    }

    FileUserDefaults reopened(folder());
    EXPECT_EQ(reopened.loadState(), FileUserDefaults::LoadState::loaded);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("general.startHidden")), true);
    EXPECT_EQ(reopened.integerValue(QStringLiteral("tracking.longSleep")), 1800);
    // A whole-number double stays a double: it is no integer on the way back.
    EXPECT_EQ(reopened.value(QStringLiteral("session.defaultDuration"))->type(), json::value_t::number_float);
    EXPECT_EQ(reopened.integerValue(QStringLiteral("session.defaultDuration")), std::nullopt);
    EXPECT_EQ(reopened.numberValue(QStringLiteral("session.defaultDuration")), 1500.0);
    EXPECT_EQ(reopened.numberValue(QStringLiteral("tracking.inactivityThreshold")), 92.5);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("personalisation.firstName")), QStringLiteral("Zoë 学"));
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("personalisation.celebratedSessionIDs")),
        QStringList {QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001")});
    EXPECT_FALSE(reopened.contains(QStringLiteral("gone")));
    // Seven keys were set and "gone" was removed again, which leaves six.
    EXPECT_EQ(reopened.keys().size(), 6);
}

TEST_F(FileUserDefaultsTest, WritesAPrivateVersionedFileAndLeavesNoTemporaryFiles)
{
    FileUserDefaults d(folder());
    d.setBool(QStringLiteral("general.launchAtLogin"), false);

    EXPECT_EQ(qmtest::modeOf(folder()), 0700);
    EXPECT_EQ(qmtest::modeOf(file()), 0600);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also fail
    // this check.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("user-defaults-v1.json")});
    const auto document = json::parse(qmtest::readAll(file()).toStdString());
    // Comparing the whole document means an extra key fails as well. It also shows that an
    // explicit false is written out, not dropped.
    EXPECT_EQ(document, (json {{"formatVersion", 1}, {"values", {{"general.launchAtLogin", false}}}}));
}

TEST_F(FileUserDefaultsTest, PreferencesSurviveAReopen)
{
    {
        FileUserDefaults d(folder());
        PreferencesStore store(d);
        store.setDefaultDuration(45);
        store.setLongSleep(LongSleepPreference::never);
        store.setFirstName(QStringLiteral("  Ada  "));
        store.setDailyStudyGoalMinutes(90);
    }
    FileUserDefaults d(folder());
    PreferencesStore store(d);
    // The store doesn't hand back 45 as given but 60, and the name below loses its outer spaces.
    // The checks hold whether a value is adjusted on writing or on reading.
    EXPECT_EQ(store.defaultDuration(), 60.0);
    EXPECT_EQ(store.longSleep(), LongSleepPreference::never);
    EXPECT_EQ(store.firstName(), QStringLiteral("Ada"));
    EXPECT_EQ(store.dailyStudyGoalMinutes(), 90);
}

TEST_F(FileUserDefaultsTest, UndecodableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    // The four cases are broken syntax, a top level that is no object, a missing formatVersion,
    // and values given as an array instead of an object.
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[1,2]"),
             QByteArray(R"({"values":{"a":1}})"), QByteArray(R"({"formatVersion":1,"values":[]})")}) {
        // Clears the file moved aside in the previous round; otherwise the count of exactly one
        // below would fail from the second round on.
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(qmtest::writeAll(file(), bad));

        FileUserDefaults d(folder());
        EXPECT_EQ(d.loadState(), FileUserDefaults::LoadState::movedAside) << bad.constData();
        EXPECT_TRUE(d.keys().isEmpty());
        const QStringList aside = QDir(folder()).entryList({QStringLiteral("user-defaults-v1.corrupt-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^user-defaults-v1\\.corrupt-\\d+\\.json$"))
                        .match(aside.first())
                        .hasMatch());
        EXPECT_EQ(qmtest::readAll(folder() + QLatin1Char('/') + aside.first()), bad);

        d.setBool(QStringLiteral("general.startHidden"), true);
        // A second instance reads the file while the first is still alive, so the setter itself
        // must have saved the value, not the destructor.
        EXPECT_EQ(FileUserDefaults(folder()).boolValue(QStringLiteral("general.startHidden")), true);
    }
}

TEST_F(FileUserDefaultsTest, OtherFormatVersionIsReadOnlyAndLeftUntouched)
{
    // Apart from its version number the document is well formed, so only the 2 can cause the
    // read-only state.
    const QByteArray newer = R"({"formatVersion":2,"values":{"general.startHidden":true}})";
    ASSERT_TRUE(qmtest::writeAll(file(), newer));

    FileUserDefaults d(folder());
    EXPECT_EQ(d.loadState(), FileUserDefaults::LoadState::unsupportedVersion);
    EXPECT_TRUE(d.isReadOnly());
    d.setBool(QStringLiteral("general.launchAtLogin"), true);
    // Kept in memory for this run, never written over the newer file.
    EXPECT_EQ(d.boolValue(QStringLiteral("general.launchAtLogin")), true);
    EXPECT_EQ(qmtest::readAll(file()), newer);
}

TEST_F(FileUserDefaultsTest, LinkAtThePathIsRefusedAndNotFollowed)
{
    // The target holds a valid document of the supported version, so the refusal can only be due
    // to the link.
    const QString target = root.path() + QStringLiteral("/elsewhere.json");
    const QByteArray content = R"({"formatVersion":1,"values":{"general.startHidden":true}})";
    ASSERT_TRUE(qmtest::writeAll(target, content));
    // QFile::link doesn't create parent folders, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::link(target, file()));

    FileUserDefaults d(folder());
    EXPECT_EQ(d.loadState(), FileUserDefaults::LoadState::refused);
    EXPECT_FALSE(d.contains(QStringLiteral("general.startHidden")));
    d.setBool(QStringLiteral("general.launchAtLogin"), true);
    EXPECT_EQ(qmtest::readAll(target), content);
    // Needed beside the content check: a save that replaced the link with a regular file would
    // leave the target unchanged and still pass the line above.
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
}

TEST_F(FileUserDefaultsTest, OversizedFileIsRefused)
{
    QByteArray big = R"({"formatVersion":1,"values":{"x":")";
    // The string alone fills the maximum size, so the JSON around it takes the file over the
    // limit. The document stays valid, which leaves size as the only ground for refusal.
    big += QByteArray(FileUserDefaults::maximumFileSize, 'a');
    big += R"("}})";
    ASSERT_TRUE(qmtest::writeAll(file(), big));
    FileUserDefaults d(folder());
    EXPECT_EQ(d.loadState(), FileUserDefaults::LoadState::refused);
    EXPECT_EQ(QFileInfo(file()).size(), big.size());
}

TEST_F(FileUserDefaultsTest, StandardFolderIsUnderTheXdgConfigFolder)
{
    // Must be set before makeStandard is called, since the standard path is worked out from this
    // variable.
    const qmtest::ScopedEnv env("XDG_CONFIG_HOME", root.path() + QStringLiteral("/xdg"));
    const auto d = FileUserDefaults::makeStandard();
    EXPECT_EQ(d->filePath(), root.path() + QStringLiteral("/xdg/Quellmarch/user-defaults-v1.json"));
    d->setInteger(QStringLiteral("metrics.derivedRevision"), 1);
    EXPECT_TRUE(QFileInfo::exists(d->filePath()));
}

} // namespace
