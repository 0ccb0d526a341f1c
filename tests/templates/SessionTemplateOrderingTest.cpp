/*
 * Checks how SessionTemplateStore orders templates: manual moves, the filtered enabled list and
 * the ranked shortcut list. Each test seeds an in-memory repository through Fixture, lets the
 * store load from it, calls the store and compares the resulting names. The repository stays
 * reachable beside the store, so tests can count saves, read the saved document or make writes
 * fail. Mutating calls return an optional failure, so EXPECT_FALSE or ASSERT_FALSE around one
 * means that it succeeded.
 */
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "tests/templates/TemplateTestSupport.h"

#include <gtest/gtest.h>

using namespace templatetest;
using Kind = SessionTemplateValidationError::Kind;

namespace {

QStringList namesOf(const QList<SessionTemplate>& list)
{
    QStringList names;
    for (const SessionTemplate& t : list)
        names << t.name;
    return names;
}

struct Fixture
{
    // The repository must hold the document before the store is built, because the tests call no
    // separate load step.
    explicit Fixture(QList<SessionTemplate> templates)
    {
        SessionTemplateDocument document;
        document.templates = std::move(templates);
        repo = std::make_shared<InMemorySessionTemplateRepository>(document);
        store = std::make_unique<SessionTemplateStore>(repo, clock);
    }

    // Returns a null id when no template has the name, so a misspelt name in a test would look to
    // the store like a missing template.
    QUuid idOf(const QString& name) const
    {
        for (const SessionTemplate& t : store->templates()) {
            if (t.name == name)
                return t.id;
        }
        return {};
    }

    // Later setNow calls on this clock reach the store, so it is declared before the store and
    // therefore outlives it.
    FakeWallClock clock {baseDate()};
    std::shared_ptr<InMemorySessionTemplateRepository> repo;
    std::unique_ptr<SessionTemplateStore> store;
};

// The loop index gives both the letter and the manual order: lettered(3) yields A, B, C with
// orders 0, 1, 2.
QList<SessionTemplate> lettered(int count)
{
    QList<SessionTemplate> list;
    for (int i = 0; i < count; ++i)
        list << makeTemplate(QString(QChar('A' + i)), i);
    return list;
}

// A shortcut candidate: name, favourite, enabled, and when it was last used
// (hours after the base date), if ever.
struct Spec
{
    Spec(const char* n, bool fav = false, bool on = true, std::optional<double> used = std::nullopt)
        : name(QString::fromUtf8(n))
        , favourite(fav)
        , enabled(on)
        , usedHoursLater(used)
    { }

    QString name;
    bool favourite;
    bool enabled;
    std::optional<double> usedHoursLater;
};

QList<SessionTemplate> fromSpecs(const QList<Spec>& specs)
{
    QList<SessionTemplate> list;
    for (const Spec& s : specs) {
        // The size before the append is the next free index, so stored order equals the order of
        // the specs.
        SessionTemplate t = makeTemplate(s.name, list.size());
        t.isFavorite = s.favourite;
        t.isEnabled = s.enabled;
        if (s.usedHoursLater) {
            // Hours become seconds, so 48.0 gives the base date plus 172800 seconds. The modified
            // date follows, so it does not lag behind the last use.
            t.lastUsedDate = baseDate().addingSeconds(*s.usedHoursLater * 3600.0);
            t.modifiedDate = *t.lastUsedDate;
        }
        list << t;
    }
    return list;
}

} // namespace

TEST(TemplateOrderingTest, MoveTable)
{
    struct Case
    {
        QString name;
        qint64 offset;
        QStringList expected;
        bool saves;
    };
    // A target outside the list is ignored, not clamped: C sits at index 2, so +3 asks for index 5
    // of 0 to 4 and nothing moves. The extreme offsets matter because 2 plus the qint64 maximum
    // would overflow if simply added.
    const QList<Case> cases {
        {"C", -1, {"A", "C", "B", "D", "E"}, true},
        {"C", +1, {"A", "B", "D", "C", "E"}, true},
        {"B", +3, {"A", "C", "D", "E", "B"}, true},
        {"D", -3, {"D", "A", "B", "C", "E"}, true},
        {"A", -1, {"A", "B", "C", "D", "E"}, false},
        {"E", +1, {"A", "B", "C", "D", "E"}, false},
        {"C", 0, {"A", "B", "C", "D", "E"}, false},
        {"C", +3, {"A", "B", "C", "D", "E"}, false},
        {"C", std::numeric_limits<qint64>::min(), {"A", "B", "C", "D", "E"}, false},
        {"C", std::numeric_limits<qint64>::max(), {"A", "B", "C", "D", "E"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " by " + std::to_string(c.offset));
        Fixture f(lettered(5));
        // A move that changes nothing also reports no failure; only the save count tells it apart
        // from a real move.
        EXPECT_FALSE(f.store->move(f.idOf(c.name), c.offset));
        EXPECT_EQ(namesOf(f.store->templates()), c.expected);
        EXPECT_EQ(f.repo->saveCount(), c.saves ? 1 : 0);
        // Order numbers must equal list positions after a move, with no gaps or repeats.
        for (qsizetype i = 0; i < f.store->templates().size(); ++i)
            EXPECT_EQ(f.store->templates().at(i).manualSortOrder, i);
        if (c.saves) {
            EXPECT_EQ(f.repo->document()->templates, f.store->templates());
        }
    }
}

TEST(TemplateOrderingTest, MovingAMissingTemplateFails)
{
    Fixture f(lettered(3));
    const auto failure = f.store->move(uuid::create(), 1);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), QStringLiteral("That template is no longer available."));
    EXPECT_EQ(f.repo->saveCount(), 0);
}

TEST(TemplateOrderingTest, FailedMoveKeepsTheOrder)
{
    Fixture f(lettered(3));
    f.repo->setFailWrites(true);
    // Had the move been applied before the failed write, the list would read C, A, B.
    EXPECT_EQ(f.store->move(f.idOf("C"), -2), SessionTemplateValidationError(Kind::persistenceFailure));
    EXPECT_EQ(namesOf(f.store->templates()), (QStringList {"A", "B", "C"}));
}

TEST(TemplateOrderingTest, EnabledTemplatesKeepStoredOrder)
{
    // D is a favourite but stays behind B: this list filters by the enabled flag and does not
    // rank.
    Fixture f(fromSpecs({{"A", false, false}, {"B"}, {"C", true, false}, {"D", true}}));
    EXPECT_EQ(namesOf(f.store->enabledTemplates()), (QStringList {"B", "D"}));
}

TEST(TemplateOrderingTest, ShortcutTable)
{
    struct Case
    {
        const char* label;
        QList<Spec> specs;
        qsizetype limit;
        QStringList expected;
    };
    // Expected ranking: enabled favourites in stored order, then used templates newest first, then
    // never used ones in stored order. The limit cuts the joined list, so N, R, F1, F2 with limit
    // 3 gives F1, F2, R and drops N.
    const QList<Case> cases {
        {"favourite, today's, never used",
            {{"Never"}, {"Today", false, true, 48.0}, {"Fav", true, true, 0.0}}, 3,
            {"Fav", "Today", "Never"}},
        {"favourites by stored order", {{"F1", true}, {"F2", true}, {"F3", true}}, 3, {"F1", "F2", "F3"}},
        {"recent newest first",
            {{"Old", false, true, 1.0}, {"New", false, true, 5.0}, {"Mid", false, true, 3.0}}, 3,
            {"New", "Mid", "Old"}},
        {"equal last-used dates keep stored order",
            {{"X", false, true, 2.0}, {"Y", false, true, 2.0}, {"Z", false, true, 2.0}}, 3, {"X", "Y", "Z"}},
        {"never used by stored order", {{"N1"}, {"N2"}, {"N3"}}, 2, {"N1", "N2"}},
        {"disabled never offered", {{"Off", true, false}, {"OffUsed", false, false, 9.0}, {"On"}}, 3, {"On"}},
        {"limit larger than enabled", {{"A"}, {"B", false, false}, {"C"}}, 10, {"A", "C"}},
        {"limit zero", {{"A"}}, 0, {}},
        {"limit negative", {{"A"}}, -3, {}},
        {"limit cuts across groups", {{"N"}, {"R", false, true, 1.0}, {"F1", true}, {"F2", true}}, 3,
            {"F1", "F2", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f(fromSpecs(c.specs));
        // A rejected load leaves an empty list, which would let the cases expecting no shortcuts
        // pass for the wrong reason.
        ASSERT_FALSE(f.store->isReadOnly());
        EXPECT_EQ(namesOf(f.store->shortcutTemplates(c.limit)), c.expected);
    }
}

TEST(TemplateOrderingTest, EnablingADisabledFavouritePutsItFirstAgain)
{
    Fixture f(fromSpecs({{"Recent", false, true, 10.0}, {"Never"}, {"Fav", true, false}}));
    EXPECT_EQ(namesOf(f.store->shortcutTemplates(3)), (QStringList {"Recent", "Never"}));
    ASSERT_FALSE(f.store->setEnabled(f.idOf("Fav"), true));
    EXPECT_EQ(namesOf(f.store->shortcutTemplates(3)), (QStringList {"Fav", "Recent", "Never"}));
}

TEST(TemplateOrderingTest, MarkingUsedMovesANonFavouriteIntoRecent)
{
    Fixture f(fromSpecs({{"A"}, {"B"}, {"C", false, true, 1.0}}));
    EXPECT_EQ(namesOf(f.store->shortcutTemplates(3)), (QStringList {"C", "A", "B"}));
    // 7200 seconds is two hours after the base date, later than C's last use at one hour, so B
    // goes ahead of C.
    f.clock.setNow(baseDate().addingSeconds(7200.0));
    ASSERT_FALSE(f.store->markUsed(f.idOf("B")));
    EXPECT_EQ(namesOf(f.store->shortcutTemplates(3)), (QStringList {"B", "C", "A"}));
}
