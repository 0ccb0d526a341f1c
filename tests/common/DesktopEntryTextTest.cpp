/*
 * Checks that text put into a desktop entry comes back unchanged: plain values go through
 * escapeValue and unescapeValue, and command arguments go through quoteExecArgument, then the same
 * value escaping, then splitExec. Both tests read through readBack, so surviving the reader's trim
 * is part of each round trip.
 */
#include "common/files/DesktopEntryText.h"

#include <QStringList>
#include <gtest/gtest.h>

// A reader trims the text after "=" before it unescapes, as both readers do.
static QString readBack(const QString& written)
{
    return desktopentry::unescapeValue(written.trimmed());
}

TEST(DesktopEntryText, EscapedValuesReadBackUnchanged)
{
    const QString values[] = {
        QStringLiteral("Vantorelle"),
        QStringLiteral("a\\b"),
        QStringLiteral("two\nlines\r\n"),
        QStringLiteral("tab\there"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral(" "),
        QStringLiteral("literal \\s and \\n"),
        QStringLiteral("inner  spaces stay"),
        QString(),
    };
    for (const QString& value : values) {
        const QString written = desktopentry::escapeValue(value);
        // An entry takes one line, so a raw line break would cut the value short.
        EXPECT_FALSE(written.contains(QLatin1Char('\n')) || written.contains(QLatin1Char('\r')))
            << value.toStdString();
        EXPECT_EQ(readBack(written), value) << value.toStdString();
    }
    EXPECT_EQ(desktopentry::escapeValue(QStringLiteral("a b")), QStringLiteral("a b"));
    // The leading space turns into \s so the trim cannot eat it, and the backslash is doubled:
    // three characters become the five of \sa\\.
    EXPECT_EQ(desktopentry::escapeValue(QStringLiteral(" a\\")), QStringLiteral("\\sa\\\\"));
}

TEST(DesktopEntryText, QuotedArgumentsSplitBackIntoOneArgument)
{
    const QString arguments[] = {
        QStringLiteral("/usr/bin/Quellmarch"),
        QStringLiteral("/home/a b/Quellmarch"),
        QStringLiteral("/x/\"q\"$`\\y"),
        QStringLiteral("100%"),
        QStringLiteral(" spaced "),
        QString(),
    };
    for (const QString& argument : arguments) {
        // The second argument shows where the first one ends; an empty argument must still come
        // back as an item of its own.
        const QString exec = desktopentry::quoteExecArgument(argument) + QStringLiteral(" --flag");
        const auto split = desktopentry::splitExec(readBack(desktopentry::escapeValue(exec)));
        ASSERT_TRUE(split) << argument.toStdString();
        // Splitting leaves field codes in place: the percent sign stays doubled.
        QString expected = argument;
        // So "100%" is expected back as "100%%".
        expected.replace(QLatin1String("%"), QLatin1String("%%"));
        EXPECT_EQ(*split, (QStringList {expected, QStringLiteral("--flag")})) << argument.toStdString();
    }
}
