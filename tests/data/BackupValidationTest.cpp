// Hostile and broken backup documents: each is refused with one exact
// sentence, and a valid document passes unchanged.

#include "app/data/QuellmarchBackupService.h"
#include "tests/data/BackupDocuments.h"

#include <functional>
#include <gtest/gtest.h>

using nlohmann::json;
namespace svc = QuellmarchBackupService;

namespace {

// The library throws when it dumps a string that is not UTF-8, so malformed bytes cannot be made
// here and are passed to the decoder directly. QByteArray copies the text, which may therefore end
// with this function.
QByteArray bytesOf(const json& document)
{
    const std::string text = document.dump(2);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Folds success and failure into one string, so a table can list passing and refused documents
// side by side and compare both in the same way. The counts and warnings of a valid report are
// lost here; tests that need them call decodeAndValidate themselves.
QString outcome(
    const json& document, const BackupValidationLimits& limits = BackupValidationLimits::defaultLimits())
{
    auto report = svc::decodeAndValidate(bytesOf(document), limits);
    return report ? QStringLiteral("valid") : report.error().description();
}

// The result points into d, so assigning through it edits the document in place. Adding to the
// sessions list may move its elements, so take the reference again after a push_back. A misspelt
// key is created rather than reported, and the case then tests an unknown key.
json& session0(json& d)
{
    return d["sessions"][0];
}

// Start of the sentence for a document that decodes but breaks a rule about its values. What
// follows is an identifier or a short phrase, and it brings its own full stop. The third prefix
// below is for documents whose text, types or keys cannot be decoded at all.
const QString invalid = QStringLiteral("The backup contains an invalid record: ");
const QString duplicate = QStringLiteral("The backup contains a duplicate identifier: ");
const QString unreadable = QStringLiteral("The backup could not be read: ");

// One edit and the whole outcome it must give, which is the word valid for edits that have to
// pass. The name is printed on a mismatch, as the position in the table would say little.
struct Case
{
    const char* name;
    // A std::function rather than a plain function pointer, because some edits capture local
    // helpers by reference. Those helpers must outlive the loop that runs the table.
    std::function<void(json&)> change;
    QString expected;
};

} // namespace

// The tables below start from this same document and damage it. If it stopped passing by itself,
// their refusals would no longer show that the edit was the cause, so look at this test first when
// many fail together.
TEST(BackupValidation, AValidDocumentPassesWithItsCounts)
{
    auto report = svc::decodeAndValidate(
        bytesOf(backuptest::validDocument()), BackupValidationLimits::defaultLimits());
    // Stops the test on a refusal, since the lines below read the report, which exists only on
    // success.
    ASSERT_TRUE(report.ok()) << report.error().description().toStdString();
    EXPECT_EQ(report->segmentCount, 1);
    EXPECT_EQ(report->ruleCount, 2);
    EXPECT_TRUE(report->warnings.empty());
    EXPECT_EQ(report->document.sessions.at(0).segments.at(0).duration, 600.0);
    EXPECT_EQ(report->document.appVersion, QStringLiteral("2.1 (214)"));
}

// Cases at a limit come in pairs where possible, one value that passes and its neighbour that does
// not: a subject of 16384 bytes is valid and one of 16385 is refused. When a rule changes, both
// halves of its pair need another look.
TEST(BackupValidation, EveryBrokenDocumentIsRefusedWithItsSentence)
{
    // Most refusals name the record at fault by its identifier, so the expected sentences are put
    // together from the identifiers the valid document is built with.
    const QString sid = QString::fromLatin1(backuptest::sessionID);
    const QString gid = QString::fromLatin1(backuptest::segmentID);
    const QString iid = QString::fromLatin1(backuptest::intervalID);
    const QString pid = QString::fromLatin1(backuptest::identityID);
    // The edits rely on the times in the valid document. Its session runs from 10:00:00 to
    // 10:30:00, its segment covers the first 600 seconds, and its confirmed interval runs from
    // 10:10:00 to 10:20:00. Moving any of these in the shared document shifts the boundaries that
    // the cases below probe.
    const std::vector<Case> cases = {
        // Versions.
        {"future version", [](json& d) { d["formatVersion"] = 3; },
            QStringLiteral("Backup version 3 is not supported by this version of Vantorelle.")},
        {"version zero", [](json& d) { d["formatVersion"] = 0; },
            QStringLiteral("Backup version 0 is not supported by this version of Vantorelle.")},
        {"negative version", [](json& d) { d["formatVersion"] = -1; },
            QStringLiteral("Backup version -1 is not supported by this version of Vantorelle.")},
        {"version one passes", [](json& d) { d["formatVersion"] = 1; }, QStringLiteral("valid")},
        {"version as text", [](json& d) { d["formatVersion"] = "2"; },
            unreadable + QStringLiteral("\"formatVersion\" in the document must be a whole number.")},
        {"fractional version", [](json& d) { d["formatVersion"] = 2.5; },
            unreadable + QStringLiteral("\"formatVersion\" in the document must be a whole number.")},
        // Wrong types, null and missing keys, named by record and key.
        {"subject a number", [](json& d) { session0(d)["subject"] = 5; },
            unreadable + QStringLiteral("\"subject\" in session 1 must be a text.")},
        {"duration a text", [](json& d) { session0(d)["segments"][0]["duration"] = "600"; },
            unreadable + QStringLiteral("\"duration\" in segment 1 of session 1 must be a number.")},
        {"flag a number", [](json& d) { session0(d)["segments"][0]["isInactive"] = 0; },
            unreadable + QStringLiteral("\"isInactive\" in segment 1 of session 1 must be true or false.")},
        {"segments an object", [](json& d) { session0(d)["segments"] = json::object(); },
            unreadable + QStringLiteral("\"segments\" in session 1 must be a list.")},
        {"segment a number", [](json& d) { session0(d)["segments"][0] = 1; },
            unreadable + QStringLiteral("segment 1 of session 1 must be an object.")},
        {"document a list", [](json& d) { d = json::array(); },
            unreadable + QStringLiteral("the document must be an object.")},
        {"null goal", [](json& d) { session0(d)["goal"] = nullptr; },
            unreadable + QStringLiteral("\"goal\" in session 1 is null.")},
        {"null preferences", [](json& d) { d["preferences"] = nullptr; },
            unreadable + QStringLiteral("\"preferences\" in the document is null.")},
        {"missing localPDFIdentities", [](json& d) { session0(d).erase("localPDFIdentities"); },
            unreadable + QStringLiteral("\"localPDFIdentities\" is missing in session 1.")},
        {"missing rememberGoal", [](json& d) { d["preferences"].erase("rememberGoal"); },
            unreadable + QStringLiteral("\"rememberGoal\" is missing in the preferences.")},
        {"missing rule date", [](json& d) { d["websiteRules"][0].erase("updatedAt"); },
            unreadable + QStringLiteral("\"updatedAt\" is missing in website rule 1.")},
        {"null optional end date", [](json& d) { session0(d)["endDate"] = nullptr; },
            QStringLiteral("valid")},
        {"missing interval list", [](json& d) { session0(d).erase("confirmedNoInputIntervals"); },
            QStringLiteral("valid")},
        {"unknown keys ignored",
            [](json& d) {
                // Segments are decoded apart from the rest of the document, so an unknown key is
                // tried in both places: inside a segment here and at the top level next.
                session0(d)["segments"][0]["colour"] = "blue";
                d["extra"] = 1;
            },
            QStringLiteral("valid")},
        {"date with fraction", [](json& d) { session0(d)["startDate"] = "2026-01-01T10:00:00.5Z"; },
            unreadable
                + QStringLiteral("\"startDate\" in session 1 must be a date such as 2025-03-14T09:26:53Z.")},
        {"date without zone", [](json& d) { session0(d)["startDate"] = "2026-01-01T10:00:00"; },
            unreadable
                + QStringLiteral("\"startDate\" in session 1 must be a date such as 2025-03-14T09:26:53Z.")},
        {"date of February 30", [](json& d) { d["createdAt"] = "2026-02-30T10:00:00Z"; },
            unreadable
                + QStringLiteral(
                    "\"createdAt\" in the document must be a date such as 2025-03-14T09:26:53Z.")},
        {"identifier with braces",
            [](json& d) { session0(d)["id"] = "{6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A01}"; },
            unreadable
                + QStringLiteral("\"id\" in session 1 must be an identifier such as "
                                 "0E6F2B5C-3D4A-4B8E-9F10-1A2B3C4D5E6F.")},
        {"lower-case identifier passes",
            [](json& d) { session0(d)["id"] = "6a1d0c52-2f0b-4b8e-9b1e-0d6c5d3e7a01"; },
            QStringLiteral("valid")},
        // Duplicates of each kind.
        {"duplicate session",
            [](json& d) {
                json copy = session0(d);
                // The copy keeps the session's identifier but drops its segments and intervals.
                // Their identifiers would otherwise repeat too, and it would be unclear which
                // duplicate the sentence is about. The PDF identity can stay, as the same one may
                // appear in two sessions.
                copy["segments"] = json::array();
                copy["confirmedNoInputIntervals"] = json::array();
                d["sessions"].push_back(copy);
            },
            duplicate + sid + u'.'},
        {"duplicate segment across sessions",
            [](json& d) {
                json copy = session0(d);
                // With a new session identifier and the other lists emptied, the segment is the
                // one thing that repeats. The refusal shows that segment identifiers must be
                // unique over the whole document, not just within their session.
                copy["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7AFF";
                copy["confirmedNoInputIntervals"] = json::array();
                copy["localPDFIdentities"] = json::array();
                d["sessions"].push_back(copy);
            },
            duplicate + gid + u'.'},
        {"duplicate interval across sessions",
            [](json& d) {
                json copy = session0(d);
                copy["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7AFF";
                // Mirrors the case above: here the segments go and the interval stays, so the
                // interval's identifier is the one left to clash.
                copy["segments"] = json::array();
                copy["localPDFIdentities"] = json::array();
                d["sessions"].push_back(copy);
            },
            duplicate + iid + u'.'},
        {"duplicate PDF identity in one session",
            [](json& d) {
                // Inside one session a PDF identity may be listed once. The next case puts the
                // same identity in two sessions and passes, so uniqueness is per session for this
                // kind of record, unlike segments and intervals.
                session0(d)["localPDFIdentities"].push_back(session0(d)["localPDFIdentities"][0]);
            },
            duplicate + pid + u'.'},
        {"one PDF seen in two sessions passes",
            [](json& d) {
                json copy = session0(d);
                copy["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7AFF";
                // Segments and intervals are emptied because their identifiers may not repeat,
                // while localPDFIdentities is left as copied, which is the point of the case.
                copy["segments"] = json::array();
                copy["confirmedNoInputIntervals"] = json::array();
                d["sessions"].push_back(copy);
            },
            QStringLiteral("valid")},
        {"segment sharing a session's identifier passes",
            [](json& d) { session0(d)["segments"][0]["id"] = backuptest::sessionID; },
            QStringLiteral("valid")},
        {"duplicate application rule",
            [](json& d) { d["applicationRules"].push_back(d["applicationRules"][0]); },
            duplicate + QStringLiteral("com.apple.Notes.")},
        {"rules differing in case pass",
            [](json& d) {
                json copy = d["applicationRules"][0];
                // Identifiers of rules are compared with regard to case, so com.apple.Notes and
                // com.apple.notes count as two rules. Folding case before the comparison would
                // turn this into a duplicate.
                copy["bundleIdentifier"] = "com.apple.notes";
                d["applicationRules"].push_back(copy);
            },
            QStringLiteral("valid")},
        {"duplicate website rule", [](json& d) { d["websiteRules"].push_back(d["websiteRules"][0]); },
            duplicate + QStringLiteral("example.org.")},
        // Rules: the classification pass comes before the field pass.
        {"empty bundle identifier", [](json& d) { d["applicationRules"][0]["bundleIdentifier"] = ""; },
            invalid + QStringLiteral("invalid application rule.")},
        {"unknown rule classification reported first",
            [](json& d) {
                // Two faults at once: the first rule has an empty identifier and the rule appended
                // last has an unknown classification. The later one is reported, because the
                // classifications of the whole list are checked before the fields of any rule. A
                // single pass over the rules would stop at the first and say invalid application
                // rule instead.
                d["applicationRules"][0]["bundleIdentifier"] = "";
                json bad = {{"bundleIdentifier", "com.example.Later"}, {"applicationName", "Later"},
                    {"classification", "sideways"}, {"updatedAt", "2026-01-01T09:00:00Z"}};
                d["applicationRules"].push_back(bad);
            },
            invalid + QStringLiteral("com.example.Later.")},
        {"empty host name", [](json& d) { d["websiteRules"][0]["hostname"] = ""; },
            invalid + QStringLiteral("invalid website rule.")},
        // Metadata and preferences.
        {"created before 1900", [](json& d) { d["createdAt"] = "1899-12-31T23:59:59Z"; },
            invalid + QStringLiteral("backup metadata or preferences.")},
        {"created exactly 1900", [](json& d) { d["createdAt"] = "1900-01-01T00:00:00Z"; },
            QStringLiteral("valid")},
        {"created exactly 2200", [](json& d) { d["createdAt"] = "2200-01-01T00:00:00Z"; },
            QStringLiteral("valid")},
        {"created after 2200", [](json& d) { d["createdAt"] = "2200-01-01T00:00:01Z"; },
            invalid + QStringLiteral("backup metadata or preferences.")},
        {"long sleep 900", [](json& d) { d["preferences"]["longSleep"] = 900; },
            invalid + QStringLiteral("backup metadata or preferences.")},
        {"default duration 0", [](json& d) { d["preferences"]["defaultDuration"] = 0; },
            invalid + QStringLiteral("backup metadata or preferences.")},
        {"inactivity threshold -1", [](json& d) { d["preferences"]["inactivityThreshold"] = -1; },
            invalid + QStringLiteral("backup metadata or preferences.")},
        {"inactivity threshold 0", [](json& d) { d["preferences"]["inactivityThreshold"] = 0; },
            QStringLiteral("valid")},
        {"unknown appearance", [](json& d) { d["preferences"]["appearance"] = "Dark"; },
            invalid + QStringLiteral("backup metadata or preferences.")},
        {"app version of 257 bytes", [](json& d) { d["appVersion"] = std::string(257, 'v'); },
            invalid + QStringLiteral("backup metadata or preferences.")},
        // Session fields.
        {"unknown status", [&](json& d) { session0(d)["status"] = "Completed"; }, invalid + sid + u'.'},
        {"open-ended with a planned duration", [](json& d) { session0(d)["timingMode"] = "open_ended"; },
            invalid + sid + u'.'},
        {"open-ended with none",
            [](json& d) {
                session0(d)["timingMode"] = "open_ended";
                // Zero is required here, not just allowed: the case above keeps the planned
                // duration with the same open_ended mode and is refused.
                session0(d)["plannedDuration"] = 0;
            },
            QStringLiteral("valid")},
        {"timer with none", [](json& d) { session0(d)["plannedDuration"] = 0; }, invalid + sid + u'.'},
        {"no timing mode with none",
            [](json& d) {
                // A session without the timingMode key is held to the same demand as a timer, so a
                // planned duration of zero is refused for it too.
                session0(d).erase("timingMode");
                session0(d)["plannedDuration"] = 0;
            },
            invalid + sid + u'.'},
        {"planned past a day", [](json& d) { session0(d)["plannedDuration"] = 86401; }, invalid + sid + u'.'},
        {"calculation version 4", [](json& d) { session0(d)["calculationVersion"] = 4; },
            invalid + sid + u'.'},
        {"schema version 3", [](json& d) { session0(d)["schemaVersion"] = 3; }, invalid + sid + u'.'},
        {"subject of 16385 bytes", [](json& d) { session0(d)["subject"] = std::string(16385, 's'); },
            invalid + sid + u'.'},
        {"subject of 16384 bytes", [](json& d) { session0(d)["subject"] = std::string(16384, 's'); },
            QStringLiteral("valid")},
        {"subject over the cap only in UTF-8 bytes",
            [](json& d) {
                std::string text;
                // The cap counts encoded bytes, not characters. At three bytes each, 5461
                // characters make 16383 bytes and would fit under 16384, so 5462 is the smallest
                // number that goes over. A check on the character count would let this text
                // through.
                for (int i = 0; i < 5462; ++i)
                    text += "\xe2\x82\xac"; // 5462 characters, 16386 bytes
                session0(d)["subject"] = text;
            },
            invalid + sid + u'.'},
        {"end before start", [](json& d) { session0(d)["endDate"] = "2026-01-01T09:59:59Z"; },
            invalid + sid + u'.'},
        // Confirmed intervals.
        {"empty interval",
            [](json& d) { session0(d)["confirmedNoInputIntervals"][0]["endDate"] = "2026-01-01T10:10:00Z"; },
            invalid + iid + u'.'},
        {"interval past the session end",
            [](json& d) { session0(d)["confirmedNoInputIntervals"][0]["endDate"] = "2026-01-01T10:30:01Z"; },
            invalid + iid + u'.'},
        {"interval ending at the session end",
            [](json& d) { session0(d)["confirmedNoInputIntervals"][0]["endDate"] = "2026-01-01T10:30:00Z"; },
            QStringLiteral("valid")},
        {"unknown interval source",
            [](json& d) { session0(d)["confirmedNoInputIntervals"][0]["source"] = "elsewhere"; },
            invalid + iid + u'.'},
        {"overlapping active intervals",
            [](json& d) {
                json second = session0(d)["confirmedNoInputIntervals"][0];
                second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05";
                // The existing interval ends at 10:20:00, so the two share a single second. The
                // refusal names the interval that starts later, and it puts a phrase before the
                // identifier, unlike the other interval refusals.
                second["startDate"] = "2026-01-01T10:19:59Z";
                second["endDate"] = "2026-01-01T10:25:00Z";
                session0(d)["confirmedNoInputIntervals"].push_back(second);
            },
            invalid
                + QStringLiteral("overlapping active confirmation 6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05.")},
        {"touching active intervals",
            [](json& d) {
                json second = session0(d)["confirmedNoInputIntervals"][0];
                second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05";
                // The end of an interval is not part of it: one that ends at 10:20:00 and one that
                // starts at 10:20:00 share no time and may both be active.
                second["startDate"] = "2026-01-01T10:20:00Z";
                second["endDate"] = "2026-01-01T10:25:00Z";
                session0(d)["confirmedNoInputIntervals"].push_back(second);
            },
            QStringLiteral("valid")},
        // A label inside one second is written with the next second as its end.
        {"one-second interval in the session's last second",
            [](json& d) {
                // The session ends at 10:30:00, and this interval ends one second after that. It
                // still passes because for a one-second interval it is the start that has to lie
                // within the session, and 10:30:00 counts as within.
                session0(d)["confirmedNoInputIntervals"][0]["startDate"] = "2026-01-01T10:30:00Z";
                session0(d)["confirmedNoInputIntervals"][0]["endDate"] = "2026-01-01T10:30:01Z";
            },
            QStringLiteral("valid")},
        {"one-second interval past the session end",
            [](json& d) {
                // One second later the start itself is past the session's end, so the allowance
                // for one-second intervals no longer helps.
                session0(d)["confirmedNoInputIntervals"][0]["startDate"] = "2026-01-01T10:30:01Z";
                session0(d)["confirmedNoInputIntervals"][0]["endDate"] = "2026-01-01T10:30:02Z";
            },
            invalid + iid + u'.'},
        {"two-second interval past the session end",
            [](json& d) {
                // The end is the same 10:30:01 that passes for a one-second interval. This one is
                // two seconds long, so the ordinary rule holds and its end may not go past
                // 10:30:00.
                session0(d)["confirmedNoInputIntervals"][0]["startDate"] = "2026-01-01T10:29:59Z";
                session0(d)["confirmedNoInputIntervals"][0]["endDate"] = "2026-01-01T10:30:01Z";
            },
            invalid + iid + u'.'},
        {"active interval starting in a one-second interval's second",
            [](json& d) {
                // Two new intervals both start at 10:20:00, one lasting a second and the other
                // until 10:25:00. Taken literally they overlap, yet they pass: the one-second
                // interval takes up no time in the overlap check, so another may start in the same
                // second.
                json second = session0(d)["confirmedNoInputIntervals"][0];
                second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05";
                second["startDate"] = "2026-01-01T10:20:00Z";
                second["endDate"] = "2026-01-01T10:20:01Z";
                json third = second;
                third["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A06";
                third["endDate"] = "2026-01-01T10:25:00Z";
                // The longer interval goes in before the short one on purpose to the result: a
                // check that walked the list as it stands would find the short one starting inside
                // the longer one, so the pass must not depend on list order.
                session0(d)["confirmedNoInputIntervals"].push_back(third);
                session0(d)["confirmedNoInputIntervals"].push_back(second);
            },
            QStringLiteral("valid")},
        {"one-second interval starting inside an active interval",
            [](json& d) {
                json second = session0(d)["confirmedNoInputIntervals"][0];
                second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05";
                // Lasting one second does not excuse a start strictly inside another active
                // interval. The existing one runs until 10:20:00, and 10:19:59 falls before that
                // end.
                second["startDate"] = "2026-01-01T10:19:59Z";
                second["endDate"] = "2026-01-01T10:20:00Z";
                session0(d)["confirmedNoInputIntervals"].push_back(second);
            },
            invalid
                + QStringLiteral("overlapping active confirmation 6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05.")},
        {"active interval starting in a two-second interval's first second",
            [](json& d) {
                json second = session0(d)["confirmedNoInputIntervals"][0];
                second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05";
                second["startDate"] = "2026-01-01T10:20:00Z";
                // Two seconds long, so the one-second allowance does not cover it, and it occupies
                // the time up to 10:20:02. The third interval starts at 10:20:01, inside it, and
                // as the later starter is the one named.
                second["endDate"] = "2026-01-01T10:20:02Z";
                json third = second;
                third["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A06";
                third["startDate"] = "2026-01-01T10:20:01Z";
                third["endDate"] = "2026-01-01T10:25:00Z";
                session0(d)["confirmedNoInputIntervals"].push_back(second);
                session0(d)["confirmedNoInputIntervals"].push_back(third);
            },
            invalid
                + QStringLiteral("overlapping active confirmation 6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A06.")},
        {"overlap with a superseded interval",
            [](json& d) {
                json second = session0(d)["confirmedNoInputIntervals"][0];
                second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A05";
                // The copy keeps its end at 10:20:00, so it lies wholly inside the existing
                // interval. It passes because supersededAt takes it out of the active intervals,
                // and the overlap rule looks at active ones alone.
                second["startDate"] = "2026-01-01T10:15:00Z";
                second["supersededAt"] = "2026-01-01T10:22:00Z";
                session0(d)["confirmedNoInputIntervals"].push_back(second);
            },
            QStringLiteral("valid")},
        // Segments.
        {"duration off by 1.25 s", [](json& d) { session0(d)["segments"][0]["duration"] = 601.25; },
            QStringLiteral("valid")},
        {"duration off by 1.26 s", [](json& d) { session0(d)["segments"][0]["duration"] = 601.26; },
            invalid + gid + u'.'},
        {"segment before the session",
            [](json& d) {
                // The duration grows to 601 along with the earlier start, so it still matches the
                // span from 09:59:59 to 10:10:00. That leaves the session's start at 10:00:00 as
                // the one rule that can refuse the segment. Durations may differ from the span by
                // up to 1.25 seconds, as the two cases above show.
                session0(d)["segments"][0]["startDate"] = "2026-01-01T09:59:59Z";
                session0(d)["segments"][0]["duration"] = 601.0;
            },
            invalid + gid + u'.'},
        {"unknown segment source", [](json& d) { session0(d)["segments"][0]["activitySource"] = "Website"; },
            invalid + gid + u'.'},
        {"unknown fallback reason",
            [](json& d) { session0(d)["segments"][0]["browserFallbackReason"] = "gone"; },
            invalid + gid + u'.'},
        {"negative duration", [](json& d) { session0(d)["segments"][0]["duration"] = -0.5; },
            invalid + gid + u'.'},
        // PDF identities.
        {"identity without browser",
            [](json& d) { session0(d)["localPDFIdentities"][0]["browserBundleIdentifier"] = ""; },
            invalid + pid + u'.'},
        {"identity with unknown label source",
            [](json& d) { session0(d)["localPDFIdentities"][0]["labelSource"] = "guess"; },
            invalid + pid + u'.'},
        // Malformed text.
        {"deep nesting",
            [](json& d) {
                json deep = json::array();
                // Forty wraps around an empty list give 41 nested lists, and the document object
                // around them makes 42 levels, well past 32. The key they hang on is unknown and
                // would otherwise be ignored, so depth is checked for ignored values as well.
                for (int i = 0; i < 40; ++i)
                    deep = json::array({deep});
                d["extra"] = deep;
            },
            unreadable + QStringLiteral("its values are nested more than 32 levels deep.")},
    };
    for (const auto& c : cases) {
        // A fresh document for each case, since the edits work in place and would otherwise pile
        // up. The check below does not stop the loop, so one run lists all the cases that differ.
        json d = backuptest::validDocument();
        c.change(d);
        EXPECT_EQ(outcome(d), c.expected) << c.name;
    }
}

TEST(BackupValidation, MalformedTextIsRefusedWithOneSentence)
{
    const QString notJson = unreadable + QStringLiteral("it is not valid JSON text in UTF-8.");
    // An unclosed object, a trailing comma, a bare word and bytes that cannot occur in UTF-8 all
    // lead to the same sentence, without a position or a parser's own message.
    for (const QByteArray& text : {QByteArray("{"), QByteArray("{\"formatVersion\": 2,}"),
             QByteArray("garbage"), QByteArray("{\"appVersion\": \"\xff\xfe\"}")}) {
        auto r = svc::decodeAndValidate(text, BackupValidationLimits::defaultLimits());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description(), notJson) << text.toStdString();
    }
    // A million brackets is refused by counting, before any tree is built.
    auto deep = svc::decodeAndValidate(QByteArray(1000000, '['), BackupValidationLimits::defaultLimits());
    // These brackets are also never closed, so the text is not valid JSON either. The nesting
    // sentence has to win, which shows that depth is judged before the text is parsed as a whole.
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().description(),
        unreadable + QStringLiteral("its values are nested more than 32 levels deep."));
    // Brackets inside texts are not nesting.
    json d = backuptest::validDocument();
    // Between the two runs of brackets stand a backslash and a quote, which the JSON text writes
    // as two escape pairs. A depth counter that did not follow escapes would take the quote for
    // the end of the text, count the 100 braces after it and refuse the document.
    d["sessions"][0]["notes"] = std::string(100, '[') + "\\\"" + std::string(100, '{');
    EXPECT_EQ(outcome(d), QStringLiteral("valid"));
}

// Segments are decoded while the text is read, the rest of the document
// afterwards: whichever failure comes first in the document's order (its
// keys, then each session's fields, intervals and segments in turn) is the
// one reported, wherever it stands in the text, and of repeated keys the
// last counts. The document's keys are written sorted, so "segments" stands
// before "subject" and "sessions" before "websiteRules".
TEST(BackupValidation, TheFirstFailureInDocumentOrderIsReportedWhereverItStandsInTheText)
{
    // Appends a copy of the first session with new identifiers for the session, its segment and
    // its interval, so no duplicate gets in the way; the PDF identity may repeat. The return type
    // must be a reference, or edits through the result would land in a copy. It is taken after the
    // push_back, which may have moved the sessions.
    auto secondSession = [](json& d) -> json& {
        json copy = d["sessions"][0];
        copy["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A11";
        copy["segments"][0]["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A12";
        copy["confirmedNoInputIntervals"][0]["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A13";
        d["sessions"].push_back(copy);
        return d["sessions"][1];
    };
    // Brings a session from one segment to three, each with its own identifier. Only the session's
    // segment list grows, so a reference to the session passed in stays usable afterwards.
    auto thirdSegment = [](json& session) {
        json second = session["segments"][0];
        second["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A21";
        json third = second;
        third["id"] = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A22";
        session["segments"].push_back(second);
        session["segments"].push_back(third);
    };
    const std::vector<Case> cases {
        {"a session's field after its segments in the text",
            [](json& d) {
                // The reader meets this fault first, because the segments stand before the subject
                // in the text. It has to hold the failure back until the session's own fields have
                // been checked, as those come earlier in document order.
                session0(d)["segments"][0]["duration"] = "600";
                session0(d)["subject"] = 7;
            },
            unreadable + QStringLiteral("\"subject\" in session 1 must be a text.")},
        {"a document key before the sessions",
            [](json& d) {
                session0(d)["segments"][0]["duration"] = "600";
                d["createdAt"] = 5;
            },
            unreadable
                + QStringLiteral(
                    "\"createdAt\" in the document must be a date such as 2025-03-14T09:26:53Z.")},
        {"a segment before a document key after the sessions",
            [](json& d) {
                session0(d)["segments"][0]["duration"] = "600";
                // A missing key has no place in the text at all. The website rules come after the
                // sessions in document order, so the segment's fault is the one reported.
                d.erase("websiteRules");
            },
            unreadable + QStringLiteral("\"duration\" in segment 1 of session 1 must be a number.")},
        {"an interval of the first session before a segment of the second",
            [&](json& d) {
                secondSession(d)["segments"][0]["isInactive"] = 0;
                // Set after the copy was made, so the second session does not have this fault.
                // Everything in the first session comes before anything in the second, even an
                // interval before a segment.
                session0(d)["confirmedNoInputIntervals"][0]["state"] = 3;
            },
            unreadable + QStringLiteral("\"state\" in confirmed interval 1 of session 1 must be a text.")},
        {"the first broken segment of a session",
            [&](json& d) {
                thirdSegment(session0(d));
                // The later segment is broken first here, but the order of the edits does not
                // matter: the earlier one in the list wins. Sentences count from one, so index 1
                // is called segment 2.
                session0(d)["segments"][2]["duration"] = "600";
                session0(d)["segments"][1] = 1;
            },
            unreadable + QStringLiteral("segment 2 of session 1 must be an object.")},
        {"a broken segment of the second session",
            [&](json& d) {
                thirdSegment(secondSession(d));
                // Checks the numbering as well as the fault: the count of segments starts again
                // with each session. Carried on from the first session's single segment, it would
                // say segment 4 instead of 3.
                d["sessions"][1]["segments"][2].erase("bundleIdentifier");
            },
            unreadable + QStringLiteral("\"bundleIdentifier\" is missing in segment 3 of session 2.")},
        {"a segment list inside a segment",
            [](json& d) {
                // The inner list has the same key as a session's segment list but sits inside a
                // segment, where that key is unknown. A reader that went by the key's name without
                // its place would try to decode 1 as a segment and refuse the document.
                session0(d)["segments"][0]["segments"] = {1, 2};
            },
            QStringLiteral("valid")},
    };
    for (const auto& c : cases) {
        json d = backuptest::validDocument();
        c.change(d);
        // Converted to std::string so that the test library prints a mismatch as readable text.
        EXPECT_EQ(outcome(d).toStdString(), c.expected.toStdString()) << c.name;
    }

    // Repeated keys in the text: the last one counts.
    const std::string valid = backuptest::validDocument().dump();
    // Edits the written text, since a json object cannot hold the same key twice. The text is
    // dumped without indentation, so the patterns contain no spaces, and the first match is the
    // one replaced. A valid result carries its counts, which tell whether the right one of the
    // repeated lists was used.
    auto withText = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        auto report = svc::decodeAndValidate(
            QByteArray::fromStdString(text), BackupValidationLimits::defaultLimits());
        return report ? QStringLiteral("valid %1 sessions %2 segments")
                            .arg(report->document.sessions.size())
                            .arg(report->segmentCount)
                      : report.error().description();
    };
    // The first list holds a broken segment, but the real list follows under the same key. The
    // failure recorded for the first must be dropped along with it.
    EXPECT_EQ(withText("\"segments\":[", "\"segments\":[1],\"segments\":["),
        QStringLiteral("valid 1 sessions 1 segments"));
    // With three lists in a row the reader has to start afresh at each repeat, not just at the
    // first one.
    EXPECT_EQ(withText("\"segments\":[", "\"segments\":[],\"segments\":[1],\"segments\":["),
        QStringLiteral("valid 1 sessions 1 segments"));
    // Now the broken list comes last and replaces the good one before it. The pattern runs on to
    // the status key because segments have a startDate too, and this ties the match to the
    // session.
    EXPECT_EQ(withText("\"startDate\":\"2026-01-01T10:00:00Z\",\"status\"",
                  "\"segments\":[1],\"startDate\":\"2026-01-01T10:00:00Z\",\"status\""),
        unreadable + QStringLiteral("segment 1 of session 1 must be an object."));
    // The same rule one level up: the whole first list of sessions is dropped, with the broken
    // segment and the missing identifier in it.
    EXPECT_EQ(withText("\"sessions\":[", "\"sessions\":[{\"segments\":[1]}],\"sessions\":["),
        QStringLiteral("valid 1 sessions 1 segments"));
    // The last list opens with an added session that has no identifier and a broken segment. The
    // session's own fields come before its segments, so the missing identifier is reported.
    EXPECT_EQ(withText("\"sessions\":[", "\"sessions\":[],\"sessions\":[{\"segments\":[1]},"),
        unreadable + QStringLiteral("\"id\" is missing in session 1."));
}

TEST(BackupValidation, CountLimitsPassAtTheBoundAndFailPastIt)
{
    // Small limits stand in for the shared ones; each bound is probed at and one past it.
    auto withSessions = [](int n) {
        json d = backuptest::validDocument();
        // Copied before the list is emptied on the next line, as the template for all n sessions.
        json base = d["sessions"][0];
        d["sessions"] = json::array();
        for (int i = 0; i < n; ++i) {
            json s = base;
            char id[40];
            // The counter fills the last twelve hexadecimal digits, so the first session ends in
            // 000000000001. The text is 36 characters and its terminator, which fits the 40 of the
            // buffer. Different first digits keep sessions, segments and intervals apart. The PDF
            // identity keeps its identifier, since it may repeat across sessions, and still counts
            // once for each.
            std::snprintf(id, sizeof id, "6A1D0C52-2F0B-4B8E-9B1E-%012X", i + 1);
            s["id"] = id;
            std::snprintf(id, sizeof id, "7A1D0C52-2F0B-4B8E-9B1E-%012X", i + 1);
            s["segments"][0]["id"] = id;
            std::snprintf(id, sizeof id, "8A1D0C52-2F0B-4B8E-9B1E-%012X", i + 1);
            s["confirmedNoInputIntervals"][0]["id"] = id;
            d["sessions"].push_back(s);
        }
        return d;
    };
    // Ties one maximum to the lowest value at which the test document still passes, and to the
    // sentence it gets when that maximum is one lower.
    struct Bound
    {
        const char* name;
        std::function<void(BackupValidationLimits&, std::int64_t)> set;
        std::int64_t atBound; // with three sessions of one child each and two rules
        QString pastBound;
    };
    // A total and its per-session bound share a sentence, so the name is what tells them apart on
    // a mismatch. For the same document the total sits at 3 and the per-session bound at 1.
    const std::vector<Bound> bounds = {
        {"sessions", [](auto& l, auto n) { l.maximumSessions = n; }, 3,
            invalid + QStringLiteral("too many sessions.")},
        {"segments", [](auto& l, auto n) { l.maximumSegments = n; }, 3,
            invalid + QStringLiteral("too many activity segments.")},
        {"segments per session", [](auto& l, auto n) { l.maximumSegmentsPerSession = n; }, 1,
            invalid + QStringLiteral("too many activity segments.")},
        {"confirmations", [](auto& l, auto n) { l.maximumConfirmations = n; }, 3,
            invalid + QStringLiteral("too many confirmed intervals.")},
        {"confirmations per session", [](auto& l, auto n) { l.maximumConfirmationsPerSession = n; }, 1,
            invalid + QStringLiteral("too many confirmed intervals.")},
        {"PDF identities", [](auto& l, auto n) { l.maximumPDFIdentities = n; }, 3,
            invalid + QStringLiteral("too many PDF identities.")},
        {"PDF identities per session", [](auto& l, auto n) { l.maximumPDFIdentitiesPerSession = n; }, 1,
            invalid + QStringLiteral("too many PDF identities.")},
        {"application rules", [](auto& l, auto n) { l.maximumApplicationRules = n; }, 1,
            invalid + QStringLiteral("too many application rules.")},
        {"website rules", [](auto& l, auto n) { l.maximumWebsiteRules = n; }, 1,
            invalid + QStringLiteral("too many website rules.")},
        // 3 sessions + 2 rules + 3 × (segment, interval, identity).
        {"all records", [](auto& l, auto n) { l.maximumTotalRecords = n; }, 14,
            invalid + QStringLiteral("too many records.")},
    };
    // Built once, because here the limits vary and the document does not.
    const json d = withSessions(3);
    for (const auto& b : bounds) {
        // Starts from the initial limits for each bound, so a maximum lowered for an earlier entry
        // cannot cause the refusal expected of this one.
        BackupValidationLimits limits;
        b.set(limits, b.atBound);
        EXPECT_EQ(outcome(d, limits), QStringLiteral("valid")) << b.name;
        // Lowering the limit by one has the same effect as adding a record: three sessions against
        // a maximum of 2 are one too many.
        b.set(limits, b.atBound - 1);
        EXPECT_EQ(outcome(d, limits), b.pastBound) << b.name;
    }
}

TEST(BackupValidation, TheSentencesCarryTheirPayloadsUnchanged)
{
    // An empty payload leaves the colon and the full stop around nothing; the sentence is not
    // reworded for it.
    EXPECT_EQ(QuellmarchBackupError::invalidRecord(QString()).errorDescription(),
        QStringLiteral("The backup contains an invalid record: ."));
    // The argument is the limit in megabytes and goes into the sentence as given, so a caller that
    // holds a number of bytes has to convert it first.
    EXPECT_EQ(QuellmarchBackupError::fileTooLarge(128).errorDescription(),
        QStringLiteral("The selected backup exceeds the 128 MB safety limit."));
    EXPECT_EQ(QuellmarchBackupError::preRestoreBackupFailed().errorDescription(),
        QStringLiteral("Vantorelle could not create and verify the required pre-restore backup."));
}
