#include "app/records/SessionDetailsEdit.h"

#include "app/model/StudySession.h"
#include "common/values/TextMetrics.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionDetailsEditTest, TrimsAndChecksTheTextsInUserPerceivedCharacters)
{
    // "e" with a combining acute and a waving hand with a skin tone are one
    // character each.
    const QString accented = QString::fromUtf8("e\u0301");
    const QString wave = QString::fromUcs4(U"\U0001F44B\U0001F3FD");
    struct Row
    {
        const char* name;
        QString subject;
        QString goal;
        QString notes;
        std::optional<QString> error;
    };
    const Row table[] = {
        {"white space and line breaks only", QStringLiteral(" \n\t\u2028 "), QString(), QString(),
            QStringLiteral("Subject cannot be empty.")},
        {"200 characters after trimming",
            QStringLiteral("  ") + accented.repeated(200) + QStringLiteral("\n"), QString(), QString(),
            std::nullopt},
        {"201 characters", wave.repeated(201), QString(), QString(),
            QStringLiteral("Subject must be 200 characters or fewer.")},
        {"a goal of 500", QStringLiteral("Maths"), accented.repeated(500), QString(), std::nullopt},
        {"a goal of 501", QStringLiteral("Maths"), QStringLiteral("g").repeated(501), QString(),
            QStringLiteral("Goal must be 500 characters or fewer.")},
        {"notes of 5000", QStringLiteral("Maths"), QString(), wave.repeated(5000), std::nullopt},
        {"notes of 5001", QStringLiteral("Maths"), QString(), QStringLiteral("n").repeated(5001),
            QStringLiteral("Notes must be 5000 characters or fewer.")},
        {"an empty subject is named before a long goal", QString(), QStringLiteral("g").repeated(501),
            QString(), QStringLiteral("Subject cannot be empty.")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const auto edit = SessionDetailsEdit::checked(row.subject, row.goal, row.notes);
        EXPECT_EQ(edit.ok(), !row.error);
        if (row.error) {
            EXPECT_EQ(edit.error(), *row.error);
            continue;
        }
        StudySession session(StudySession::Fields {});
        edit->applyTo(session);
        EXPECT_EQ(session.subject(), text::trimmed(row.subject));
        EXPECT_EQ(session.goal(), row.goal);
        EXPECT_EQ(session.notesStorage(), row.notes);
    }
}

TEST(SessionDetailsEditTest, TrimmedNotesThatAreClearedStayAnEmptyText)
{
    const auto edit = SessionDetailsEdit::checked(
        QStringLiteral(" Physics "), QStringLiteral(" Optics\n"), QStringLiteral(" \n "));
    ASSERT_TRUE(edit.ok());
    StudySession::Fields fields;
    fields.notesStorage = std::nullopt;
    StudySession session(fields);
    edit->applyTo(session);
    EXPECT_EQ(session.subject(), QStringLiteral("Physics"));
    EXPECT_EQ(session.goal(), QStringLiteral("Optics"));
    EXPECT_EQ(session.notesStorage(), std::optional<QString>(QString()));
}

} // namespace
