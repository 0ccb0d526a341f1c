// The store's side of the settings' destructive operations, over a real
// store; no session manager.

#include "app/records/StoredRecordsReset.h"

#include "app/accounting/FocusCalculator.h"
#include "app/model/AppClassification.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/WebsiteClassification.h"
#include "app/platform/fakes/FakeApplicationIdentity.h"
#include "tests/records/StoredSessionsFixture.h"

using namespace enginetest;
using namespace recordstest;

namespace {

using AC = ActivityClassification;

const QString own = QStringLiteral("com.quellmarch.Quellmarch");
const QString chrome = QStringLiteral("com.google.Chrome");

template<typename T> std::size_t stored(ModelContext& context)
{
    return context.fetchAll<T>().value_or(std::vector<std::shared_ptr<T>> {}).size();
}

TEST(StoredRecordsResetTest, DeletingAllSessionsStoresWhatWasStagedAndTakesEveryChild)
{
    EngineHarness h;
    addRichSession(*h.context, 0);
    ASSERT_TRUE(h.context->save());
    addRichSession(*h.context, 1000); // staged only
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));

    ASSERT_TRUE(storedRecordsReset::deleteAllSessions(*h.context, saveModelContext).ok());
    auto after = h.reopen();
    EXPECT_TRUE(sessions(*after).empty());
    EXPECT_EQ(stored<ActivitySegment>(*after), 0u);
    EXPECT_EQ(stored<ConfirmedNoInputInterval>(*after), 0u);
    EXPECT_EQ(stored<LocalPDFIdentity>(*after), 0u);
    // The rule staged beside the sessions was stored, not dropped.
    EXPECT_EQ(stored<WebsiteClassification>(*after), 1u);
    // Nothing left to delete is no failure.
    EXPECT_TRUE(storedRecordsReset::deleteAllSessions(*h.context, saveModelContext).ok());
}

TEST(StoredRecordsResetTest, ADeletionOfAllThatTheStoreRefusesKeepsEverySession)
{
    EngineHarness h;
    addRichSession(*h.context, 0);
    addRichSession(*h.context, 1000);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "ActivitySegment"));
    const auto deleted = storedRecordsReset::deleteAllSessions(*h.context, saveModelContext);
    ASSERT_FALSE(deleted.ok());
    EXPECT_TRUE(deleted.error().contains(QStringLiteral("refused by test")));
    EXPECT_FALSE(h.context->hasChanges());
    EXPECT_EQ(sessions(*h.context).size(), 2u);
    EXPECT_EQ(sessions(*h.reopen()).size(), 2u);
}

TEST(StoredRecordsResetTest, ClearingApplicationRulesUnclassifiesOnlyWhatTheyClassified)
{
    EngineHarness h;
    const QString pages = QStringLiteral("com.apple.iWork.Pages");
    for (const auto& [bundle, c] :
        {std::pair {chrome, AC::distracting}, std::pair {pages, AC::focused}, std::pair {own, AC::ignored}})
        h.context->insert(std::make_shared<AppClassification>(bundle, QStringLiteral("App"), c, wallAt(0)));
    auto session = addSession(*h.context, 0);
    struct Row
    {
        const char* name;
        SegmentValues values;
        QString after;
    };
    const Row table[] = {
        {"a ruled browser itself",
            {.applicationName = QStringLiteral("Google Chrome"),
                .bundleIdentifier = chrome,
                .classification = QStringLiteral("distracting")},
            QStringLiteral("unclassified")},
        {"a page inside the ruled browser",
            {.from = 10,
                .applicationName = QStringLiteral("Google Chrome"),
                .bundleIdentifier = chrome,
                .classification = QStringLiteral("focused"),
                .source = QStringLiteral("website"),
                .hostname = QStringLiteral("news.example")},
            QStringLiteral("focused")},
        {"a PDF inside the ruled browser",
            {.from = 20,
                .applicationName = QStringLiteral("Google Chrome"),
                .bundleIdentifier = chrome,
                .classification = QStringLiteral("focused"),
                .source = QStringLiteral("localPDF"),
                .pdf = QUuid::createUuid()},
            QStringLiteral("focused")},
        {"a ruled application",
            {.from = 30,
                .applicationName = QStringLiteral("Pages"),
                .bundleIdentifier = pages,
                .classification = QStringLiteral("focused")},
            QStringLiteral("unclassified")},
        {"the app itself, ruled too",
            {.from = 40,
                .applicationName = QStringLiteral("Vantorelle"),
                .bundleIdentifier = own,
                .classification = QStringLiteral("ignored")},
            QStringLiteral("ignored")},
        {"an application without a rule", {.from = 50, .classification = QStringLiteral("neutral")},
            QStringLiteral("neutral")},
    };
    std::vector<std::shared_ptr<ActivitySegment>> segments;
    for (const auto& row : table)
        segments.push_back(addSegment(session, row.values));
    FocusCalculator::recalculateTotals(*session);
    ASSERT_TRUE(h.context->save());
    const double unclassifiedBefore = session->unclassifiedDurationStorage().value_or(0);

    ASSERT_TRUE(storedRecordsReset::clearApplicationRules(*h.context, own).ok());
    for (std::size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i]->classificationRawValue(), table[i].after) << table[i].name;
    // Recalculated: the browser and Pages stretches count as unclassified now.
    EXPECT_EQ(session->unclassifiedDurationStorage().value_or(0), unclassifiedBefore + 20);
    // Every rule goes, the app's own too; nothing is saved yet.
    EXPECT_EQ(stored<AppClassification>(*h.reopen()), 3u);
    ASSERT_TRUE(h.context->save());
    EXPECT_EQ(stored<AppClassification>(*h.reopen()), 0u);
}

// A program recorded under its window's identifier ("xcalc") and, by an
// earlier build, under its desktop entry's ("pocketcalc"): a rule under
// either classified both, so clearing it takes both back to Unclassified.
// What only a starter suggestion classified stays as it is.
TEST(StoredRecordsResetTest, ClearingARuleReachesTheActivityOfEveryIdentifierOfItsProgram)
{
    const QString window = QStringLiteral("xcalc");
    const QString entry = QStringLiteral("pocketcalc");
    const QString suggested = QStringLiteral("md.obsidian");
    struct Row
    {
        const char* name;
        QString ruledUnder;
    };
    const Row table[] = {
        {"a rule under the window's identifier", window},
        {"a rule under the entry's identifier", entry},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        platform::FakeApplicationIdentity identity;
        identity.join({entry, window}, QStringLiteral("Pocket Calculator"));
        h.context->insert(std::make_shared<AppClassification>(
            row.ruledUnder, QStringLiteral("Calculator"), AC::focused, wallAt(0)));
        auto session = addSession(*h.context, 0);
        auto byWindow = addSegment(session,
            {.applicationName = QStringLiteral("XCalc"),
                .bundleIdentifier = window,
                .classification = QStringLiteral("focused")});
        auto byEntry = addSegment(session,
            {.from = 10,
                .applicationName = QStringLiteral("Pocket Calculator"),
                .bundleIdentifier = entry,
                .classification = QStringLiteral("focused")});
        auto bySuggestion = addSegment(session,
            {.from = 20,
                .applicationName = QStringLiteral("Obsidian"),
                .bundleIdentifier = suggested,
                .classification = QStringLiteral("focused")});
        FocusCalculator::recalculateTotals(*session);
        ASSERT_TRUE(h.context->save());

        ASSERT_TRUE(storedRecordsReset::clearApplicationRules(*h.context, own, &identity).ok());
        EXPECT_EQ(byWindow->classificationRawValue(), QStringLiteral("unclassified"));
        EXPECT_EQ(byEntry->classificationRawValue(), QStringLiteral("unclassified"));
        EXPECT_EQ(bySuggestion->classificationRawValue(), QStringLiteral("focused"));
        EXPECT_DOUBLE_EQ(session->focusedDuration(), 10.0);
    }
}

TEST(StoredRecordsResetTest, ClearingWebsiteRulesUnclassifiesTheirHostsWhateverTheSource)
{
    EngineHarness h;
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::distracting, wallAt(0)));
    auto session = addSession(*h.context, 0);
    auto page = addSegment(session,
        {.classification = QStringLiteral("distracting"),
            .source = QStringLiteral("website"),
            .hostname = QStringLiteral("news.example")});
    auto oddSource = addSegment(session,
        {.classification = QStringLiteral("focused"),
            .source = std::nullopt,
            .hostname = QStringLiteral("news.example")});
    auto other = addSegment(session,
        {.classification = QStringLiteral("focused"),
            .source = QStringLiteral("website"),
            .hostname = QStringLiteral("other.example")});
    ASSERT_TRUE(h.context->save());

    ASSERT_TRUE(storedRecordsReset::clearWebsiteRules(*h.context).ok());
    EXPECT_EQ(page->classificationRawValue(), QStringLiteral("unclassified"));
    EXPECT_EQ(oddSource->classificationRawValue(), QStringLiteral("unclassified"));
    EXPECT_EQ(other->classificationRawValue(), QStringLiteral("focused"));
    ASSERT_TRUE(h.context->save());
    EXPECT_EQ(stored<WebsiteClassification>(*h.reopen()), 0u);
}

TEST(StoredRecordsResetTest, ClearingRulesThatCannotBeReadChangesNothing)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    addSegment(session, {.classification = QStringLiteral("focused")});
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("DROP TABLE AppClassification")));
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("DROP TABLE WebsiteClassification")));
    EXPECT_FALSE(storedRecordsReset::clearApplicationRules(*h.context, own).ok());
    EXPECT_FALSE(storedRecordsReset::clearWebsiteRules(*h.context).ok());
    EXPECT_FALSE(h.context->hasChanges());
}

TEST(StoredRecordsResetTest, ManualPDFLabelsGoAndCountAsClearedOnlyOnceStored)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    auto manual
        = addIdentity(session, QUuid::createUuid(), QStringLiteral("My notes"), QStringLiteral("manual"));
    auto fromFile
        = addIdentity(session, QUuid::createUuid(), QStringLiteral("scan.pdf"), QStringLiteral("filename"));
    // The segment's own manual label goes although its PDF's identity holds a file name.
    auto segment = addSegment(session,
        {.source = QStringLiteral("localPDF"),
            .pdf = fromFile->id(),
            .pdfLabel = QStringLiteral("Mine"),
            .pdfLabelSource = QStringLiteral("manual")});
    auto fileSegment = addSegment(session,
        {.source = QStringLiteral("localPDF"),
            .pdf = manual->id(),
            .pdfLabel = QStringLiteral("scan.pdf"),
            .pdfLabelSource = QStringLiteral("filename")});
    ASSERT_TRUE(h.context->save());

    const auto cleared = storedRecordsReset::clearManualPDFLabels(*h.context);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->identities, (std::vector<std::shared_ptr<LocalPDFIdentity>> {manual}));
    EXPECT_EQ(cleared->segments, (std::vector<std::shared_ptr<ActivitySegment>> {segment}));
    EXPECT_EQ(manual->displayLabelStorage(), std::nullopt);
    EXPECT_EQ(segment->pdfDisplayLabelStorage(), std::nullopt);
    EXPECT_EQ(fromFile->displayLabelStorage(), QStringLiteral("scan.pdf"));
    EXPECT_EQ(fileSegment->pdfDisplayLabelStorage(), QStringLiteral("scan.pdf"));
    // Staged, not stored.
    EXPECT_FALSE(cleared->stored());
    ASSERT_TRUE(h.context->save());
    EXPECT_TRUE(cleared->stored());
}

TEST(StoredRecordsResetTest, ManualPDFLabelsThatTheStoreRefusesDoNotCountAsCleared)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    addIdentity(session, QUuid::createUuid(), QStringLiteral("My notes"), QStringLiteral("manual"));
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(refuse(h.storePath(), "UPDATE", "LocalPDFIdentity"));
    const auto cleared = storedRecordsReset::clearManualPDFLabels(*h.context);
    ASSERT_TRUE(cleared);
    ASSERT_FALSE(h.context->save());
    h.context->rollback();
    EXPECT_FALSE(cleared->stored());
}

TEST(StoredRecordsResetTest, EmptyingLeavesOnlyTheAppsOwnRule)
{
    EngineHarness h;
    addRichSession(*h.context, 0);
    h.context->insert(
        std::make_shared<AppClassification>(chrome, QStringLiteral("Chrome"), AC::focused, wallAt(0)));
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));
    h.context->insert(
        std::make_shared<LocalPDFPreferences>(LocalPDFPreferences::defaultID, true, AC::focused));
    ASSERT_TRUE(h.context->save());
    h.wall.setNow(wallAt(99));

    ASSERT_TRUE(storedRecordsReset::emptyToFirstLaunch(*h.context, saveModelContext, h.wall, own).ok());
    auto after = h.reopen();
    EXPECT_TRUE(sessions(*after).empty());
    EXPECT_EQ(stored<ActivitySegment>(*after), 0u);
    EXPECT_EQ(stored<WebsiteClassification>(*after), 0u);
    EXPECT_EQ(stored<LocalPDFPreferences>(*after), 0u);
    const auto rules = after->fetchAll<AppClassification>().value();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->bundleIdentifier(), own);
    EXPECT_EQ(rules[0]->applicationName(), QStringLiteral("Vantorelle"));
    EXPECT_EQ(rules[0]->classification(), AC::ignored);
    EXPECT_EQ(rules[0]->updatedAt(), wallAt(99));
}

TEST(StoredRecordsResetTest, AnEmptyingThatTheStoreRefusesChangesNothing)
{
    EngineHarness h;
    addRichSession(*h.context, 0);
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    // Staged before the emptying: stored first, and kept.
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("docs.example"), AC::focused, wallAt(0)));
    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "WebsiteClassification"));

    const auto emptied = storedRecordsReset::emptyToFirstLaunch(*h.context, saveModelContext, h.wall, own);
    ASSERT_FALSE(emptied.ok());
    EXPECT_TRUE(emptied.error().contains(QStringLiteral("refused by test")));
    EXPECT_FALSE(h.context->hasChanges());
    auto after = h.reopen();
    EXPECT_EQ(sessions(*after).size(), 1u);
    EXPECT_EQ(stored<WebsiteClassification>(*after), 2u);
    EXPECT_EQ(stored<AppClassification>(*after), 0u);
}

} // namespace
