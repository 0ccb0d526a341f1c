/*
 * Checks how applications and websites are classified, and how the user's rules reach the store
 * and come back. Lookups answer from caches held in memory, where fixed exceptions, choices for
 * the session, stored rules and a built-in table are consulted in order of precedence. The table
 * tests fill those caches directly through a test access class. The later tests work on a real
 * SQLite file: setting a rule changes the cache at once and the context's rows with it, but the
 * file only after the caller saves. They reopen the file to see what was really kept.
 */
#include "app/records/ClassificationRules.h"

#include "app/model/AppClassification.h"
#include "app/model/ModelContext.h"
#include "app/model/WebsiteClassification.h"
#include "app/platform/fakes/FakeApplicationIdentity.h"
#include "common/time/FakeWallClock.h"
#include "tests/records/ClassificationRulesTestAccess.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using AC = ActivityClassification;

// The identifier given to the rules as the app's own, which is always classified as ignored.
const QString own = QStringLiteral("com.quellmarch.Quellmarch");
// Two fixed identifiers that differ in the last digit, one with a choice and one without.
const QUuid tab = QUuid::fromString(QStringLiteral("{8D1A2C3E-0000-4000-8000-000000000001}"));
const QUuid otherTab = QUuid::fromString(QStringLiteral("{8D1A2C3E-0000-4000-8000-000000000002}"));

// The user's rules and the session's choices every row sees.
ClassificationRules rules()
{
    // Entries go straight into the caches, without a store or a clock. Most of them contradict
    // another source on purpose, so that a lookup shows which source won.
    ClassificationRules r(own);
    ClassificationRulesTestAccess::applicationRules(r).insert(
        QStringLiteral("com.apple.iWork.Pages"), AC::distracting);
    ClassificationRulesTestAccess::applicationRules(r).insert(
        QStringLiteral("org.example.Editor"), AC::focused);
    // This rule and the one for the sleep identifier must have no effect: both are expected to
    // read as ignored.
    ClassificationRulesTestAccess::applicationRules(r).insert(own, AC::focused);
    ClassificationRulesTestAccess::applicationRules(r).insert(
        QStringLiteral("com.apple.system.sleep"), AC::focused);
    // Contradicts the focused rule stored above for the same editor; the session's choice has to
    // win while it lasts.
    ClassificationRulesTestAccess::sessionApplicationChoices(r).insert(
        QStringLiteral("org.example.Editor"), AC::neutral);
    // Loses all the same when the application's name is the app's shown name, since that check
    // comes before the session choices.
    ClassificationRulesTestAccess::sessionApplicationChoices(r).insert(
        QStringLiteral("org.example.Vantorelle"), AC::focused);
    // The built-in table has github.com as focused, as its subdomain gist.github.com shows, so
    // distracting can only come from this rule.
    ClassificationRulesTestAccess::websiteRules(r).insert(QStringLiteral("github.com"), AC::distracting);
    ClassificationRulesTestAccess::websiteRules(r).insert(QStringLiteral("example.org"), AC::focused);
    ClassificationRulesTestAccess::tabChoices(r).insert(tab, AC::neutral);
    return r;
}

TEST(ClassificationRulesTest, ApplicationLookupsAsATable)
{
    struct Row
    {
        const char* name;
        QString bundleIdentifier;
        QString applicationName;
        AC expected;
    };
    // The order under test is: the app itself and the sleeping machine, then session choices,
    // stored rules, the built-in table, and at last unclassified. Stored rules compare identifiers
    // exactly while the built-in table ignores letter case. So com.apple.iwork.pages misses the
    // distracting rule for com.apple.iWork.Pages and gets focused from the table. Names are exact
    // too: "quellmarch" is not the app.
    const Row table[] = {
        {"the app itself, whatever its stored rule", own, QStringLiteral("Anything"), AC::ignored},
        {"the app by its own name", QStringLiteral("org.example.X"), QStringLiteral("Quellmarch"),
            AC::ignored},
        {"the app by its shown name, over a session choice", QStringLiteral("org.example.Vantorelle"),
            QStringLiteral("Vantorelle"), AC::ignored},
        {"the sleeping machine, whatever its stored rule", QStringLiteral("com.apple.system.sleep"),
            QStringLiteral("Mac asleep"), AC::ignored},
        {"a session choice wins over the stored rule", QStringLiteral("org.example.Editor"),
            QStringLiteral("Editor"), AC::neutral},
        {"a stored rule wins over the built-in table", QStringLiteral("com.apple.iWork.Pages"),
            QStringLiteral("Pages"), AC::distracting},
        {"a stored rule matches only its exact identifier", QStringLiteral("com.apple.iwork.pages"),
            QStringLiteral("Pages"), AC::focused},
        {"the built-in table ignores letter case", QStringLiteral("COM.NETFLIX.NETFLIX"),
            QStringLiteral("Netflix"), AC::distracting},
        {"the built-in table", QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), AC::neutral},
        {"a name alone is not the app's", QStringLiteral("org.example.Other"), QStringLiteral("quellmarch"),
            AC::unclassified},
        {"no rule and no built-in entry", QStringLiteral("org.example.Unknown"), QStringLiteral("Unknown"),
            AC::unclassified},
        {"white space counts", QStringLiteral(" org.example.Editor"), QStringLiteral("Editor"),
            AC::unclassified},
    };
    const auto r = rules();
    for (const auto& row : table)
        EXPECT_EQ(r.classificationForApplication(row.bundleIdentifier, row.applicationName), row.expected)
            << row.name;
}

// A program known by its window's identifier and by its desktop entry's: a
// choice or rule under either classifies it under both, the student's own
// before the built-in table, and one under the very identifier first.
TEST(ClassificationRulesTest, EveryIdentifierOfAProgramFindsItsRules)
{
    // Each join declares two identifiers to belong to one program. The rules keep a pointer to
    // this object, so it is declared before them and outlives them.
    platform::FakeApplicationIdentity identity;
    identity.join({QStringLiteral("pocketcalc"), QStringLiteral("xcalc")});
    identity.join({QStringLiteral("md.obsidian"), QStringLiteral("obsidian")});
    identity.join({QStringLiteral("org.example.Notes"), QStringLiteral("notes-window")});
    identity.join({QStringLiteral("org.example.Draw"), QStringLiteral("draw-window")});
    ClassificationRules r(own);
    r.setApplicationIdentity(&identity);
    // A reference to the rules' own cache, not a copy: the removal further down takes effect in
    // `r` directly.
    auto& ruled = ClassificationRulesTestAccess::applicationRules(r);
    ruled.insert(QStringLiteral("pocketcalc"), AC::focused);
    ruled.insert(QStringLiteral("notes-window"), AC::neutral);
    // Both identifiers of this program have a rule of their own, and the two differ. This shows
    // that the identifier asked for is tried before its partner.
    ruled.insert(QStringLiteral("draw-window"), AC::focused);
    ruled.insert(QStringLiteral("org.example.Draw"), AC::distracting);
    // Obsidian is a starter suggestion under its entry's identifier only.
    ruled.insert(QStringLiteral("obsidian"), AC::distracting);
    // Chosen under the window's identifier but looked up under the entry's. It must also beat the
    // neutral rule stored under the window's identifier.
    ClassificationRulesTestAccess::sessionApplicationChoices(r).insert(
        QStringLiteral("notes-window"), AC::distracting);
    struct Row
    {
        const char* name;
        QString bundleIdentifier;
        AC expected;
    };
    // For example, xcalc has no rule itself, so the lookup goes on to its partner pocketcalc and
    // finds focused. For org.example.Notes the partner's session choice, distracting, comes before
    // the partner's stored neutral.
    const Row table[] = {
        {"the window's identifier, ruled under the entry's", QStringLiteral("xcalc"), AC::focused},
        {"the entry's identifier itself", QStringLiteral("pocketcalc"), AC::focused},
        {"the entry's identifier, chosen for the session under the window's",
            QStringLiteral("org.example.Notes"), AC::distracting},
        {"a rule under the very identifier first", QStringLiteral("draw-window"), AC::focused},
        {"and from the other side", QStringLiteral("org.example.Draw"), AC::distracting},
        {"the student's rule over the starter suggestion", QStringLiteral("md.obsidian"), AC::distracting},
        {"a program of its own", QStringLiteral("xterm"), AC::unclassified},
    };
    // The name is the same neutral word for all rows, so it cannot match the app's own name and
    // turn a result into ignored.
    for (const auto& row : table)
        EXPECT_EQ(r.classificationForApplication(row.bundleIdentifier, QStringLiteral("Any")), row.expected)
            << row.name;
    // Without the joins each identifier is a program of its own.
    r.setApplicationIdentity(nullptr);
    // The rule under pocketcalc is still cached; only the link to it is gone. A null identity is
    // allowed and leaves each identifier on its own.
    EXPECT_EQ(
        r.classificationForApplication(QStringLiteral("xcalc"), QStringLiteral("XCalc")), AC::unclassified);
    // The starter suggestion under the entry's identifier still reaches the window's.
    ruled.remove(QStringLiteral("obsidian"));
    // With the distracting rule removed and the joins back, only the built-in entry for
    // md.obsidian is left to answer for obsidian.
    r.setApplicationIdentity(&identity);
    EXPECT_EQ(
        r.classificationForApplication(QStringLiteral("obsidian"), QStringLiteral("Obsidian")), AC::focused);
}

TEST(ClassificationRulesTest, WebsiteLookupsAsATable)
{
    struct Row
    {
        const char* name;
        QString hostname;
        std::optional<QUuid> tab;
        AC expected;
    };
    const Row table[] = {
        {"a tab choice wins over the stored rule", QStringLiteral("github.com"), tab, AC::neutral},
        {"another tab has no choice", QStringLiteral("github.com"), otherTab, AC::distracting},
        {"without a tab no tab choice applies", QStringLiteral("github.com"), std::nullopt, AC::distracting},
        {"a stored rule wins over the built-in table", QStringLiteral("github.com"), std::nullopt,
            AC::distracting},
        {"a stored rule does not cover subdomains", QStringLiteral("docs.example.org"), std::nullopt,
            AC::unclassified},
        {"a stored rule covers its exact host", QStringLiteral("example.org"), std::nullopt, AC::focused},
        {"a built-in entry covers subdomains", QStringLiteral("gist.github.com"), std::nullopt, AC::focused},
        {"a built-in entry after normalising", QStringLiteral("WWW.Netflix.com."), std::nullopt,
            AC::distracting},
        {"no rule and no built-in entry", QStringLiteral("example.com"), std::nullopt, AC::unclassified},
    };
    const auto r = rules();
    for (const auto& row : table)
        EXPECT_EQ(r.classificationForWebsite(row.hostname, row.tab), row.expected) << row.name;
}

// ---- the user's rules and their stored rows ----------------------------------

// A store in a temporary folder, the rules over it, and a wall clock that
// moves only when told; no session manager.
struct RuleStore
{
    // The order of the members matters. The path needs the folder, and the context needs the path;
    // on destruction the context closes its file before the folder goes away.
    qmtest::TemporaryFolder folder;
    QString path = folder.path() + QStringLiteral("/rules.store");
    // Null if the store cannot be opened, which is why a test asserts it before use.
    std::unique_ptr<ModelContext> context = ModelContext::open(path);
    FakeWallClock wall {Date::fromUnixSeconds(1767225600)};
    ClassificationRules rules {own};

    // Opens a second context on the same file while the first stays open. It sees only what has
    // been saved, so it tells stored rows from cached ones.
    std::unique_ptr<ModelContext> reopen() const { return ModelContext::open(path); }

    // Runs one statement on a connection of its own.
    bool sql(const QString& statement) const
    {
        // Qt keeps connections in a registry by name, and adding one under a name in use would
        // replace it. A new UUID makes the name unique for each call.
        const QString name = QStringLiteral("rules-test-") + QUuid::createUuid().toString();
        bool ok = false;
        {
            // The inner block ends the lives of `db` and `query` before removeDatabase runs. Qt
            // requires that no object still uses a connection when it is removed.
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                ok = query.exec(statement);
                // Reports the database's own error text here, as the caller only learns true or
                // false.
                if (!ok)
                    ADD_FAILURE() << query.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }
};

// Finds the stored row for exactly this identifier. Gives nullptr when there is none, and also
// when the fetch fails, since a failed fetch is treated as an empty list.
std::shared_ptr<AppClassification> storedAppRule(ModelContext& context, const QString& bundleIdentifier)
{
    for (const auto& row :
        context.fetchAll<AppClassification>().value_or(std::vector<std::shared_ptr<AppClassification>> {})) {
        if (row->bundleIdentifier() == bundleIdentifier)
            return row;
    }
    return nullptr;
}

TEST(ClassificationRulesTest, SettingARuleTwiceKeepsOneRowWithTheLaterValues)
{
    RuleStore s;
    ASSERT_TRUE(s.context);
    // The two rounds of setting rules happen at different times, 10 and 20 seconds after the
    // start, so the time stamp shows which round a row comes from.
    s.wall.setNow(Date::fromUnixSeconds(1767225610));
    ASSERT_TRUE(s.rules
                    .setApplicationRule(*s.context, s.wall, QStringLiteral("org.example.Editor"),
                        QStringLiteral("Editor"), AC::focused, false)
                    .ok());
    ASSERT_TRUE(s.rules.setWebsiteRule(*s.context, s.wall, QStringLiteral("example.org"), AC::focused).ok());
    // Saved in between, so that the second round meets rows that already exist in the store and
    // has to update them.
    ASSERT_TRUE(s.context->save());
    const Date later = Date::fromUnixSeconds(1767225620);
    s.wall.setNow(later);
    ASSERT_TRUE(s.rules
                    .setApplicationRule(*s.context, s.wall, QStringLiteral("org.example.Editor"),
                        QStringLiteral("Editor Pro"), AC::distracting, false)
                    .ok());
    ASSERT_TRUE(s.rules.setWebsiteRule(*s.context, s.wall, QStringLiteral("example.org"), AC::neutral).ok());
    // In effect before any save.
    EXPECT_EQ(s.rules.classificationForApplication(QStringLiteral("org.example.Editor"), QString()),
        AC::distracting);
    EXPECT_EQ(s.rules.classificationForWebsite(QStringLiteral("example.org"), std::nullopt), AC::neutral);
    ASSERT_TRUE(s.context->save());

    // Read through a new context, so the checks see the file and not the objects the first context
    // holds.
    auto stored = s.reopen();
    const auto rule = storedAppRule(*stored, QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->applicationName(), QStringLiteral("Editor Pro"));
    EXPECT_EQ(rule->classification(), AC::distracting);
    EXPECT_EQ(rule->updatedAt(), later);
    // One row after two settings: the later call changed the existing row instead of inserting a
    // second.
    EXPECT_EQ(stored->fetchAll<AppClassification>()->size(), 1u);
    const auto sites = stored->fetchAll<WebsiteClassification>();
    ASSERT_EQ(sites->size(), 1u);
    EXPECT_EQ(sites->front()->classification(), AC::neutral);
    EXPECT_EQ(sites->front()->updatedAt(), later);
}

// A rule set for a program replaces the one an earlier build stored under
// its desktop entry's identifier, which would otherwise go on classifying the
// activity recorded under that identifier; other programs' rules stay.
TEST(ClassificationRulesTest, ARuleSetForAProgramReplacesItsRuleUnderItsOtherIdentifier)
{
    RuleStore s;
    platform::FakeApplicationIdentity identity;
    identity.join({QStringLiteral("pocketcalc"), QStringLiteral("xcalc")});
    s.rules.setApplicationIdentity(&identity);
    // Stands for the older rule, stored under the desktop entry's identifier.
    ASSERT_TRUE(s.rules
                    .setApplicationRule(*s.context, s.wall, QStringLiteral("pocketcalc"),
                        QStringLiteral("Pocket Calculator"), AC::focused, false)
                    .ok());
    // xterm is joined to nothing. Its rule is there to show that the replacement does not reach
    // other programs.
    ASSERT_TRUE(s.rules
                    .setApplicationRule(*s.context, s.wall, QStringLiteral("xterm"), QStringLiteral("XTerm"),
                        AC::neutral, false)
                    .ok());
    ASSERT_TRUE(s.context->save());

    // Set under the window's identifier this time; the rule under pocketcalc has to give way to
    // it.
    ASSERT_TRUE(s.rules
                    .setApplicationRule(*s.context, s.wall, QStringLiteral("xcalc"),
                        QStringLiteral("Pocket Calculator"), AC::distracting, false)
                    .ok());
    // Both identifiers answer with the new value before the save, pocketcalc by way of its
    // partner.
    for (const char* identifier : {"xcalc", "pocketcalc"})
        EXPECT_EQ(
            s.rules.classificationForApplication(QString::fromLatin1(identifier), QString()), AC::distracting)
            << identifier;
    ASSERT_TRUE(s.context->save());
    auto stored = s.reopen();
    // The old row is deleted from the file, not just dropped from the cache. Otherwise a later
    // load would bring focused back for pocketcalc.
    EXPECT_FALSE(storedAppRule(*stored, QStringLiteral("pocketcalc")));
    ASSERT_TRUE(storedAppRule(*stored, QStringLiteral("xcalc")));
    EXPECT_EQ(storedAppRule(*stored, QStringLiteral("xcalc"))->classification(), AC::distracting);
    EXPECT_TRUE(storedAppRule(*stored, QStringLiteral("xterm")));
}

TEST(ClassificationRulesTest, OnlyIfMissingLeavesAnExistingRuleAlone)
{
    RuleStore s;
    const QString editor = QStringLiteral("org.example.Editor");
    // The last argument asks to set the rule only if there is none. Nothing is stored yet, so this
    // first call takes effect.
    ASSERT_TRUE(
        s.rules.setApplicationRule(*s.context, s.wall, editor, QStringLiteral("Editor"), AC::focused, true)
            .ok());
    EXPECT_EQ(s.rules.classificationForApplication(editor, QString()), AC::focused);
    // Not even the clock is read.
    s.wall.setAdvancePerReading(60);
    // From here each reading moves the clock on by 60 seconds, and this is the first reading. The
    // next one gives `before` plus 60 only if the call in between did not read the clock; a single
    // reading there would make it plus 120.
    const Date before = s.wall.now();
    ASSERT_TRUE(
        s.rules.setApplicationRule(*s.context, s.wall, editor, QStringLiteral("Other"), AC::distracting, true)
            .ok());
    EXPECT_EQ(s.wall.now(), before.addingSeconds(60));
    EXPECT_EQ(s.rules.classificationForApplication(editor, QString()), AC::focused);
    ASSERT_TRUE(s.context->save());
    // The name is still "Editor", so the refused call left the row alone as well. The temporary
    // context lives to the end of this statement, long enough for the name to be read.
    EXPECT_EQ(storedAppRule(*s.reopen(), editor)->applicationName(), QStringLiteral("Editor"));
}

TEST(ClassificationRulesTest, LoadsFillTheCachesFromTheStoredRows)
{
    RuleStore s;
    const Date then = Date::fromUnixSeconds(1767225600);
    // Inserted into the context directly, so the rules know nothing of these rows until they are
    // loaded.
    s.context->insert(std::make_shared<AppClassification>(
        QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("Pages"), AC::distracting, then));
    s.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("github.com"), AC::neutral, then));
    s.context->insert(std::make_shared<AppClassification>(
        QStringLiteral("org.example.Odd"), QStringLiteral("Odd"), AC::focused, then));
    ASSERT_TRUE(s.context->save());
    // Written with plain SQL because the row's constructor takes a classification value and so
    // cannot express an unknown text.
    ASSERT_TRUE(s.sql(QStringLiteral("UPDATE AppClassification SET classificationRawValue = 'brilliant' "
                                     "WHERE bundleIdentifier = 'org.example.Odd'")));
    // A new context reads the altered text from the file, whereas the first one was given the row
    // as focused.
    auto context = s.reopen();
    // What was cached before is replaced, not added to.
    ClassificationRulesTestAccess::applicationRules(s.rules).insert(
        QStringLiteral("org.example.Gone"), AC::focused);
    ClassificationRulesTestAccess::websiteRules(s.rules).insert(QStringLiteral("gone.example"), AC::focused);

    // Applications and websites are loaded by separate calls, each of which replaces its own
    // cache.
    ASSERT_TRUE(s.rules.loadApplicationRules(*context).ok());
    ASSERT_TRUE(s.rules.loadWebsiteRules(*context).ok());
    EXPECT_EQ(s.rules.classificationForApplication(QStringLiteral("com.apple.iWork.Pages"), QString()),
        AC::distracting);
    EXPECT_EQ(s.rules.classificationForWebsite(QStringLiteral("github.com"), std::nullopt), AC::neutral);
    // An unknown stored text reads as unclassified.
    EXPECT_EQ(
        s.rules.classificationForApplication(QStringLiteral("org.example.Odd"), QString()), AC::unclassified);
    // The two are Pages and Odd. A row with an unknown text is kept as an entry, and the entry
    // cached earlier for org.example.Gone has disappeared.
    EXPECT_EQ(s.rules.applicationRules().size(), 2);
    EXPECT_EQ(s.rules.websiteRules().size(), 1);
}

TEST(ClassificationRulesTest, FailedFetchesLeaveTheCachesAndSayWhich)
{
    RuleStore s;
    const QString editor = QStringLiteral("org.example.Editor");
    ASSERT_TRUE(
        s.rules.setApplicationRule(*s.context, s.wall, editor, QStringLiteral("Editor"), AC::focused, false)
            .ok());
    ASSERT_TRUE(s.rules.setWebsiteRule(*s.context, s.wall, QStringLiteral("example.org"), AC::focused).ok());
    ASSERT_TRUE(s.context->save());
    // Dropping the tables behind the open context's back makes its next fetch fail, while the
    // caches still hold the rules set above.
    ASSERT_TRUE(s.sql(QStringLiteral("DROP TABLE AppClassification")));
    ASSERT_TRUE(s.sql(QStringLiteral("DROP TABLE WebsiteClassification")));

    const auto apps = s.rules.loadApplicationRules(*s.context);
    ASSERT_FALSE(apps.ok());
    EXPECT_EQ(apps.error(), QStringLiteral("Saved app classifications could not be loaded."));
    // A failed load keeps the old entries. Clearing the cache before the fetch had succeeded would
    // lose the user's rules for the rest of the run.
    EXPECT_EQ(s.rules.classificationForApplication(editor, QString()), AC::focused);
    const auto sites = s.rules.loadWebsiteRules(*s.context);
    ASSERT_FALSE(sites.ok());
    EXPECT_EQ(sites.error(), QStringLiteral("Saved website classifications could not be loaded."));
    EXPECT_EQ(s.rules.classificationForWebsite(QStringLiteral("example.org"), std::nullopt), AC::focused);

    // Setting a rule needs the stored rows too, so it fails as well, and the cache must not run
    // ahead of the store: the editor stays focused.
    const auto app = s.rules.setApplicationRule(
        *s.context, s.wall, editor, QStringLiteral("Editor"), AC::distracting, false);
    ASSERT_FALSE(app.ok());
    // The name stands between Unicode isolate characters, U+2066 and U+2069, which keep text of
    // another writing direction from reordering the rest of the message.
    EXPECT_EQ(app.error(), QStringLiteral("The classification for \u2066Editor\u2069 could not be saved."));
    EXPECT_EQ(s.rules.classificationForApplication(editor, QString()), AC::focused);
    const auto site
        = s.rules.setWebsiteRule(*s.context, s.wall, QStringLiteral("example.org"), AC::distracting);
    ASSERT_FALSE(site.ok());
    EXPECT_EQ(
        site.error(), QStringLiteral("The classification for \u2066example.org\u2069 could not be saved."));
    EXPECT_EQ(s.rules.classificationForWebsite(QStringLiteral("example.org"), std::nullopt), AC::focused);
    // The failed calls left nothing pending in the context that a later save would try to write.
    EXPECT_FALSE(s.context->hasChanges());
}

TEST(ClassificationRulesTest, ClearingTheSessionChoicesKeepsTheUsersRules)
{
    // Not const, unlike in the lookup tests, because the choices are cleared in place.
    auto r = rules();
    r.clearSessionChoices();
    EXPECT_TRUE(r.sessionApplicationChoices().isEmpty());
    EXPECT_TRUE(r.tabChoices().isEmpty());
    // With the session's neutral gone, the stored focused rule shows again.
    EXPECT_EQ(r.classificationForApplication(QStringLiteral("org.example.Editor"), QString()), AC::focused);
    // The same tab gave neutral before; now the stored rule for the host decides.
    EXPECT_EQ(r.classificationForWebsite(QStringLiteral("github.com"), tab), AC::distracting);
}

} // namespace
