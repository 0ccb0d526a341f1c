/*
 * Pins the text forms of the record enumerations and what happens when a stored text does not
 * match one. Two templated helpers walk allCases and convert each value out and back, one through
 * toRawValue and fromRawValue, the other through serialised JSON, while a separate table checks
 * browser identifiers and display names. The same unknown text has three outcomes: fromRawValue
 * gives an empty optional, JSON decoding throws, and a record's getter returns a fallback value.
 * The record test reuses its objects from block to block, so the order of its setter calls
 * matters.
 */
#include "app/model/ActivitySegment.h"
#include "app/model/BrowserEnums.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/StudyRecordEnums.h"
#include "app/model/StudySession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Callers must name E explicitly, because the compiler cannot deduce it from a nested braced list.
// The table is written out by hand, so a changed raw text or a reordered enumerator fails here
// instead of silently changing what stored records mean.
template<typename E> void expectRoundTrip(std::initializer_list<std::pair<E, const char*>> table)
{
    // Must come before the loop: with equal sizes, the index into allCases cannot run past its
    // end. A failed ASSERT only leaves this helper, so the calling test still goes on to its next
    // table.
    ASSERT_EQ(allCases<E>().size(), table.size());
    std::size_t i = 0;
    for (const auto& [value, raw] : table) {
        EXPECT_EQ(allCases<E>()[i++], value) << raw; // declaration order
        EXPECT_EQ(toRawValue(value), QString::fromLatin1(raw));
        EXPECT_EQ(fromRawValue<E>(QString::fromLatin1(raw)), value) << raw;
    }
}

TEST(RecordEnums, RawTextsInDeclarationOrder)
{
    using AC = ActivityClassification;
    expectRoundTrip<AC>({{AC::focused, "focused"}, {AC::distracting, "distracting"}, {AC::neutral, "neutral"},
        {AC::unclassified, "unclassified"}, {AC::ignored, "ignored"}});
    using S = StudySessionStatus;
    expectRoundTrip<S>({{S::running, "running"}, {S::paused, "paused"}, {S::completed, "completed"},
        {S::interrupted, "interrupted"}});
    using M = StudySessionMode;
    expectRoundTrip<M>({{M::computerBased, "computerBased"}, {M::mixedStudy, "mixedStudy"},
        {M::offlineBookStudy, "offlineBookStudy"}});
    // The raw text "open_ended" differs from the enumerator's spelling, so it cannot be derived
    // from the name.
    expectRoundTrip<SessionTimingMode>(
        {{SessionTimingMode::timer, "timer"}, {SessionTimingMode::openEnded, "open_ended"}});
    expectRoundTrip<ConfirmedStudyState>({{ConfirmedStudyState::passiveStudy, "passiveStudy"},
        {ConfirmedStudyState::confirmedBreak, "confirmedBreak"}});
    using CS = ConfirmedStudyStateSource;
    expectRoundTrip<CS>({{CS::returnPrompt, "returnPrompt"}, {CS::sessionControl, "sessionControl"},
        {CS::replayEdit, "replayEdit"}, {CS::sessionMode, "sessionMode"}});
    using R = BrowserFallbackReason;
    expectRoundTrip<R>({{R::awaitingFreshEvent, "awaitingFreshEvent"}, {R::staleEvent, "staleEvent"},
        {R::extensionDisconnected, "extensionDisconnected"}, {R::privateOrRestricted, "privateOrRestricted"},
        {R::applicationSwitch, "applicationSwitch"}, {R::inactivity, "inactivity"}, {R::paused, "paused"},
        {R::unknown, "unknown"}});
    using A = ActivitySourceType;
    expectRoundTrip<A>({{A::application, "application"}, {A::browserFallback, "browserFallback"},
        {A::website, "website"}, {A::localPDF, "localPDF"}, {A::system, "system"}});
    expectRoundTrip<BrowserPDFLabelSource>(
        {{BrowserPDFLabelSource::filename, "filename"}, {BrowserPDFLabelSource::manual, "manual"}});
    using B = SupportedBrowser;
    expectRoundTrip<B>({{B::googleChrome, "googleChrome"}, {B::microsoftEdge, "microsoftEdge"},
        {B::brave, "brave"}, {B::arc, "arc"}, {B::opera, "opera"}, {B::vivaldi, "vivaldi"},
        {B::safari, "safari"}, {B::firefox, "firefox"}});
}

TEST(RecordEnums, ReadingIsExactWholeTextCaseSensitive)
{
    // Each text is a near miss of "focused": changed case, a space on either side, nothing at all,
    // or just a prefix. Together they rule out trimming, case folding and prefix matching.
    for (const char* text : {"Focused", " focused", "focused ", "", "FOCUSED", "focus"})
        EXPECT_FALSE(fromRawValue<ActivityClassification>(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_FALSE(fromRawValue<SessionTimingMode>(u"openEnded").has_value());
    EXPECT_EQ(fromRawValue<BrowserFallbackReason>(u"paused"), BrowserFallbackReason::paused);
    EXPECT_FALSE(fromRawValue<BrowserFallbackReason>(u"Paused").has_value());
    // A paused session still counts as active; completed and interrupted ones do not.
    EXPECT_TRUE(isActive(StudySessionStatus::running));
    EXPECT_TRUE(isActive(StudySessionStatus::paused));
    EXPECT_FALSE(isActive(StudySessionStatus::completed));
    EXPECT_FALSE(isActive(StudySessionStatus::interrupted));
}

// Goes through dump and parse instead of reading the json value straight back, so the quoted text
// itself is what gets decoded.
template<typename E> void expectJsonRoundTrip()
{
    for (const E value : allCases<E>()) {
        const nlohmann::json encoded = value;
        // By default nlohmann::json writes an enum as its integer, so this catches a type whose
        // text conversion is not picked up. It also stops before get<std::string>, which would
        // throw on a number.
        ASSERT_TRUE(encoded.is_string());
        EXPECT_EQ(QString::fromStdString(encoded.get<std::string>()), toRawValue(value));
        EXPECT_EQ(nlohmann::json::parse(encoded.dump()).get<E>(), value);
    }
}

// Each enumeration travels in JSON as its raw text and decodes only from an
// exact raw text.
TEST(RecordEnums, JsonIsTheRawTextAndUnknownTextFailsTheDecoding)
{
    expectJsonRoundTrip<ActivityClassification>();
    expectJsonRoundTrip<StudySessionStatus>();
    expectJsonRoundTrip<StudySessionMode>();
    expectJsonRoundTrip<SessionTimingMode>();
    expectJsonRoundTrip<ConfirmedStudyState>();
    expectJsonRoundTrip<ConfirmedStudyStateSource>();
    expectJsonRoundTrip<BrowserFallbackReason>();

    using json = nlohmann::json;
    EXPECT_EQ(json::parse(R"("paused")").get<BrowserFallbackReason>(), BrowserFallbackReason::paused);
    EXPECT_EQ(json::parse(R"("open_ended")").get<SessionTimingMode>(), SessionTimingMode::openEnded);
    EXPECT_EQ(json(SessionTimingMode::openEnded).dump(), R"("open_ended")");
    // These inputs are all valid JSON, so parse succeeds and the exception comes from get.
    // json::exception is the library's base class, which leaves the exact error type open.
    EXPECT_THROW(json::parse(R"("Paused")").get<BrowserFallbackReason>(), json::exception);
    EXPECT_THROW(json::parse(R"("openEnded")").get<SessionTimingMode>(), json::exception);
    EXPECT_THROW(json::parse(R"(" focused")").get<ActivityClassification>(), json::exception);
    EXPECT_THROW(json::parse(R"("")").get<ActivityClassification>(), json::exception);
    // The number 0 must be refused as well: the library's default enum conversion would accept it
    // as an underlying value.
    EXPECT_THROW(json::parse("0").get<ActivityClassification>(), json::exception);
    EXPECT_THROW(json::parse("null").get<StudySessionStatus>(), json::exception);
}

TEST(RecordEnums, SupportedBrowserIdentities)
{
    struct Row
    {
        SupportedBrowser browser;
        const char* bundle;
        const char* name;
    };
    // Each row is checked in both directions, from browser to bundle identifier and back. The list
    // is not compared with allCases, so a new browser needs a row added by hand.
    const Row rows[] = {
        {SupportedBrowser::googleChrome, "com.google.Chrome", "Google Chrome"},
        {SupportedBrowser::microsoftEdge, "com.microsoft.edgemac", "Microsoft Edge"},
        {SupportedBrowser::brave, "com.brave.Browser", "Brave"},
        {SupportedBrowser::arc, "company.thebrowser.Browser", "Arc"},
        {SupportedBrowser::opera, "com.operasoftware.Opera", "Opera"},
        {SupportedBrowser::vivaldi, "com.vivaldi.Vivaldi", "Vivaldi"},
        {SupportedBrowser::safari, "com.apple.Safari", "Safari"},
        {SupportedBrowser::firefox, "org.mozilla.firefox", "Firefox"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(bridge::bundleIdentifier(row.browser), QString::fromLatin1(row.bundle));
        EXPECT_EQ(bridge::displayName(row.browser), QString::fromLatin1(row.name));
        EXPECT_EQ(bridge::supportedBrowserForBundleIdentifier(QString::fromLatin1(row.bundle)), row.browser);
    }
    // The reverse lookup is exact too: a lower-case "chrome" or a leading space finds no browser.
    EXPECT_FALSE(bridge::supportedBrowserForBundleIdentifier(u"com.google.chrome").has_value());
    EXPECT_FALSE(bridge::supportedBrowserForBundleIdentifier(u" com.google.Chrome").has_value());
    // The tracked list is narrower than the supported one and holds a single entry. The size is
    // asserted first so that reading element 0 is valid.
    ASSERT_EQ(bridge::trackedBrowsers.size(), 1u);
    EXPECT_EQ(bridge::trackedBrowsers[0], SupportedBrowser::googleChrome);
}

// What each record reader makes of a stored text it does not know, or of a
// missing one.
TEST(RecordEnums, RecordReadersFallBack)
{
    // An absent text and an empty one are different inputs: missing holds no value, while text("")
    // holds an empty string. The loops below try both.
    const std::optional<QString> missing;
    auto text = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };

    StudySession session;
    struct StatusCase
    {
        const char* stored;
        StudySessionStatus expected;
    };
    // Unknown status text reads as interrupted, which isActive reports as not active, so an
    // unreadable record does not appear to be a running session.
    for (const auto& c : {StatusCase {"completed", StudySessionStatus::completed},
             StatusCase {"Completed", StudySessionStatus::interrupted},
             StatusCase {"", StudySessionStatus::interrupted},
             StatusCase {"paused", StudySessionStatus::paused}}) {
        session.setStatusRawValue(QString::fromLatin1(c.stored));
        EXPECT_EQ(session.status(), c.expected) << c.stored;
    }
    session.setStatus(StudySessionStatus::completed);
    EXPECT_EQ(session.statusRawValue(), u"completed");

    // Absent, unknown and empty mode texts all read as computerBased.
    for (const auto& stored : {missing, text("mixed"), text("")}) {
        session.setStudyModeStorage(stored);
        EXPECT_EQ(session.studyMode(), StudySessionMode::computerBased);
    }
    session.setStudyModeStorage(text("offlineBookStudy"));
    EXPECT_EQ(session.studyMode(), StudySessionMode::offlineBookStudy);

    // A planned duration of zero shows that the timer mode returns a present 0.0, not an empty
    // optional. Only the open-ended mode below yields no duration, although the stored 0 is
    // unchanged.
    session.setPlannedDuration(0);
    // "openEnded" is the enumerator's name, not its raw text, so it falls back to timer just as an
    // absent text does.
    for (const auto& stored : {missing, text("openEnded"), text("timer")}) {
        session.setTimingModeStorage(stored);
        EXPECT_EQ(session.timingMode(), SessionTimingMode::timer);
        EXPECT_EQ(session.effectivePlannedDuration(), std::optional<double>(0.0));
    }
    session.setTimingModeStorage(text("open_ended"));
    EXPECT_EQ(session.timingMode(), SessionTimingMode::openEnded);
    EXPECT_FALSE(session.effectivePlannedDuration().has_value());

    ActivitySegment segment;
    for (const char* stored : {"", "Focused", " focused"}) {
        segment.setClassificationRawValue(QString::fromLatin1(stored));
        EXPECT_EQ(segment.classification(), ActivityClassification::unclassified) << stored;
    }
    segment.setClassification(ActivityClassification::ignored);
    EXPECT_EQ(segment.classificationRawValue(), u"ignored");

    // With a host name already set, the false results below can only come from the source falling
    // back to application.
    segment.setHostname(QString::fromLatin1("example.org"));
    for (const auto& stored : {missing, text("Website"), text("")}) {
        segment.setActivitySourceRawValue(stored);
        EXPECT_EQ(segment.activitySource(), ActivitySourceType::application);
        EXPECT_FALSE(segment.isWebsiteActivity());
    }
    // Website activity needs both the website source and a present host name; the next steps vary
    // the host name while the source stays the same.
    segment.setActivitySource(ActivitySourceType::website);
    EXPECT_EQ(segment.activitySourceRawValue(), text("website"));
    EXPECT_TRUE(segment.isWebsiteActivity());
    segment.setHostname(QString::fromLatin1(""));
    EXPECT_TRUE(segment.isWebsiteActivity()); // an empty host name is still a host name
    segment.setHostname(std::nullopt);
    EXPECT_FALSE(segment.isWebsiteActivity());

    // The segment has no PDF identifier yet, so the localPDF source alone is not enough. Setting
    // any identifier completes the pair.
    segment.setActivitySource(ActivitySourceType::localPDF);
    EXPECT_FALSE(segment.isLocalPDFActivity());
    segment.setPdfIdentifier(QUuid::createUuid());
    EXPECT_TRUE(segment.isLocalPDFActivity());

    segment.setBrowserFallbackReason(BrowserFallbackReason::applicationSwitch);
    EXPECT_EQ(segment.browserFallbackReasonRawValue(), text("applicationSwitch"));
    // Clearing the reason leaves no stored text at all, instead of writing a word such as
    // "unknown". The label source below behaves the same way.
    segment.setBrowserFallbackReason(std::nullopt);
    EXPECT_FALSE(segment.browserFallbackReasonRawValue().has_value());
    segment.setPdfLabelSource(BrowserPDFLabelSource::manual);
    EXPECT_EQ(segment.pdfLabelSourceRawValue(), text("manual"));
    segment.setPdfLabelSource(std::nullopt);
    EXPECT_FALSE(segment.pdfLabelSourceRawValue().has_value());

    ConfirmedNoInputInterval row;
    struct StateCase
    {
        const char* state;
        ConfirmedStudyState expected;
    };
    // Only the exact text "passiveStudy" reads as passive study; a wrong capital or an empty text
    // reads as a confirmed break.
    for (const auto& c : {StateCase {"passiveStudy", ConfirmedStudyState::passiveStudy},
             StateCase {"confirmedBreak", ConfirmedStudyState::confirmedBreak},
             StateCase {"PassiveStudy", ConfirmedStudyState::confirmedBreak},
             StateCase {"", ConfirmedStudyState::confirmedBreak}}) {
        row.setStateRawValue(QString::fromLatin1(c.state));
        EXPECT_EQ(row.state(), c.expected) << c.state;
    }
    row.setSourceRawValue(QStringLiteral("sessionControl"));
    EXPECT_EQ(row.source(), ConfirmedStudyStateSource::sessionControl);
    // "menu" matches no source, so the reader falls back to replayEdit.
    row.setSourceRawValue(QStringLiteral("menu"));
    EXPECT_EQ(row.source(), ConfirmedStudyStateSource::replayEdit);
    // An end before the start gives zero, not a negative length: 40 - 100 would be -60. Moving the
    // end to 160 gives 160 - 100 = 60.
    row.setStartDate(Date(100));
    row.setEndDate(Date(40));
    EXPECT_EQ(row.duration(), 0.0);
    row.setEndDate(Date(160));
    EXPECT_EQ(row.duration(), 60.0);

    LocalPDFIdentity pdf;
    pdf.setClassificationRawValue(QStringLiteral("nonsense"));
    EXPECT_EQ(pdf.classification(), ActivityClassification::unclassified);
    pdf.setLabelSource(BrowserPDFLabelSource::filename);
    EXPECT_EQ(pdf.labelSourceRawValue(), text("filename"));
    pdf.setLabelSource(std::nullopt);
    EXPECT_FALSE(pdf.labelSourceRawValue().has_value());

    // The constructor takes the enum value, yet the raw text getter returns "focused". Overwriting
    // that text with "Focused" then reads as unclassified, so the earlier valid value is not kept
    // as a fallback.
    LocalPDFPreferences prefs(LocalPDFPreferences::defaultID, false, ActivityClassification::focused);
    EXPECT_EQ(prefs.defaultClassificationRawValue(), u"focused");
    prefs.setDefaultClassificationRawValue(QStringLiteral("Focused"));
    EXPECT_EQ(prefs.defaultClassification(), ActivityClassification::unclassified);
}

} // namespace
