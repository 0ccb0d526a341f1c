// The CSV tables: the formula guard, quoting, the number form in any locale,
// the columns of both tables, and the files read back by an independent
// RFC 4180 reader (Python's csv module).
#include "app/data/DataExportService.h"
#include "tests/data/ExportStoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <sstream>

using namespace exporttest;
using backuptest::at;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A numeric facet with a decimal comma and a thousands point, as German
// locales have, without needing such a locale installed.
struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: numpunct reads it as groups of three digits, so a
    // stream using this facet would write 1234567.5 in fixed form as 1.234.567,5.
    std::string do_grouping() const override { return "\3"; }
};

// Puts every kind of locale of the process to a decimal comma for its life.
class DecimalCommaLocale
{
public:
    // std::locale::global returns the locale it replaces, so saving and setting are one step. The
    // new locale owns the facet and deletes it. As it has no name, the C library cannot be relied
    // on to follow it, hence the separate setlocale call.
    DecimalCommaLocale()
        : m_previous(std::locale::global(std::locale(std::locale::classic(), new CommaNumbers)))
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Present on machines that have it; the facet above stands in otherwise.
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    // Only the C++ locale goes back to what it was; the C library and Qt are put to the C locale
    // whatever they held before.
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(QLocale::c());
        std::locale::global(m_previous);
    }

private:
    std::locale m_previous;
};

} // namespace

// The guard is an apostrophe set inside the quotes, in front of the whole text, when the first
// character that is not white space is =, +, - or @. Quotes in the text are doubled.
TEST(CsvField, GuardsFormulasAndQuotesEveryField)
{
    // For "  +1 more" the two spaces are skipped to find the plus, yet stay in the output behind
    // the apostrophe. Three spaces alone have no sign to find and stay unguarded. A text that
    // brings its own apostrophe gets no second one.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("=SUM(A1:A2)"), QStringLiteral("\"'=SUM(A1:A2)\"")},
        {QStringLiteral("  +1 more"), QStringLiteral("\"'  +1 more\"")},
        {QStringLiteral("-5"), QStringLiteral("\"'-5\"")},
        {QStringLiteral("@home"), QStringLiteral("\"'@home\"")},
        {QStringLiteral("a=b"), QStringLiteral("\"a=b\"")},
        {QStringLiteral("'quoted"), QStringLiteral("\"'quoted\"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("   "), QStringLiteral("\"   \"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("line\nbreak"), QStringLiteral("\"line\nbreak\"")},
        // Line breaks, tabs and Unicode spaces are white space before the sign.
        {QStringLiteral("\r\n\t=1"), QStringLiteral("\"'\r\n\t=1\"")},
        {QStringLiteral("\u00A0\u2028\u3000-x"), QStringLiteral("\"'\u00A0\u2028\u3000-x\"")},
        // A sign with a combining mark is another character.
        {QStringLiteral("=\u0301x"), QStringLiteral("\"=\u0301x\"")},
        {QStringLiteral("\u00E9=1"), QStringLiteral("\"\u00E9=1\"")},
        {QStringLiteral("\U0001F600"), QStringLiteral("\"\U0001F600\"")},
        {QStringLiteral("\uFF1D1"), QStringLiteral("\"\uFF1D1\"")},
        {QStringLiteral("+"), QStringLiteral("\"'+\"")},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DataExportService::csvField(text), expected) << text.toStdString();
    }
}

// A negative, NaN or infinite value comes out as 0.000, and negative zero loses its minus sign.
// Large values are neither cut nor grouped.
TEST(CsvNumber, ThreeDecimalsWithAFullStopInAnyLocale)
{
    const std::pair<double, const char*> cases[] = {
        {1.23456, "1.235"},
        {0.0, "0.000"},
        {-0.0, "0.000"},
        {-5.0, "0.000"},
        {-0.0004, "0.000"},
        {std::nan(""), "0.000"},
        {infinity, "0.000"},
        {-infinity, "0.000"},
        {1234567.5, "1234567.500"},
        {3155760000.0, "3155760000.000"},
        {0.0005, "0.001"},
    };
    for (const bool comma : {false, true}) {
        // Holds the comma locale for one pass of the outer loop. emplace builds it in place;
        // assigning a temporary would run the destructor at once and put the locales back before
        // the checks.
        std::optional<DecimalCommaLocale> locale;
        if (comma)
            locale.emplace();
        for (const auto& [value, expected] : cases) {
            EXPECT_EQ(DataExportService::csvNumber(value), QString::fromLatin1(expected))
                << value << (comma ? " (decimal comma)" : "");
        }
    }
}

// If the switch of locale silently failed, the comma pass of the test above would only repeat the
// plain one. The C library's part is not checked, since it depends on an installed German locale.
TEST(CsvNumber, TheCommaLocaleIsReallyInForce)
{
    DecimalCommaLocale locale;
    std::ostringstream printed;
    printed.imbue(std::locale());
    printed << 1.5;
    EXPECT_EQ(printed.str(), "1,5");
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
}

TEST(CsvSessionRow, FillsTheColumnsInOrder)
{
    ExportStore store;
    auto session = store.session(1, 0, 600);
    segment(session, 2, 0, 300, QStringLiteral("application"));
    auto idle = segment(session, 3, 300, 400, QStringLiteral("application"), QStringLiteral("neutral"));
    idle->setIsInactive(true);
    session->setTimingModeStorage(QStringLiteral("open_ended"));
    session->setEndDate(std::nullopt);
    session->setSubject(QStringLiteral("=cmd|' /C calc'!A0"));
    QuellmarchExportDocument document;
    document.sessions.push_back(ExportSession::fromSession(*session, false));
    const ExportSession& e = document.sessions.front();

    const QStringList row = DataExportService::csvSessionRow(e, document);
    ASSERT_EQ(row.size(), DataExportService::sessionCSVHeader.size());
    EXPECT_EQ(row[0], QStringLiteral("3"));
    EXPECT_EQ(row[1], QStringLiteral("00000000-0000-4000-8000-000000000001"));
    // The subject starts with an equals sign and still comes out raw: a row holds plain values,
    // and csvText adds guard and quotes later.
    EXPECT_EQ(row[2], session->subject());
    EXPECT_EQ(row[5], QString()); // open-ended: no planned seconds
    EXPECT_EQ(row[6], QStringLiteral("2026-03-14T09:00:00Z"));
    EXPECT_EQ(row[7], QString()); // no end
    EXPECT_EQ(row[10], DataExportService::csvNumber(e.focusedDuration));
    EXPECT_EQ(row[15], DataExportService::csvNumber(e.inactiveDuration));
    EXPECT_NE(row[15], QStringLiteral("0.000"));
    EXPECT_EQ(row[22], row[15]);
    EXPECT_EQ(row[23], DataExportService::csvNumber(e.totalConfirmedStudyDuration));
    EXPECT_EQ(row[24], QStringLiteral("open_ended"));

    // A copy, so the first record keeps its score. A missing score gives an empty cell, distinct
    // from a score of zero.
    ExportSession unscored = e;
    unscored.focusScore.reset();
    EXPECT_EQ(DataExportService::csvSessionRow(unscored, document)[16], QString());
}

TEST(CsvText, EndsEveryRowWithCrLfInUtf8WithoutAMark)
{
    const QByteArray bytes = DataExportService::csvText(
        {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("\u00E9"), QStringLiteral("x\ny")}});
    EXPECT_EQ(bytes, QByteArray("\"a\",\"b\"\r\n\"\xC3\xA9\",\"x\ny\"\r\n"));
    EXPECT_EQ(DataExportService::csvText({DataExportService::segmentCSVHeader}).count("\r\n"), 1);
}

// The tables as Python's csv module reads them: every field back as written
// (the guard's apostrophe included), and no cell that a spreadsheet would
// take for a formula.
TEST(CsvText, ReadsBackWithPythonsCsvModule)
{
    const QString nasty[] = {
        QStringLiteral("=HYPERLINK(\"http://x\")"),
        QStringLiteral("\n\r\n-1+1"),
        QStringLiteral("comma, \"quote\", and\r\nCRLF"),
        QStringLiteral("@SUM(1)"),
        QStringLiteral("\t+tab"),
        QStringLiteral("plain \u00E9\U0001F600"),
        QString(),
        QStringLiteral("\u3000=wide space"),
    };
    ExportStore store;
    QuellmarchExportDocument document;
    // Sessions start 1000 seconds apart and last 600, so they do not overlap; segment ids 501 to
    // 508 stay clear of session ids 1 to 8.
    int id = 1;
    for (const QString& text : nasty) {
        auto session = store.session(id, id * 1000.0, 600);
        session->setSubject(text);
        session->setGoal(text);
        session->setNotesStorage(text);
        auto s = segment(session, id + 500, id * 1000.0, id * 1000.0 + 60, QStringLiteral("website"));
        s->setApplicationName(text);
        s->setHostname(text);
        document.sessions.push_back(ExportSession::fromSession(*session, true));
        ++id;
    }
    QList<QStringList> sessions {DataExportService::sessionCSVHeader};
    QList<QStringList> segments {DataExportService::segmentCSVHeader};
    for (const auto& s : document.sessions) {
        sessions.push_back(DataExportService::csvSessionRow(s, document));
        for (const auto& g : s.segments)
            segments.push_back(DataExportService::csvSegmentRow(g, s));
    }

    // Both tables use one path in turn, so the file is truncated on opening, and closed before
    // Python starts so that buffered bytes are written.
    for (const auto& rows : {sessions, segments}) {
        const QString path = store.folder.filePath(QStringLiteral("table.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(DataExportService::csvText(rows));
        file.close();

        QProcess python;
        // With -c the path arrives as argv[1]. newline='' keeps CR LF as written, strict mode
        // raises an error on malformed quoting, and a failed assert gives a nonzero exit code.
        // json.dump escapes non-ASCII characters by default, so the encoding of standard output
        // does not matter.
        python.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral(R"PY(
import csv, io, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    data = f.read()
assert not data.startswith('\ufeff'), 'byte order mark'
assert data.endswith('\r\n'), 'last row without CR LF'
rows = list(csv.reader(io.StringIO(data, newline=''), strict=True))
unguarded = [c for r in rows for c in r if c.lstrip()[:1] in ('=', '+', '-', '@')]
json.dump({'rows': rows, 'unguarded': unguarded}, sys.stdout)
)PY"),
                path});
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        EXPECT_TRUE(read[QStringLiteral("unguarded")].toArray().isEmpty())
            << QJsonDocument(read[QStringLiteral("unguarded")].toArray()).toJson().toStdString();
        const QJsonArray readRows = read[QStringLiteral("rows")].toArray();
        // Also catches an answer that is not JSON: it would parse to an empty object, which passes
        // the unguarded check above but has 0 rows.
        ASSERT_EQ(readRows.size(), rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray fields = readRows[r].toArray();
            ASSERT_EQ(fields.size(), rows[r].size()) << r;
            for (qsizetype f = 0; f < rows[r].size(); ++f) {
                // The reader gives back exactly the escaped field's text.
                const QString escaped = DataExportService::csvField(rows[r][f]);
                // Drops the outer quotes and halves the doubled ones: @SUM(1) is escaped as
                // "'@SUM(1)", so Python must return '@SUM(1).
                const QString inner = escaped.mid(1, escaped.size() - 2)
                                          .replace(QStringLiteral("\"\""), QStringLiteral("\""));
                EXPECT_EQ(fields[f].toString(), inner) << "row " << r << " field " << f;
                // The expected text comes from csvField itself, so this checks separately that the
                // original survived whole, with additions only in front.
                EXPECT_TRUE(inner.endsWith(rows[r][f]));
            }
        }
    }
}
