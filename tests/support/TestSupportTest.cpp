// The shared helpers that many tests rely on: a printer that hides a
// difference, or a file helper that follows a link, would let faults through
// everywhere.
#include "tests/support/TestSupport.h"

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"
#include "tests/support/study/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

using namespace qmtest;
using testing::PrintToString;

// Quotes, line breaks, tabs and backslashes come out escaped, while printable letters beyond ASCII
// stay readable.
TEST(QtPrinters, ShowTextsWithInvisibleCharactersEscaped)
{
    EXPECT_EQ(PrintToString(QStringLiteral("Gr\u00fc\u00dfe \"x\"\n\t\\")),
        "\"Gr\u00fc\u00dfe \\\"x\\\"\\n\\t\\\\\"");
    // A null and an empty QString compare equal in Qt, so only the printed text can tell them
    // apart.
    EXPECT_EQ(PrintToString(QString()), "null QString");
    EXPECT_EQ(PrintToString(QStringLiteral("")), "\"\"");
    // Bytes without a short escape print as \x and two upper-case hex digits, here 01 and 7F.
    EXPECT_EQ(PrintToString(QByteArray("a\x01\x7f", 3)), "\"a\\x01\\x7F\"");
    EXPECT_EQ(PrintToString(QStringView(u"view")), "\"view\"");
    EXPECT_EQ(PrintToString(QLatin1String("latin")), "\"latin\"");
    // Containers and optionals print their elements through the same printers.
    EXPECT_EQ(PrintToString(QStringList {QStringLiteral("a"), QStringLiteral("b")}), "{ \"a\", \"b\" }");
    EXPECT_EQ(PrintToString(std::optional<QString>(QStringLiteral("x"))), "(\"x\")");
}

TEST(QtPrinters, ShowIdentifiersAndMomentsAsStored)
{
    // The id is parsed from lower case but printed in upper case and without the braces QUuid adds
    // by default.
    EXPECT_EQ(PrintToString(QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"))),
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Date counts seconds from the start of 2001 in UTC: 9131 days of 86400 seconds make
    // 788918400, the start of 2026, and the remaining 0.25 shows as .250.
    EXPECT_EQ(PrintToString(Date(788918400.25)), "Date(788918400.25 = 2026-01-01T00:00:00.250Z)");
    // Two dates that differ below a millisecond still print differently.
    EXPECT_NE(PrintToString(Date(0.0001)), PrintToString(Date(0.0)));
    // Infinity has no calendar form, so only the number is printed.
    EXPECT_EQ(PrintToString(Date(std::numeric_limits<double>::infinity())), "Date(inf)");
    EXPECT_EQ(PrintToString(QDate(2026, 3, 29)), "2026-03-29");
    EXPECT_EQ(PrintToString(QVariant(42)), "QVariant(int, \"42\")");
    EXPECT_EQ(PrintToString(QVariant()), "QVariant()");
}

// One folder is built up step by step: a script in a new subfolder, then a link beside it, and the
// listing at the end expects exactly these two entries.
TEST(FileHelpers, LookAtEntriesWithoutFollowingLinks)
{
    TemporaryFolder folder;
    const QString script = folder.filePath(QStringLiteral("deep/run.sh"));
    // The folder "deep" does not exist yet, so writing the script has to create it too.
    ASSERT_TRUE(writeExecutable(script, "#!/bin/sh\n"));
    EXPECT_EQ(modeOf(script), 0700);
    EXPECT_EQ(readAll(script), "#!/bin/sh\n");
    EXPECT_TRUE(isDirectory(folder.filePath(QStringLiteral("deep"))));
    EXPECT_EQ(modeOf(folder.filePath(QStringLiteral("missing"))), -1);

    const QString dangling = folder.filePath(QStringLiteral("deep/.link"));
    // The target is never created, so the link dangles: a helper that followed it would report the
    // entry as missing.
    ASSERT_TRUE(makeLink(folder.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_TRUE(entryExists(dangling));
    EXPECT_FALSE(QFile::exists(dangling)); // Qt follows the link
    EXPECT_TRUE(isSymlink(dangling));
    EXPECT_FALSE(isDirectory(dangling));

    const QString deep = folder.filePath(QStringLiteral("deep"));
    // The full listing includes names with a leading dot, in sorted order; passing false leaves
    // .link out.
    EXPECT_EQ(entries(deep), (QStringList {QStringLiteral(".link"), QStringLiteral("run.sh")}));
    EXPECT_EQ(entries(deep, false), QStringList {QStringLiteral("run.sh")});
}

TEST(TemporaryFolder, IsRemovedWithItsContents)
{
    // Declared outside the block so that the path is still known once the folder object is
    // destroyed.
    QString path;
    {
        TemporaryFolder folder;
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        // The file lies in a subfolder, so the removal has to be recursive to succeed.
        ASSERT_TRUE(writeAll(folder.filePath(QStringLiteral("a/b")), "x"));
    }
    EXPECT_FALSE(entryExists(path));
}

TEST(ScopedEnv, RestoresTheValueOrItsAbsence)
{
    constexpr const char* name = "QM_TEST_SUPPORT_VARIABLE";
    // Starting from an absent variable makes the outer guard restore absence, whatever environment
    // the test was started with.
    qunsetenv(name);
    {
        ScopedEnv set(name, QStringLiteral("one"));
        EXPECT_EQ(qEnvironmentVariable(name), QStringLiteral("one"));
        {
            // The inner guard remembers "one" and removes the variable; its end has to bring "one"
            // back while the outer guard is still alive.
            ScopedEnv removed(name, std::nullopt);
            EXPECT_FALSE(qEnvironmentVariableIsSet(name));
        }
        EXPECT_EQ(qEnvironmentVariable(name), QStringLiteral("one"));
    }
    // Checks for absence rather than an empty value, which reading the variable as a string would
    // not distinguish.
    EXPECT_FALSE(qEnvironmentVariableIsSet(name));
}

TEST(Moments, AreWallTimesInTheNamedZone)
{
    // Berlin is two hours ahead in summer and one in winter.
    EXPECT_EQ(local("Europe/Berlin", 2025, 7, 1, 12), utc(2025, 7, 1, 10));
    // In winter 12:30:15 in Berlin is 11:30:15 in UTC; minutes and seconds pass through unchanged.
    EXPECT_EQ(local("Europe/Berlin", 2025, 1, 1, 12, 30, 15), utc(2025, 1, 1, 11, 30, 15));
    EXPECT_EQ(utc(2026, 1, 1, 0), Date(788918400.0));
}

// Stores one session made by the fixture's shortcut and one with unusual values, then finds both
// again by id in a context opened after the save.
TEST(StoreFixture, WritesSessionsThatReadBackFromTheFile)
{
    StoreFixture store;
    const Date start = utc(2025, 5, 5, 9);
    const auto counted = store.addFocusedSession(start, 600, QStringLiteral("Physics"));
    SessionSpec spec;
    spec.start = start.addingSeconds(3600);
    spec.length = 100;
    // A session without a calculation version has to read back as nullopt, not as the 3 that the
    // focused session carries.
    spec.calculationVersion = std::nullopt;
    spec.status = StudySessionStatus::interrupted;
    const auto other = store.addSession(spec);
    // The class name is deliberately unknown: the raw text has to survive storage even though it
    // matches no classification.
    addSegment(other,
        {10, 40, "no-such-class", true, QStringLiteral("website"), QStringLiteral("Chrome"),
            QStringLiteral("com.google.Chrome"), QStringLiteral("example.org")});
    // Both numbers are seconds from the session's start at 10:00 UTC, so this label ends at
    // 10:00:30.
    addLabel(other, {20, 30, ConfirmedStudyState::confirmedBreak});
    store.save();

    const auto context = store.open();
    const auto first = context->session(counted->id());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->subject(), QStringLiteral("Physics"));
    EXPECT_EQ(first->status(), StudySessionStatus::completed);
    EXPECT_EQ(first->calculationVersionStorage(), 3);
    EXPECT_EQ(first->endDate(), start.addingSeconds(600));
    // The size is asserted before the first element is used, so a lost segment ends the test
    // instead of indexing an empty list.
    ASSERT_EQ(first->segments().size(), 1u);
    EXPECT_EQ(first->segments()[0]->startDate(), start);
    // The focused session holds a single segment that spans its whole 600 seconds.
    EXPECT_EQ(first->segments()[0]->duration(), 600);
    EXPECT_EQ(first->segments()[0]->classification(), ActivityClassification::focused);

    const auto second = context->session(other->id());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status(), StudySessionStatus::interrupted);
    EXPECT_EQ(second->calculationVersionStorage(), std::nullopt);
    ASSERT_EQ(second->segments().size(), 1u);
    const auto& segment = *second->segments()[0];
    EXPECT_EQ(segment.startDate(), spec.start.addingSeconds(10));
    EXPECT_EQ(segment.classificationRawValue(), QStringLiteral("no-such-class"));
    EXPECT_TRUE(segment.isInactive());
    EXPECT_EQ(segment.hostname(), QStringLiteral("example.org"));
    ASSERT_EQ(second->confirmedNoInputIntervals().size(), 1u);
    const auto& label = *second->confirmedNoInputIntervals()[0];
    EXPECT_EQ(label.state(), ConfirmedStudyState::confirmedBreak);
    EXPECT_EQ(label.endDate(), spec.start.addingSeconds(30));
}
