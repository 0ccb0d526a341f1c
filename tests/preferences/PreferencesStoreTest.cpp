/*
 * Checks a preference store against an in-memory key-value store that logs each write and removal.
 * Stored values are read leniently when the store is constructed, while an assignment is
 * normalised, announced and then written back. Tests therefore fill the defaults first, build the
 * store over them, and clear the log just before the step whose writes they want to see. The table
 * tests reach properties by name through Qt's meta-object system, so one test body serves many
 * properties. The later tests cover the remembering of session details and the order and extent of
 * a full reset.
 */
#include "app/preferences/PreferencesStore.h"

#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
using Op = InMemoryUserDefaults::Operation;
namespace keys = preferenceKeys;

namespace {

// Built from code units, so it suits only characters that take a single one, such as the ASCII
// letters used here.
QString repeated(QChar c, int n)
{
    return QString(n, c);
}

// An unknown name gives an invalid QVariant, so a misspelt property in a table fails the
// comparison instead of passing unnoticed.
QVariant read(const PreferencesStore& store, const char* property)
{
    return store.property(property);
}

// Finds the change signal through the property's NOTIFY entry, so a table row needs only the
// property name. The spy records emissions from its creation on, which means it has to exist
// before the assignment under test.
std::unique_ptr<QSignalSpy> spyOn(PreferencesStore& store, const char* property)
{
    const QMetaObject* meta = store.metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(property));
    return std::make_unique<QSignalSpy>(&store, p.notifySignal());
}

// Parameter names stay short in test listings.
std::string abbreviated(std::string text)
{
    // The result is at most 24 characters: a longer text keeps its first 21 and gains three dots.
    // The JSON text of 200 letters, 202 characters with its quotes, is thus shown as 24.
    return text.size() > 24 ? text.substr(0, 21) + "..." : text;
}

// The change signals carry the new value as their first argument, so this list is the sequence of
// values observers were told, in the order of emission.
QVariantList firstArguments(const QSignalSpy& spy)
{
    QVariantList out;
    for (const auto& call : spy)
        out.append(call.at(0));
    return out;
}

// One stored value and what the named property must read from it. The key is given separately
// because the test writes to the defaults directly, past the store.
struct ReadCase
{
    const char* property;
    QString key;
    std::optional<json> stored; // nothing: key missing
    QVariant expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter; without it the struct would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.property << " from " << abbreviated(c.stored ? c.stored->dump() : std::string("missing"));
}

class PreferenceReadTest : public testing::TestWithParam<ReadCase>
{ };

TEST_P(PreferenceReadTest, ReadsStoredValueLenientlyAndWritesNothing)
{
    const auto& c = GetParam();
    InMemoryUserDefaults defaults;
    if (c.stored)
        defaults.setValue(c.key, *c.stored);
    // Forgets the write that set up the case, so that whatever the log holds afterwards comes from
    // building or reading the store.
    defaults.clearLog();

    // Built only after the value is in place, because stored values are taken up at construction.
    PreferencesStore store(defaults);

    EXPECT_EQ(read(store, c.property), c.expected);
    // Construction never writes, so an out-of-range value stays as stored.
    EXPECT_TRUE(defaults.log().isEmpty());
    // Compared as text, so that a stored NaN equals itself.
    EXPECT_EQ(defaults.value(c.key).value_or(json()).dump(), c.stored.value_or(json()).dump());
}

// Keeps the exact C++ type of its argument inside the QVariant, so enumerations stay enumerations
// and qint64 stays qint64 when compared with what the property returns.
const auto v = [](auto value) { return QVariant::fromValue(value); };

// A number of the right type is clamped, while a wrong type gives the default: for
// defaultDuration, 30 reads as 60 but the text "1200" reads as 1500. The daily goal accepts 0
// beside its range of 1 to 720, so 0 stays and -5 becomes 1. Integer settings refuse
// floating-point values, which is why 300.0 for longSleep reads as ten minutes and not five. The
// unknown mode "bookStudy" reads as computerBased, unlike a missing key, which reads as
// mixedStudy. Subject and goal are not cut on reading, but firstName is tidied and cut to 40.
INSTANTIATE_TEST_SUITE_P(KeyTable, PreferenceReadTest,
    testing::Values(
        // numbers: missing, wrong type or not finite read as the default, then clamp
        ReadCase {"defaultDuration", keys::defaultDuration, std::nullopt, v(1500.0)},
        ReadCase {"defaultDuration", keys::defaultDuration, json(30), v(60.0)},
        ReadCase {"defaultDuration", keys::defaultDuration, json(100000.0), v(86400.0)},
        ReadCase {"defaultDuration", keys::defaultDuration, json("1200"), v(1500.0)},
        ReadCase {"defaultDuration", keys::defaultDuration, json(true), v(1500.0)},
        ReadCase {"defaultDuration", keys::defaultDuration, json(2700.5), v(2700.5)},
        ReadCase {"defaultDuration", keys::defaultDuration, json(std::numeric_limits<double>::quiet_NaN()),
            v(1500.0)},
        ReadCase {"passiveStudyPromptThreshold", keys::passiveStudyPromptThreshold, std::nullopt, v(300.0)},
        ReadCase {"passiveStudyPromptThreshold", keys::passiveStudyPromptThreshold, json(10), v(300.0)},
        ReadCase {"passiveStudyPromptThreshold", keys::passiveStudyPromptThreshold, json(4000), v(3600.0)},
        ReadCase {"passiveStudyPromptThreshold", keys::passiveStudyPromptThreshold,
            json(-std::numeric_limits<double>::infinity()), v(300.0)},
        ReadCase {"inactivityThreshold", keys::inactivityThreshold, json(30), v(90.0)},
        ReadCase {"inactivityThreshold", keys::inactivityThreshold, json(5000), v(1800.0)},
        ReadCase {"inactivityThreshold", keys::inactivityThreshold, json(600), v(600.0)},
        // enumerations
        ReadCase {"appearance", keys::appearance, json("dark"), v(QuellmarchAppearance::dark)},
        ReadCase {"appearance", keys::appearance, json("Dark"), v(QuellmarchAppearance::system)},
        ReadCase {"appearance", keys::appearance, json(2), v(QuellmarchAppearance::system)},
        ReadCase {"appearance", keys::appearance, std::nullopt, v(QuellmarchAppearance::system)},
        ReadCase {"defaultStudyMode", keys::defaultStudyMode, std::nullopt, v(StudySessionMode::mixedStudy)},
        ReadCase {"defaultStudyMode", keys::defaultStudyMode, json("offlineBookStudy"),
            v(StudySessionMode::offlineBookStudy)},
        ReadCase {"defaultStudyMode", keys::defaultStudyMode, json("bookStudy"),
            v(StudySessionMode::computerBased)},
        ReadCase {
            "lastTimingMode", keys::lastTimingMode, json("open_ended"), v(SessionTimingMode::openEnded)},
        ReadCase {"lastTimingMode", keys::lastTimingMode, json("openEnded"), v(SessionTimingMode::timer)},
        ReadCase {"longSleep", keys::longSleep, json(0), v(LongSleepPreference::never)},
        ReadCase {"longSleep", keys::longSleep, json(300), v(LongSleepPreference::fiveMinutes)},
        ReadCase {"longSleep", keys::longSleep, json(600), v(LongSleepPreference::tenMinutes)},
        ReadCase {"longSleep", keys::longSleep, json(900), v(LongSleepPreference::tenMinutes)},
        ReadCase {"longSleep", keys::longSleep, json(1800), v(LongSleepPreference::thirtyMinutes)},
        ReadCase {"longSleep", keys::longSleep, json(300.0), v(LongSleepPreference::tenMinutes)},
        ReadCase {"longSleep", keys::longSleep, json("0"), v(LongSleepPreference::tenMinutes)},
        // Booleans: plain ones are false unless true is stored; stored-only
        // ones keep their default unless a Boolean is stored
        ReadCase {"launchAtLogin", keys::launchAtLogin, json(true), v(true)},
        ReadCase {"launchAtLogin", keys::launchAtLogin, json("true"), v(false)},
        ReadCase {"launchAtLogin", keys::launchAtLogin, json(1), v(false)},
        ReadCase {"browserTrackingEnabled", keys::browserTrackingEnabled, std::nullopt, v(true)},
        ReadCase {"browserTrackingEnabled", keys::browserTrackingEnabled, json(false), v(false)},
        ReadCase {"browserTrackingEnabled", keys::browserTrackingEnabled, json(0), v(true)},
        ReadCase {"manualPDFLabelsEnabled", keys::manualPDFLabelsEnabled, json("no"), v(true)},
        ReadCase {"sessionCelebrationsEnabled", keys::sessionCelebrationsEnabled, json(false), v(false)},
        ReadCase {"insightsAIPhrasingEnabled", keys::insightsAIPhrasingEnabled, json(1), v(false)},
        // integers
        ReadCase {"onboardingCompletedVersion", keys::onboardingCompletedVersion, json(3), v(qint64(3))},
        ReadCase {"onboardingCompletedVersion", keys::onboardingCompletedVersion, json("1"), v(qint64(0))},
        ReadCase {"onboardingLastStep", keys::onboardingLastStep, json(2.5), v(qint64(0))},
        ReadCase {"dailyStudyGoalMinutes", keys::dailyStudyGoalMinutes, json(0), v(qint64(0))},
        ReadCase {"dailyStudyGoalMinutes", keys::dailyStudyGoalMinutes, json(-5), v(qint64(1))},
        ReadCase {"dailyStudyGoalMinutes", keys::dailyStudyGoalMinutes, json(1000), v(qint64(720))},
        ReadCase {"dailyStudyGoalMinutes", keys::dailyStudyGoalMinutes, json(90), v(qint64(90))},
        // texts
        ReadCase {
            "defaultSubject", keys::defaultSubject, json(std::string(200, 'a')), v(repeated(u'a', 200))},
        ReadCase {"defaultGoal", keys::defaultGoal, json(std::string(300, 'g')), v(repeated(u'g', 300))},
        ReadCase {"defaultGoal", keys::defaultGoal, json(12), v(QString())},
        ReadCase {
            "firstName", keys::firstName, json("  Ada \n   Lovelace "), v(QStringLiteral("Ada Lovelace"))},
        ReadCase {"firstName", keys::firstName, json(std::string(50, 'n')), v(repeated(u'n', 40))},
        ReadCase {"insightsAIProviderIdentifier", keys::insightsAIProviderIdentifier, json("openai"),
            v(QStringLiteral("none"))}));

// Key code and modifiers lie under two separate keys, so either can be missing or malformed on its
// own.
struct HotkeyCase
{
    std::optional<json> keyCode;
    std::optional<json> modifiers;
    GlobalHotkeyBinding expected;
};

class HotkeyReadTest : public testing::TestWithParam<HotkeyCase>
{ };

// Both halves are stored before the store is built, since validation happens on the pair as a
// whole at construction.
TEST_P(HotkeyReadTest, ValidatesTheStoredPair)
{
    const auto& c = GetParam();
    InMemoryUserDefaults defaults;
    if (c.keyCode)
        defaults.setValue(keys::globalHotkeyKeyCode, *c.keyCode);
    if (c.modifiers)
        defaults.setValue(keys::globalHotkeyModifiers, *c.modifiers);
    PreferencesStore store(defaults);
    EXPECT_EQ(store.globalHotkey(), c.expected);
}

// Key code 1 with modifiers 0x300, the pair that any unusable stored pair is replaced with.
constexpr GlobalHotkeyBinding defaultHotkey = GlobalHotkeyBinding::defaultBinding();

// The fallback replaces the pair as a whole: key 2 without stored modifiers gives the default key
// too, not key 2 with default modifiers. Extra mask bits do not disqualify a pair, and they are
// kept, as 0x500 shows. Negative numbers are refused before any narrowing; -256 cast to 32 bits
// would be 0xFFFFFF00, which contains valid modifier bits.
INSTANTIATE_TEST_SUITE_P(Pairs, HotkeyReadTest,
    testing::Values(HotkeyCase {std::nullopt, std::nullopt, defaultHotkey},
        HotkeyCase {json(2), json(0), defaultHotkey}, // no modifier
        HotkeyCase {json(0), json(0x100), defaultHotkey}, // key code 0 is no supported key
        HotkeyCase {json(49), json(0x100), GlobalHotkeyBinding {49, 0x100}},
        HotkeyCase {json(2), std::nullopt, defaultHotkey},
        HotkeyCase {json(2), json(0x500), GlobalHotkeyBinding {2, 0x500}},
        HotkeyCase {json(106), json(0x1800), GlobalHotkeyBinding {106, 0x1800}},
        HotkeyCase {json(-1), json(0x100), defaultHotkey}, HotkeyCase {json(2), json(-256), defaultHotkey},
        HotkeyCase {json("2"), json(0x100), defaultHotkey},
        HotkeyCase {json(2.0), json(0x100), defaultHotkey},
        // Beyond 32 bits: cutting would give command (0x100) or key 1 (S).
        HotkeyCase {json(2), json(0x100000100LL), defaultHotkey},
        HotkeyCase {json(0x100000002LL), json(0x100), defaultHotkey},
        HotkeyCase {json(std::numeric_limits<std::uint64_t>::max()), json(0x100), defaultHotkey}));

// An unsupported code gives no name here, whereas displayString() shows a question mark for it.
TEST(GlobalHotkeyBindingTest, KeyNamesOfTheSupportedKeys)
{
    const std::vector<std::pair<std::uint32_t, const char*>> table {{1, "S"}, {2, "D"}, {3, "F"}, {35, "P"},
        {15, "R"}, {17, "T"}, {18, "1"}, {19, "2"}, {20, "3"}, {49, "Space"}, {105, "F13"}, {107, "F14"},
        {113, "F15"}, {106, "F16"}};
    for (const auto& [code, name] : table)
        EXPECT_EQ(GlobalHotkeyBinding::keyName(code), QString::fromLatin1(name)) << code;
    // Most of these are direct neighbours of supported codes, such as 48 and 50 around Space at
    // 49, so a lookup by range instead of by exact code would be caught.
    for (const std::uint32_t code : {0u, 4u, 36u, 48u, 50u, 104u, 114u, 0xFFFFFFFFu})
        EXPECT_EQ(GlobalHotkeyBinding::keyName(code), std::nullopt) << code;
}

// One assignment, with the notifications and the single logged operation that must follow from it.
struct WriteCase
{
    const char* property;
    QVariant assigned;
    // Holds two values when normalisation changes the assigned one and one value when it does not.
    // It must not be empty, as its last entry is also taken as the property's final value.
    QVariantList notified; // values observers hear, in order
    QString key;
    std::optional<json> stored; // nothing: the key is removed
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.property << " = " << abbreviated(c.assigned.toString().toStdString());
}

class PreferenceWriteTest : public testing::TestWithParam<WriteCase>
{ };

// An assignment passes through two stages: the raw value is set and announced, then the normalised
// value, if different, is set and announced as well. Only the outcome reaches the defaults, so the
// log holds one operation even when two notifications were sent.
TEST_P(PreferenceWriteTest, NormalisesNotifiesAndWritesOnlyTheNormalisedValue)
{
    const auto& c = GetParam();
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    auto spy = spyOn(store, c.property);

    // setProperty() returns false for a name that is not a declared property, or for a value that
    // cannot be converted to its type, so a faulty row stops here.
    ASSERT_TRUE(store.setProperty(c.property, c.assigned));

    EXPECT_EQ(firstArguments(*spy), c.notified);
    EXPECT_EQ(read(store, c.property), c.notified.last());
    // Has to stop the test on failure, because first() below needs a non-empty log.
    ASSERT_EQ(defaults.log().size(), 1);
    // A row without a stored value expects a removal, logged with a null value: a firstName of
    // three spaces is normalised to nothing, and its key is removed instead of being written as an
    // empty text.
    if (c.stored)
        EXPECT_EQ(defaults.log().first(), (Op {Op::Kind::set, c.key, *c.stored}));
    else
        EXPECT_EQ(defaults.log().first(), (Op {Op::Kind::remove, c.key, nullptr}));
}

// For defaultDuration, 45 is announced as 45 and then as 60, and 60 is written; 600 is within
// range and is announced once. Infinity is not clamped to the upper limit of 86400 but replaced by
// the default of 1500. Unlike on reading, subject and goal are cut here, to 120 and 240
// characters. NaN has a test of its own, because it is unequal to itself and could not be matched
// in a list of announced values.
INSTANTIATE_TEST_SUITE_P(KeyTable, PreferenceWriteTest,
    testing::Values(
        WriteCase {"defaultDuration", v(45.0), {v(45.0), v(60.0)}, keys::defaultDuration, json(60.0)},
        WriteCase {
            "defaultDuration", v(90000.0), {v(90000.0), v(86400.0)}, keys::defaultDuration, json(86400.0)},
        WriteCase {"defaultDuration", v(std::numeric_limits<double>::infinity()),
            {v(std::numeric_limits<double>::infinity()), v(1500.0)}, keys::defaultDuration, json(1500.0)},
        WriteCase {"defaultDuration", v(600.0), {v(600.0)}, keys::defaultDuration, json(600.0)},
        WriteCase {"passiveStudyPromptThreshold", v(100.0), {v(100.0), v(300.0)},
            keys::passiveStudyPromptThreshold, json(300.0)},
        WriteCase {"inactivityThreshold", v(5000.0), {v(5000.0), v(1800.0)}, keys::inactivityThreshold,
            json(1800.0)},
        WriteCase {"dailyStudyGoalMinutes", v(qint64(-5)), {v(qint64(-5)), v(qint64(1))},
            keys::dailyStudyGoalMinutes, json(1)},
        WriteCase {"dailyStudyGoalMinutes", v(qint64(1000)), {v(qint64(1000)), v(qint64(720))},
            keys::dailyStudyGoalMinutes, json(720)},
        WriteCase {
            "dailyStudyGoalMinutes", v(qint64(0)), {v(qint64(0))}, keys::dailyStudyGoalMinutes, json(0)},
        WriteCase {"defaultSubject", v(repeated(u'b', 130)), {v(repeated(u'b', 130)), v(repeated(u'b', 120))},
            keys::defaultSubject, json(std::string(120, 'b'))},
        WriteCase {"defaultGoal", v(repeated(u'g', 250)), {v(repeated(u'g', 250)), v(repeated(u'g', 240))},
            keys::defaultGoal, json(std::string(240, 'g'))},
        WriteCase {"firstName", v(QStringLiteral("   ")), {v(QStringLiteral("   ")), v(QString())},
            keys::firstName, std::nullopt},
        WriteCase {"firstName", v(QStringLiteral(" Ada  Lovelace")),
            {v(QStringLiteral(" Ada  Lovelace")), v(QStringLiteral("Ada Lovelace"))}, keys::firstName,
            json("Ada Lovelace")},
        WriteCase {"firstName", v(repeated(u'n', 50)), {v(repeated(u'n', 50)), v(repeated(u'n', 40))},
            keys::firstName, json(std::string(40, 'n'))},
        WriteCase {"insightsAIProviderIdentifier", v(QStringLiteral("openai")),
            {v(QStringLiteral("openai")), v(QStringLiteral("none"))}, keys::insightsAIProviderIdentifier,
            json("none")},
        WriteCase {"appearance", v(QuellmarchAppearance::dark), {v(QuellmarchAppearance::dark)},
            keys::appearance, json("dark")},
        WriteCase {"longSleep", v(LongSleepPreference::never), {v(LongSleepPreference::never)},
            keys::longSleep, json(0)},
        WriteCase {"longSleep", v(LongSleepPreference::thirtyMinutes),
            {v(LongSleepPreference::thirtyMinutes)}, keys::longSleep, json(1800)},
        WriteCase {"lastTimingMode", v(SessionTimingMode::openEnded), {v(SessionTimingMode::openEnded)},
            keys::lastTimingMode, json("open_ended")},
        WriteCase {"defaultStudyMode", v(StudySessionMode::offlineBookStudy),
            {v(StudySessionMode::offlineBookStudy)}, keys::defaultStudyMode, json("offlineBookStudy")},
        // Unchanged values are written too.
        WriteCase {"startHidden", v(false), {v(false)}, keys::startHidden, json(false)},
        WriteCase {"browserTrackingEnabled", v(true), {v(true)}, keys::browserTrackingEnabled, json(true)},
        WriteCase {"onboardingLastStep", v(qint64(7)), {v(qint64(7))}, keys::onboardingLastStep, json(7)}));

TEST(PreferencesStoreTest, StoredTextLongerThanTheCutReadsInFullAndIsCutOnTheNextAssignment)
{
    InMemoryUserDefaults defaults;
    // Written straight to the defaults, since assigning through the store would already cut the
    // text to 120.
    defaults.setString(keys::defaultSubject, repeated(u'x', 200));
    PreferencesStore store(defaults);
    ASSERT_EQ(store.defaultSubject().size(), 200);
    // Assigning a property its own value is not a no-op: it runs the normalisation and the write
    // again, which is what shortens the old text.
    store.setDefaultSubject(store.defaultSubject());
    EXPECT_EQ(defaults.stringValue(keys::defaultSubject), repeated(u'x', 120));
}

TEST(PreferencesStoreTest, LengthCutsCountUserPerceivedCharacters)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    // "e" with a combining acute accent: two code units, one character.
    const QString accented = QStringLiteral("e\u0301");
    // 45 characters of two code units each, 90 units in all, which is over the limit of 40
    // characters for firstName.
    QString name;
    for (int i = 0; i < 45; ++i)
        name += accented;
    store.setFirstName(name);
    // 40 characters at two units each make 80. A cut that counted code units would leave 40 units,
    // only 20 of the characters, and with an odd limit could part a letter from its accent.
    EXPECT_EQ(store.firstName().size(), 80);
    EXPECT_EQ(store.firstName(), name.left(80));
}

TEST(PreferencesStoreTest, NotANumberAssignedStoresTheDefault)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    // Clamping by comparison cannot catch NaN, as every ordered comparison with it is false, so it
    // needs the same not-finite check that infinity gets.
    store.setDefaultDuration(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(store.defaultDuration(), 1500.0);
    EXPECT_EQ(defaults.value(keys::defaultDuration), json(1500.0));
}

TEST(PreferencesStoreTest, HotkeyIsWrittenAsTwoIntegersKeyCodeFirstWithoutValidation)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    // Unusable on both counts, with no supported key and no modifier, so any validation in the
    // setter would show up in the log or the getter.
    store.setGlobalHotkey(GlobalHotkeyBinding {0, 0});
    const QList<Op> expected {
        Op {Op::Kind::set, keys::globalHotkeyKeyCode, json(0)},
        Op {Op::Kind::set, keys::globalHotkeyModifiers, json(0)},
    };
    // The comparison fixes the order as well: key code first, then modifiers, with nothing else
    // written.
    EXPECT_EQ(defaults.log(), expected);
    EXPECT_EQ(store.globalHotkey(), (GlobalHotkeyBinding {0, 0}));
    // Only the next construction falls back to the default.
    EXPECT_EQ(PreferencesStore(defaults).globalHotkey(), GlobalHotkeyBinding::defaultBinding());
}

// The message lives only in the running store. Observers are told about a change, but the defaults
// see no operation.
TEST(PreferencesStoreTest, HotkeyStatusMessageIsNeverStored)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    EXPECT_EQ(store.globalHotkeyStatusMessage(), std::nullopt);
    QList<std::optional<QString>> heard;
    // Without a context object the lambda is called directly during the emission, so the list is
    // already filled when the setter returns.
    QObject::connect(&store, &PreferencesStore::globalHotkeyStatusMessageChanged,
        [&](const std::optional<QString>& m) { heard.append(m); });
    store.setGlobalHotkeyStatusMessage(QStringLiteral("The shortcut is already in use."));
    EXPECT_EQ(heard.size(), 1);
    EXPECT_TRUE(defaults.log().isEmpty());
}

TEST(PreferencesStoreTest, ObserversReadTheAssignedValueBeforeTheNormalisedOne)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    // Collects what the getter returns while the signal is being emitted, not the signal's
    // argument, to show that the store already holds the value it announces.
    QList<double> seenByGetter;
    QObject::connect(&store, &PreferencesStore::defaultDurationChanged,
        [&](double) { seenByGetter.append(store.defaultDuration()); });
    // The slot runs twice inside this call: first the getter returns 45, then 60 once the lower
    // limit has been applied.
    store.setDefaultDuration(45);
    EXPECT_EQ(seenByGetter, (QList<double> {45.0, 60.0}));
    EXPECT_EQ(defaults.log().size(), 1);
}

// Goes through three states: all switches off, only the duration switch on, and then all three on.
TEST(PreferencesStoreTest, RememberSessionDetailsHonoursEachSwitch)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);

    // With the switches at their default of off, the details are dropped without a write, and the
    // duration stays at 1500.
    store.rememberSessionDetails(QStringLiteral("Chemistry"), QStringLiteral("Chapter 4"), 3000.0);
    EXPECT_TRUE(defaults.log().isEmpty());
    EXPECT_EQ(store.defaultSubject(), QString());
    EXPECT_EQ(store.defaultDuration(), 1500.0);

    store.setRememberLastDuration(true);
    // Turning on a switch is itself written, so the log is cleared before the call under test.
    defaults.clearLog();
    // No duration is passed, so the one switch that is on has nothing to remember; subject and
    // goal are held back by their own switches.
    store.rememberSessionDetails(QStringLiteral("Chemistry"), QStringLiteral("Chapter 4"), std::nullopt);
    EXPECT_TRUE(defaults.log().isEmpty());
    EXPECT_EQ(store.defaultDuration(), 1500.0);

    store.setRememberLastSubject(true);
    store.setRememberLastGoal(true);
    defaults.clearLog();
    // Remembered values go through the same normalisation as assigned ones: 150 letters are cut to
    // 120 and 30 seconds are raised to 60.
    store.rememberSessionDetails(repeated(u's', 150), QStringLiteral("Chapter 4"), 30.0);
    EXPECT_EQ(store.defaultSubject(), repeated(u's', 120));
    EXPECT_EQ(store.defaultGoal(), QStringLiteral("Chapter 4"));
    EXPECT_EQ(store.defaultDuration(), 60.0);
    // Fixes the order of the writes: subject, goal, duration.
    const QList<Op> expected {
        Op {Op::Kind::set, keys::defaultSubject, json(std::string(120, 's'))},
        Op {Op::Kind::set, keys::defaultGoal, json("Chapter 4")},
        Op {Op::Kind::set, keys::defaultDuration, json(60.0)},
    };
    EXPECT_EQ(defaults.log(), expected);
}

TEST(PreferencesStoreTest, ASetupTestSessionIsNeverRememberedNorOfferedFromAnOlderStore)
{
    // Kept from a real session; the setup test that follows leaves it alone.
    for (const QString& setup : {QStringLiteral("Vantorelle Setup"), QStringLiteral("  vantorelle setup 2 "),
             QStringLiteral("Browser setup diagnostic")}) {
        SCOPED_TRACE(setup.toStdString());
        InMemoryUserDefaults defaults;
        PreferencesStore store(defaults);
        // All three switches are on, so whatever is left unremembered below is due to the subject
        // and not to a switch.
        store.setRememberLastSubject(true);
        store.setRememberLastGoal(true);
        store.setRememberLastDuration(true);
        store.rememberSessionDetails(QStringLiteral("Chemistry"), QStringLiteral("Chapter 4"), 3000.0);
        defaults.clearLog();
        // The subject decides for the whole session: goal and duration are dropped along with it,
        // though neither is unusual in itself. The three subjects show that letter case and
        // surrounding spaces make no difference.
        store.rememberSessionDetails(setup, QStringLiteral("Verify local activity tracking"), 60.0);
        EXPECT_EQ(store.defaultSubject(), QStringLiteral("Chemistry"));
        EXPECT_EQ(store.defaultGoal(), QStringLiteral("Chapter 4"));
        EXPECT_EQ(store.defaultDuration(), 3000.0);
        EXPECT_TRUE(defaults.log().isEmpty());
    }

    // A store that already holds the setup test's subject offers none; any
    // other subject still reads as stored.
    const struct
    {
        // The subject lies in the defaults before the store is built, as if an earlier run had
        // remembered it. The row ending in "Setups" shows that merely starting with a matching
        // text is not enough.
        const char* stored;
        const char* offered;
    } cases[] = {
        {"Vantorelle Setup", ""},
        {"VANTORELLE SETUP", ""},
        {"Setup diagnostic run", ""},
        {"Vantorelle Setups", "Vantorelle Setups"},
        {"Organic chemistry", "Organic chemistry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        InMemoryUserDefaults defaults;
        defaults.setString(keys::defaultSubject, QString::fromUtf8(c.stored));
        defaults.setBool(keys::rememberLastSubject, true);
        const PreferencesStore store(defaults);
        EXPECT_EQ(store.defaultSubject(), QString::fromUtf8(c.offered));
    }
}

// Every key the store owns, holding a value other than its default.
void fillWithNonDefaults(UserDefaults& d)
{
    // Writes to the defaults directly, so the values arrive as given, with neither the store's
    // normalisation nor its notifications.
    d.setBool(keys::launchAtLogin, true);
    d.setBool(keys::startHidden, true);
    d.setString(keys::appearance, QStringLiteral("dark"));
    d.setNumber(keys::defaultDuration, 3600);
    d.setBool(keys::rememberLastDuration, true);
    d.setString(keys::defaultSubject, QStringLiteral("Physics"));
    d.setBool(keys::rememberLastSubject, true);
    d.setString(keys::defaultGoal, QStringLiteral("Problems"));
    d.setBool(keys::rememberLastGoal, true);
    d.setNumber(keys::inactivityThreshold, 300);
    d.setString(keys::defaultStudyMode, QStringLiteral("computerBased"));
    d.setString(keys::lastTimingMode, QStringLiteral("open_ended"));
    d.setNumber(keys::passiveStudyPromptThreshold, 900);
    d.setBool(keys::hasSeenPassiveStudyIntroduction, true);
    d.setBool(keys::globalHotkeyEnabled, true);
    d.setInteger(keys::globalHotkeyKeyCode, 49);
    d.setInteger(keys::globalHotkeyModifiers, 0x1000);
    d.setInteger(keys::longSleep, 0);
    d.setBool(keys::notificationsEnabled, true);
    d.setBool(keys::notificationsIncludeSubject, true);
    d.setBool(keys::browserTrackingEnabled, false);
    d.setBool(keys::hostnameTrackingEnabled, false);
    d.setBool(keys::localPDFDetectionEnabled, false);
    d.setBool(keys::manualPDFLabelsEnabled, false);
    d.setBool(keys::pauseAllBrowserTracking, true);
    d.setInteger(keys::onboardingCompletedVersion, 1);
    d.setInteger(keys::onboardingLastStep, 9);
    d.setString(keys::firstName, QStringLiteral("Ada"));
    d.setInteger(keys::dailyStudyGoalMinutes, 90);
    d.setBool(keys::sessionCelebrationsEnabled, false);
    d.setStringList(keys::celebratedSessionIDs, {QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001")});
    d.setString(keys::dailyGoalAcknowledgement, QStringLiteral("1-2026-3-5-90"));
    d.setBool(keys::insightsAIPhrasingEnabled, true);
    d.setString(keys::insightsAIProviderIdentifier, QStringLiteral("none"));
}

TEST(PreferencesStoreTest, ResetAllRemovesExactlyItsKeysInOrderAndWritesTheDefaultsBack)
{
    InMemoryUserDefaults defaults;
    fillWithNonDefaults(defaults);
    // Keys of other parts of the app survive a reset.
    defaults.setInteger(QStringLiteral("metrics.derivedRevision"), 1);
    defaults.setString(QStringLiteral("receipt.theme"), QStringLiteral("dark"));
    // 34 keys of the store plus the two foreign ones above. A key added to the store has to be
    // added to the helper too, and then this count and the 34 used below change with it.
    ASSERT_EQ(defaults.keys().size(), 36);

    PreferencesStore store(defaults);
    // Makes sure the store has taken up the filled values, so that the reset has something to
    // undo.
    ASSERT_TRUE(store.launchAtLogin());
    store.setGlobalHotkeyStatusMessage(QStringLiteral("In use"));
    defaults.clearLog();

    store.resetAll();

    // First the 34 removals, in the listed order.
    ASSERT_GE(defaults.log().size(), 34);
    // The log goes on after these entries with the defaults being written back, so only its
    // beginning is compared with the key list.
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(
            defaults.log().at(i), (Op {Op::Kind::remove, keys::all[static_cast<std::size_t>(i)], nullptr}));

    // The two foreign keys and 31 of the store's 34. Missing are firstName, celebratedSessionIDs
    // and dailyGoalAcknowledgement, which the reset removes without writing anything back. An
    // empty subject or goal, by contrast, is written as an empty text.
    const std::map<QString, json> expected {
        {keys::launchAtLogin, false},
        {keys::startHidden, false},
        {keys::appearance, "system"},
        {keys::defaultDuration, 1500.0},
        {keys::rememberLastDuration, false},
        {keys::defaultSubject, ""},
        {keys::rememberLastSubject, false},
        {keys::defaultGoal, ""},
        {keys::rememberLastGoal, false},
        {keys::inactivityThreshold, 90.0},
        {keys::defaultStudyMode, "mixedStudy"},
        {keys::lastTimingMode, "timer"},
        {keys::passiveStudyPromptThreshold, 300.0},
        {keys::hasSeenPassiveStudyIntroduction, false},
        {keys::globalHotkeyEnabled, false},
        {keys::globalHotkeyKeyCode, 1},
        {keys::globalHotkeyModifiers, 0x300},
        {keys::longSleep, 600},
        {keys::notificationsEnabled, false},
        {keys::notificationsIncludeSubject, false},
        {keys::browserTrackingEnabled, true},
        {keys::hostnameTrackingEnabled, true},
        {keys::localPDFDetectionEnabled, true},
        {keys::manualPDFLabelsEnabled, true},
        {keys::pauseAllBrowserTracking, false},
        {keys::onboardingCompletedVersion, 0},
        {keys::onboardingLastStep, 0},
        {keys::dailyStudyGoalMinutes, 0},
        {keys::sessionCelebrationsEnabled, true},
        {keys::insightsAIPhrasingEnabled, false},
        {keys::insightsAIProviderIdentifier, "none"},
        {QStringLiteral("metrics.derivedRevision"), 1},
        {QStringLiteral("receipt.theme"), "dark"},
    };
    std::map<QString, json> actual;
    for (const auto& key : defaults.keys())
        actual[key] = *defaults.value(key);
    // Equality alone is not enough, since nlohmann::json compares numbers across their kinds: an
    // integer 1500 would pass for 1500.0. The loop that follows therefore compares the types as
    // well.
    EXPECT_EQ(actual, expected);
    for (const auto& stored : actual) {
        // Keep the JSON types: a Boolean is never an integer and so on.
        EXPECT_EQ(stored.second.type(), expected.at(stored.first).type()) << stored.first.toStdString();
    }

    // Every property holds its default, as a fresh store over empty defaults would.
    InMemoryUserDefaults empty;
    PreferencesStore fresh(empty);
    const QMetaObject* meta = store.metaObject();
    // Starts at propertyOffset() to leave out what is inherited from QObject, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const char* name = meta->property(i).name();
        // Skipped because the reset leaves it alone: it is still set in this store and was never
        // set in the fresh one.
        if (QByteArray(name) == "globalHotkeyStatusMessage")
            continue;
        EXPECT_EQ(store.property(name), fresh.property(name)) << name;
    }
    // Not part of the reset.
    EXPECT_EQ(store.globalHotkeyStatusMessage(), QStringLiteral("In use"));
}

TEST(PreferencesStoreTest, ResetAllTellsObserversInTheResetOrder)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    QStringList heard;
    // Each signal has its own slot, so the order in the list comes from the order of emission and
    // not from the order of these connections.
    QObject::connect(&store, &PreferencesStore::defaultGoalChanged, [&] { heard << QStringLiteral("goal"); });
    QObject::connect(&store, &PreferencesStore::inactivityThresholdChanged,
        [&] { heard << QStringLiteral("inactivity"); });
    QObject::connect(
        &store, &PreferencesStore::defaultStudyModeChanged, [&] { heard << QStringLiteral("studyMode"); });
    QObject::connect(&store, &PreferencesStore::insightsAIProviderIdentifierChanged,
        [&] { heard << QStringLiteral("provider"); });
    // The store already holds its defaults here, and still each of the four signals is heard
    // exactly once: a reset announces values even when they do not change.
    store.resetAll();
    EXPECT_EQ(heard,
        (QStringList {QStringLiteral("goal"), QStringLiteral("inactivity"), QStringLiteral("studyMode"),
            QStringLiteral("provider")}));
}

TEST(PreferencesStoreTest, EveryPropertyHasAGetterSetterAndChangeSignal)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    const QMetaObject* meta = store.metaObject();
    // Counts only the properties declared by the store itself. Adding or removing one means
    // changing this number.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 32);
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // The table tests depend on both: setProperty() needs a writable property, and spyOn()
        // needs its change signal.
        EXPECT_TRUE(p.isWritable()) << p.name();
        EXPECT_TRUE(p.hasNotifySignal()) << p.name();
    }
}

} // namespace
