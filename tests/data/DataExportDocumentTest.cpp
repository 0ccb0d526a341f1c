// The export records, their JSON and the all-sessions flow over a real store:
// every fallback of the records as a table, the JSON's form read back by
// nlohmann, and the streaming flow giving the same bytes as the records.
#include "app/accounting/ReceiptMetrics.h"
#include "app/data/DataExportService.h"
#include "common/values/Uuid.h"
#include "tests/data/ExportStoreFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace exporttest;
using backuptest::at;
using backuptest::fixedID;
using json = nlohmann::json;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// parse throws on malformed text, which fails the calling test, so a returned value means valid
// JSON. The pointer pair carries the length, so no terminating null is relied on.
json parsed(const QByteArray& bytes)
{
    return json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// EXPECT is used because a fatal ASSERT needs a function that returns void. After a failed export
// an empty array goes back, and parsed would throw on it.
QByteArray jsonOf(const QuellmarchExportDocument& document)
{
    auto bytes = DataExportService::jsonData(document);
    EXPECT_TRUE(bytes.ok()) << (bytes ? "" : bytes.error().toStdString());
    return bytes ? *bytes : QByteArray();
}

} // namespace

TEST(ExportSession, FallsBackAsTheRecordSays)
{
    // edit changes a fresh session and check looks at the record made from it, so each row
    // isolates one fallback and the name in the trace tells which row failed.
    struct Case
    {
        const char* name;
        std::function<void(StudySession&)> edit;
        std::function<void(const ExportSession&)> check;
    };
    // A number that cannot be used is replaced, not dropped: a planned duration of -5 or NaN
    // becomes a present 0, while the open-ended mode leaves the field empty. An end equal to the
    // start is kept, so the record refuses only an earlier one. A timer of 1e12 shows that large
    // values are not capped.
    const Case cases[] = {
        {"open-ended has no planned duration",
            [](StudySession& s) { s.setTimingModeStorage(QStringLiteral("open_ended")); },
            [](const ExportSession& e) {
                EXPECT_FALSE(e.plannedDuration);
                EXPECT_EQ(e.timingMode, QStringLiteral("open_ended"));
            }},
        {"negative planned duration is 0", [](StudySession& s) { s.setPlannedDuration(-5); },
            [](const ExportSession& e) { EXPECT_EQ(e.plannedDuration, std::optional<double>(0.0)); }},
        {"NaN planned duration is 0", [](StudySession& s) { s.setPlannedDuration(notANumber); },
            [](const ExportSession& e) { EXPECT_EQ(e.plannedDuration, std::optional<double>(0.0)); }},
        {"end a second before the start is left out",
            [](StudySession& s) { s.setEndDate(s.startDate().addingSeconds(-1)); },
            [](const ExportSession& e) { EXPECT_FALSE(e.endDate); }},
        {"end at the start is kept", [](StudySession& s) { s.setEndDate(s.startDate()); },
            [](const ExportSession& e) { EXPECT_EQ(e.endDate, std::optional<Date>(e.startDate)); }},
        {"running without end",
            [](StudySession& s) {
                s.setEndDate(std::nullopt);
                s.setStatusRawValue(QStringLiteral("running"));
            },
            [](const ExportSession& e) {
                EXPECT_FALSE(e.endDate);
                EXPECT_EQ(e.status, QStringLiteral("running"));
            }},
        {"unknown status reads interrupted",
            [](StudySession& s) { s.setStatusRawValue(QStringLiteral("done")); },
            [](const ExportSession& e) { EXPECT_EQ(e.status, QStringLiteral("interrupted")); }},
        {"missing study mode", [](StudySession& s) { s.setStudyModeStorage(std::nullopt); },
            [](const ExportSession& e) { EXPECT_EQ(e.studyMode, QStringLiteral("computerBased")); }},
        {"unknown study mode", [](StudySession& s) { s.setStudyModeStorage(QStringLiteral("reading")); },
            [](const ExportSession& e) { EXPECT_EQ(e.studyMode, QStringLiteral("computerBased")); }},
        {"mixed study mode", [](StudySession& s) { s.setStudyModeStorage(QStringLiteral("mixedStudy")); },
            [](const ExportSession& e) { EXPECT_EQ(e.studyMode, QStringLiteral("mixedStudy")); }},
        {"missing timing mode", [](StudySession& s) { s.setTimingModeStorage(std::nullopt); },
            [](const ExportSession& e) {
                EXPECT_EQ(e.timingMode, QStringLiteral("timer"));
                // A missing mode reads as timer, so unlike in the open-ended row the planned
                // duration is there.
                EXPECT_EQ(e.plannedDuration, std::optional<double>(1800.0));
            }},
        {"negative timer", [](StudySession& s) { s.setTimerDuration(-1); },
            [](const ExportSession& e) { EXPECT_EQ(e.timerDuration, 0.0); }},
        {"NaN timer", [](StudySession& s) { s.setTimerDuration(notANumber); },
            [](const ExportSession& e) { EXPECT_EQ(e.timerDuration, 0.0); }},
        {"timer above any cap is kept", [](StudySession& s) { s.setTimerDuration(1e12); },
            [](const ExportSession& e) { EXPECT_EQ(e.timerDuration, 1e12); }},
        {"no notes", [](StudySession& s) { s.setNotesStorage(std::nullopt); },
            [](const ExportSession& e) { EXPECT_EQ(e.notes, QString()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportStore store;
        auto session = store.session(1, 0, 600);
        c.edit(*session);
        c.check(ExportSession::fromSession(*session, false));
    }
}

// Both sides come from the same calculation on the same session, so the doubles are compared
// exactly. A record that added up the segments on its own could count them differently and would
// show here.
TEST(ExportSession, TakesTheSessionsOneMetricsRecord)
{
    ExportStore store;
    auto session = store.session(1, 0, 600);
    segment(session, 2, 0, 200, QStringLiteral("application"));
    segment(session, 3, 200, 300, QStringLiteral("website"), QStringLiteral("distracting"));
    segment(session, 4, 300, 400, QStringLiteral("application"), QStringLiteral("neutral"));
    segment(session, 6, 400, 550, QStringLiteral("application"), QStringLiteral("neutral"))
        ->setIsInactive(true);
    backuptest::storeInterval(session, 5, 400, 550);
    const ReceiptMetrics metrics = ReceiptMetrics::forSession(*session);
    const ExportSession e = ExportSession::fromSession(*session, false);
    EXPECT_EQ(e.focusedDuration, metrics.focusedDuration);
    EXPECT_EQ(e.distractedDuration, metrics.distractedDuration);
    EXPECT_EQ(e.neutralDuration, metrics.neutralDuration);
    EXPECT_EQ(e.unclassifiedDuration, metrics.unclassifiedDuration);
    EXPECT_EQ(e.ignoredDuration, metrics.ignoredDuration);
    EXPECT_EQ(e.inactiveDuration, metrics.inactiveDuration);
    EXPECT_EQ(e.passiveStudyDuration, metrics.passiveStudyDuration);
    EXPECT_EQ(e.confirmedBreakDuration, metrics.confirmedBreakDuration);
    EXPECT_EQ(e.focusScore, metrics.focusScore);
    EXPECT_EQ(e.longestFocusBlock, metrics.longestFocusBlock);
    EXPECT_EQ(e.meaningfulInterruptions, metrics.meaningfulInterruptions);
    // Makes sure that the sum in the next check has a passive part; with zero it would also hold
    // if that part were forgotten.
    EXPECT_GT(e.passiveStudyDuration, 0.0);
    EXPECT_EQ(e.totalConfirmedStudyDuration, metrics.focusedDuration + metrics.passiveStudyDuration);
    // An unknown version keeps its stored totals and reads no activity.
    session->setCalculationVersionStorage(99);
    // The segments end at 550 seconds, so they cannot add up to 1234: the number can come only
    // from the stored total.
    session->setFocusedDuration(1234);
    EXPECT_EQ(ExportSession::fromSession(*session, false).focusedDuration, 1234.0);
}

TEST(ExportSegment, FillsEachFieldAsItsSourceAllows)
{
    // An empty optional means the field must be absent from the record. The browser is filled for
    // the website, localPDF and browserFallback rows, the host name for website alone, and the
    // unknown source telepathy falls back to application, without a browser.
    struct Case
    {
        QString source;
        std::optional<QString> browser;
        std::optional<QString> hostname;
        QString resourceType;
    };
    const Case cases[] = {
        {QStringLiteral("application"), std::nullopt, std::nullopt, QStringLiteral("application")},
        {QStringLiteral("website"), QStringLiteral("Google Chrome"), QStringLiteral("example.org"),
            QStringLiteral("website")},
        {QStringLiteral("localPDF"), QStringLiteral("Google Chrome"), std::nullopt,
            QStringLiteral("localPDF")},
        {QStringLiteral("browserFallback"), QStringLiteral("Google Chrome"), std::nullopt,
            QStringLiteral("browserFallback")},
        {QStringLiteral("system"), std::nullopt, std::nullopt, QStringLiteral("system")},
        {QStringLiteral("telepathy"), std::nullopt, std::nullopt, QStringLiteral("application")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        ExportStore store;
        auto session = store.session(1, 0, 600);
        auto s = segment(session, 2, 0, 60, c.source, QStringLiteral("weird"));
        // A host name is stored for every source: only websites show it.
        s->setHostname(QStringLiteral("example.org"));
        s->setIsInactive(true);
        // The segment spans 60 seconds but stores -3, so the expected 0 shows that the duration
        // comes from the stored value, limited at zero, and not from the two dates.
        s->setDuration(-3);
        const auto e = ExportSegment::fromSegment(*s, false);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->resourceType, c.resourceType);
        EXPECT_EQ(e->browserDisplayName, c.browser);
        EXPECT_EQ(e->hostname, c.hostname);
        EXPECT_EQ(e->classification, QStringLiteral("unclassified"));
        EXPECT_EQ(e->duration, 0.0);
        EXPECT_TRUE(e->inactive);
        EXPECT_EQ(e->applicationDisplayName, s->applicationName());
    }
}

TEST(ExportSegment, KeepsAPDFLabelOnlyWhenItsSourceAllows)
{
    struct Case
    {
        std::optional<QString> source;
        bool switchOn;
        bool kept;
    };
    // The switch decides for the source filename only: its label is kept when on and dropped when
    // off. manual keeps its label either way, and a missing or unknown source loses it even with
    // the switch on.
    const Case cases[] = {
        {QStringLiteral("manual"), false, true},
        {QStringLiteral("manual"), true, true},
        {QStringLiteral("filename"), true, true},
        {QStringLiteral("filename"), false, false},
        {std::nullopt, true, false},
        {QStringLiteral("guess"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.value_or(QStringLiteral("none")).toStdString() + (c.switchOn ? " on" : " off"));
        ExportStore store;
        auto session = store.session(1, 0, 600);
        auto s = segment(session, 2, 0, 60, QStringLiteral("localPDF"));
        s->setPdfDisplayLabelStorage(QStringLiteral("Chapter 4.pdf"));
        s->setPdfLabelSourceRawValue(c.source);
        const auto e = ExportSegment::fromSegment(*s, c.switchOn);
        ASSERT_TRUE(e);
        EXPECT_EQ(
            e->pdfLabel, c.kept ? std::optional<QString>(QStringLiteral("Chapter 4.pdf")) : std::nullopt);
    }
}

TEST(ExportSession, ListsSegmentsByStartAndLeavesOutThoseEndingBeforeTheyStart)
{
    ExportStore store;
    auto session = store.session(1, 0, 600);
    // Added out of order, at 300, 100, 250 and 500; the record lists them by start. The one at 250
    // drops out because its end is then moved to 240.
    segment(session, 2, 300, 400, QStringLiteral("application"));
    segment(session, 3, 100, 200, QStringLiteral("application"));
    auto backwards = segment(session, 4, 250, 260, QStringLiteral("application"));
    backwards->setEndDate(at(240));
    // A segment of no length is kept, since its end is not before its start.
    segment(session, 5, 500, 500, QStringLiteral("application"));
    const ExportSession e = ExportSession::fromSession(*session, false);
    ASSERT_EQ(e.segments.size(), 3u);
    EXPECT_EQ(e.segments[0].startDate, at(100));
    EXPECT_EQ(e.segments[1].startDate, at(300));
    EXPECT_EQ(e.segments[2].startDate, at(500));
    EXPECT_EQ(e.segments[2].endDate, at(500));

    ExportStore empty;
    EXPECT_TRUE(ExportSession::fromSession(*empty.session(7, 0, 60), false).segments.empty());
}

TEST(ExportJson, WritesSortedKeysWholeSecondDatesAndLeavesAbsentKeysOut)
{
    ExportStore store;
    // Fractions of a second are cut, not rounded: the start at 0.75 is written as 09:00:00 and the
    // end at 600.75 as 09:10:00, where rounding would give one second more.
    auto session = store.session(1, 0.75, 600);
    session->setTimingModeStorage(QStringLiteral("open_ended"));
    session->setSubject(
        QStringLiteral("Quotes \" and \\ and\nlines \u00E9\U0001F600 / \x01\x1f\t\b\f\r\x7f"));
    // The first half of a surrogate pair has no valid UTF-8 form without the second. nlohmann's
    // parser throws on invalid UTF-8 and on an escaped lone half, so the parse below succeeds only
    // if the export wrote something valid in its place.
    session->setGoal(QString(QChar(0xD800)) + QStringLiteral("lone half"));
    auto web = segment(session, 2, 10.9, 20.2, QStringLiteral("website"));
    web->setHostname(QStringLiteral("example.org"));
    // One third has no exact decimal form, so the equality check below holds only if enough digits
    // are written to give back the same double.
    web->setDuration(1.0 / 3.0);
    segment(session, 3, 30, 40, QStringLiteral("application"));
    QuellmarchExportDocument document;
    document.exportedAt = at(86400.999);
    document.sessions.push_back(ExportSession::fromSession(*session, false));

    const QByteArray bytes = jsonOf(document);
    // The default nlohmann object is a std::map sorted by key, whatever order the text had. That
    // is why dumping it again can reveal unsorted keys in the file.
    const json root = parsed(bytes);
    // The file is what one pretty-printed dump of its own values gives:
    // sorted keys, two spaces, nothing else.
    EXPECT_EQ(root.dump(2), bytes.toStdString());
    EXPECT_EQ(root["formatVersion"], 3);
    // nlohmann compares 3 and 3.0 as equal, so the check above alone would accept a number written
    // with a decimal point.
    EXPECT_TRUE(root["formatVersion"].is_number_integer());
    EXPECT_EQ(root["exportedAt"], "2026-03-15T09:00:00Z");
    const json& s = root["sessions"][0];
    EXPECT_EQ(s["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(s["startDate"], "2026-03-14T09:00:00Z");
    EXPECT_EQ(s["endDate"], "2026-03-14T09:10:00Z");
    EXPECT_EQ(QString::fromStdString(s["subject"].get<std::string>()), session->subject());
    EXPECT_FALSE(s.contains("plannedDuration"));
    EXPECT_TRUE(s["meaningfulInterruptions"].is_number_integer());
    EXPECT_EQ(s.size(), 23u) << s.dump(); // 24 fields, plannedDuration absent
    const json& w = s["segments"][0];
    EXPECT_EQ(w["startDate"], "2026-03-14T09:00:10Z");
    EXPECT_EQ(w["duration"].get<double>(), 1.0 / 3.0);
    EXPECT_EQ(w["hostname"], "example.org");
    EXPECT_EQ(w["browserDisplayName"], "Google Chrome");
    EXPECT_EQ(w["inactive"], false);
    EXPECT_FALSE(w.contains("pdfLabel"));
    const json& a = s["segments"][1];
    EXPECT_FALSE(a.contains("browserDisplayName"));
    EXPECT_FALSE(a.contains("hostname"));
    // The ten fields of a segment less browserDisplayName, hostname and pdfLabel, which are empty
    // for this one.
    EXPECT_EQ(a.size(), 7u);
}

TEST(ExportJson, AnEmptyDocumentHasItsThreeKeys)
{
    QuellmarchExportDocument document;
    document.exportedAt = at(0);
    const QByteArray bytes = jsonOf(document);
    // Compared byte for byte: keys in order, an empty array as [] on one line, and no line feed
    // after the last brace.
    EXPECT_EQ(bytes,
        QByteArray("{\n  \"exportedAt\": \"2026-03-14T09:00:00Z\",\n  \"formatVersion\": 3,\n"
                   "  \"sessions\": []\n}"));
}

TEST(ExportJson, RefusesADateNoTextCanHold)
{
    QuellmarchExportDocument document;
    document.exportedAt = at(0);
    ExportSession session;
    session.id = fixedID(9);
    // About 31.7 million years after 1970. The date is finite, so a check for infinity alone would
    // not refuse it; the year itself must be tested.
    session.startDate = Date::fromUnixSeconds(1e15);
    document.sessions.push_back(session);
    const auto bytes = DataExportService::jsonData(document);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(),
        QStringLiteral(
            "The session 00000000-0000-4000-8000-000000000009 cannot be exported: a date outside the "
            "years 1 to 9999."));
}

// The sessions are created with starts at 7200, 0, 3600 and infinity, so the expected order early,
// middle, late, odd cannot come from the order of creation. early also gets its later segment
// first. The exported bytes are compared with rows and JSON made directly from the records.
TEST(ExportAllSessions, StreamsTheSameBytesAsTheRecordsInStartOrder)
{
    ExportStore store;
    auto late = store.session(1, 7200, 600);
    segment(late, 2, 7200, 7300, QStringLiteral("website"));
    auto early = store.session(10, 0, 600);
    segment(early, 11, 100, 200, QStringLiteral("localPDF"));
    segment(early, 12, 0, 100, QStringLiteral("application"));
    auto middle = store.session(20, 3600, 60);
    // A start that is no moment at all still gets exported, last.
    auto odd = store.session(30, 0, 60);
    odd->setStartDate(Date::fromReferenceSeconds(std::numeric_limits<double>::infinity()));
    odd->setEndDate(std::nullopt);
    ASSERT_TRUE(store.context->save());

    std::vector<DataOperationProgress> heard;
    auto file = DataExportService::exportAllSessions(*store.context, DataExportService::Format::csv, true,
        at(9999), [&](const DataOperationProgress& p) { heard.push_back(p); });
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    EXPECT_EQ(file->suggestedName, QStringLiteral("Vantorelle Sessions.csv"));
    EXPECT_EQ(file->type, ExportContentType::commaSeparatedText);
    // Four sessions give five reports, starting at 0 of 4 and ending at 4 of 4.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard.front(), (DataOperationProgress {DataOperationPhase::exportingSessions, 0, 4}));
    EXPECT_EQ(heard.back(), (DataOperationProgress {DataOperationPhase::exportingSessions, 4, 4}));

    // The same sessions as records, in the order the settings window wants.
    QuellmarchExportDocument document;
    // The date and the switch must be the same as in the export calls, as the JSON comparison at
    // the end is byte for byte and includes exportedAt.
    document.exportedAt = at(9999);
    for (const auto& s : {early, middle, late, odd})
        document.sessions.push_back(ExportSession::fromSession(*s, true));
    QList<QStringList> rows {DataExportService::sessionCSVHeader};
    for (const auto& s : document.sessions)
        rows.push_back(DataExportService::csvSessionRow(s, document));
    EXPECT_EQ(file->data, DataExportService::csvText(rows));

    // No JSON date can say "never": that session makes the JSON fail, and
    // the rest, read fresh through a second connection, come out as records.
    auto refused = DataExportService::exportAllSessions(
        *store.context, DataExportService::Format::json, true, at(9999));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(
        refused.error().startsWith(QStringLiteral("The session 00000000-0000-4000-8000-000000000030")));
    store.context->remove(odd);
    // Saved first, because the second context opens the same file and would otherwise still find
    // the removed session there.
    ASSERT_TRUE(store.context->save());
    // odd was added last, so this takes the same session out of the expected records.
    document.sessions.pop_back();
    auto reopened = ModelContext::open(store.context->filePath());
    auto json
        = DataExportService::exportAllSessions(*reopened, DataExportService::Format::json, true, at(9999));
    ASSERT_TRUE(json.ok()) << json.error().toStdString();
    EXPECT_EQ(json->suggestedName, QStringLiteral("Vantorelle Sessions.json"));
    EXPECT_EQ(json->data, jsonOf(document));
}

TEST(ExportAllSessions, AnEmptyStoreExportsAnEmptyListOrTheHeaderAlone)
{
    ExportStore store;
    auto json
        = DataExportService::exportAllSessions(*store.context, DataExportService::Format::json, false, at(0));
    ASSERT_TRUE(json.ok());
    // Before :: only types and namespaces are looked up, so json::array still means the nlohmann
    // type although the local variable json hides that name elsewhere.
    EXPECT_EQ(parsed(json->data)["sessions"], json::array());
    auto csv
        = DataExportService::exportAllSessions(*store.context, DataExportService::Format::csv, false, at(0));
    ASSERT_TRUE(csv.ok());
    EXPECT_EQ(csv->data, DataExportService::csvText({DataExportService::sessionCSVHeader}));
}

// The CSV format gives a different table here than in the export of all sessions: one row for each
// segment, with the session's id repeated in it. The JSON keeps the document form, with a single
// session in its list.
TEST(ExportSession, OneSessionAsJsonOrAsItsSegmentsTable)
{
    ExportStore store;
    auto session = store.session(1, 0, 600);
    // Added before the earlier segment, so it must move to the second row: 100 to 200 seconds
    // gives 09:01:40 to 09:03:20.
    segment(session, 2, 100, 200, QStringLiteral("website"))->setHostname(QStringLiteral("example.org"));
    segment(session, 3, 0, 100, QStringLiteral("application"));
    auto json = DataExportService::exportSession(*session, DataExportService::Format::json, false, at(1000));
    ASSERT_TRUE(json.ok());
    EXPECT_EQ(json->suggestedName, QStringLiteral("Vantorelle Session.json"));
    EXPECT_EQ(parsed(json->data)["sessions"].size(), 1u);
    auto csv = DataExportService::exportSession(*session, DataExportService::Format::csv, false, at(1000));
    ASSERT_TRUE(csv.ok());
    EXPECT_EQ(csv->suggestedName, QStringLiteral("Vantorelle Session.csv"));
    const QString id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    // Written out in full rather than built with csvSegmentRow, so a change of column names, their
    // order or the number form shows here. Each arg call binds to its own literal before the plus
    // signs join them, so each row gets the id once.
    EXPECT_EQ(QString::fromUtf8(csv->data),
        QStringLiteral(
            "\"format_version\",\"session_id\",\"segment_start\",\"segment_end\",\"duration_seconds\","
            "\"resource_type\",\"application\",\"browser\",\"hostname\",\"pdf_label\",\"classification\","
            "\"inactive\"\r\n")
            + QStringLiteral("\"3\",\"%1\",\"2026-03-14T09:00:00Z\",\"2026-03-14T09:01:40Z\",\"100.000\","
                             "\"application\",\"Notes\",\"\",\"\",\"\",\"focused\",\"false\"\r\n")
                  .arg(id)
            + QStringLiteral(
                "\"3\",\"%1\",\"2026-03-14T09:01:40Z\",\"2026-03-14T09:03:20Z\",\"100.000\","
                "\"website\",\"Google Chrome\",\"Google Chrome\",\"example.org\",\"\",\"focused\","
                "\"false\"\r\n")
                  .arg(id));

    ExportStore empty;
    auto none = DataExportService::exportSession(
        *empty.session(5, 0, 60), DataExportService::Format::csv, false, at(0));
    ASSERT_TRUE(none.ok());
    // A session without segments gives the header row, still ended by CR LF, and no error.
    EXPECT_EQ(none->data, DataExportService::csvText({DataExportService::segmentCSVHeader}));
    EXPECT_TRUE(none->data.endsWith("\"inactive\"\r\n"));
}
