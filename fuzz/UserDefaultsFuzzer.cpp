// The user-defaults file fed as one input, read from a real folder, then read
// through the preferences as the app does at launch. Beyond "no crash": the
// file is judged by its JSON shape and version, a file that is not read is
// left exactly as it was, a damaged one is moved aside whole, every value
// read keeps its JSON type, the preferences stay in their ranges, and what
// was read is written back and read again unchanged.
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/FileUserDefaults.h"
#include "fuzz/support/FuzzSupport.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

using namespace fuzzsupport;
using nlohmann::json;
using State = FileUserDefaults::LoadState;

namespace {

// The expected load state is worked out here from the raw bytes with a separate JSON parse, then
// compared with what FileUserDefaults reports for the same bytes on disk. The entry point takes
// folder snapshots around loading, reading and writing, so each stage is answerable for its own
// changes. Values read after a load are kept in a map, one key is set, and a second instance
// reopens the folder to compare. The order of tests matters: size comes before parsing, and
// version before values, so an oversized or other-version file is never expected to be moved aside
// for its contents.
State expectedState(const QByteArray& input)
{
    if (input.size() > FileUserDefaults::maximumFileSize)
        return State::refused;
    const json document = json::parse(input.constBegin(), input.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return State::movedAside;
    const auto version = document.find("formatVersion");
    if (version == document.end() || !version->is_number_integer())
        return State::movedAside;
    if (version->get<std::int64_t>() != FileUserDefaults::currentFormatVersion)
        return State::unsupportedVersion;
    const auto values = document.find("values");
    if (values == document.end() || !values->is_object())
        return State::movedAside;
    return State::loaded;
}

// Every typed read agrees with the value's JSON type.
void checkTypedReads(const FileUserDefaults& defaults, const QByteArray& input)
{
    // Comparing has_value() with the type test works both ways: a read must succeed on its own
    // type and fail on others. The integer 5 must answer as both integer and number, while 5.5
    // answers only as a number.
    for (const QString& key : defaults.keys()) {
        const std::optional<json> value = defaults.value(key);
        require(value.has_value(), "every listed key has its value", input);
        require(defaults.boolValue(key).has_value() == value->is_boolean(),
            "a Boolean reads only as a Boolean", input);
        require(defaults.integerValue(key).has_value() == value->is_number_integer(),
            "an integer reads only as an integer", input);
        require(defaults.numberValue(key).has_value() == value->is_number(),
            "a number reads only as a number", input);
        require(defaults.stringValue(key).has_value() == value->is_string(), "a text reads only as a text",
            input);
        // Checked in one direction only: an array such as ["a", 1] may give no list, but a list
        // that is returned must come from an array and have as many items.
        if (const auto list = defaults.stringListValue(key))
            require(value->is_array() && list->size() == static_cast<qsizetype>(value->size()),
                "a list of texts reads only from an array of texts", input);
    }
}

void checkPreferences(FileUserDefaults& defaults, const QByteArray& input)
{
    const PreferencesStore p(defaults);
    // Both ends are included, and a NaN fails because its comparisons are false.
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    require(within(p.defaultDuration(), PreferencesStore::defaultDurationMinimum,
                PreferencesStore::defaultDurationMaximum)
            && within(p.passiveStudyPromptThreshold(), PreferencesStore::passiveStudyPromptThresholdMinimum,
                PreferencesStore::passiveStudyPromptThresholdMaximum)
            && within(p.inactivityThreshold(), PreferencesStore::inactivityThresholdMinimum,
                PreferencesStore::inactivityThresholdMaximum)
            && within(static_cast<double>(p.dailyStudyGoalMinutes()), 0,
                PreferencesStore::dailyStudyGoalMaximumMinutes),
        "the preferences read stay in their ranges", input);
    require(GlobalHotkeyBinding::keyName(p.globalHotkey().keyCode).has_value(),
        "the hot key read is a supported key", input);
    // Normalising the name a second time must change nothing.
    require(p.firstName() == PreferencesStore::normalizedName(p.firstName()),
        "the first name read is normalised", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    const QString folder = Sandbox::instance().path(QStringLiteral("config"));
    resetFolder(folder);
    writeFile(folder + QLatin1Char('/') + QLatin1String(FileUserDefaults::fileName), input);
    // Loading happens in the constructor below, so this snapshot has to come before it.
    const Tree before = snapshot(folder);

    const State expected = expectedState(input);
    FileUserDefaults defaults(folder);
    const Tree afterLoad = snapshot(folder);
    require(defaults.loadState() == expected, "the file is judged by its shape and version", input);

    if (expected == State::movedAside) {
        static const QRegularExpression asideName(
            QStringLiteral("^user-defaults-v1\\.corrupt-\\d+(-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}"
                           "-[0-9A-F]{12})?\\.json$"));
        // Must hold before the first entry is taken from the tree.
        require(afterLoad.size() == 1, "a damaged file is moved aside and nothing else changes",
            describeDifference(before, afterLoad));
        const auto& [name, entry] = *afterLoad.begin();
        // The time is matched as any run of digits because no fixed clock is passed in here, and
        // the UUID after it is optional.
        require(asideName.match(QString::fromLatin1(name)).hasMatch() && entry.bytes == input,
            "a damaged file is moved aside whole", name);
        require(defaults.keys().isEmpty(), "a damaged file gives no values", input);
    } else {
        // Covers the loaded, unsupported and refused states alike.
        require(afterLoad == before, "reading the file leaves it as it was",
            describeDifference(before, afterLoad));
    }

    // Stays empty unless the file loaded, so after a damaged file the written one must hold just
    // the key set below.
    std::map<QString, json> read;
    if (expected == State::loaded) {
        // The loaded state already proves that this parse succeeds and that "values" exists, which
        // operator[] on a const object requires.
        const json document = json::parse(input.constBegin(), input.constEnd());
        const json& values = document["values"];
        QStringList keys;
        for (auto it = values.begin(); it != values.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        // JSON objects iterate in UTF-8 byte order, while QString sorts by UTF-16 units. The two
        // differ for characters beyond U+FFFF, so the keys are sorted again before comparing.
        keys.sort();
        keys.removeDuplicates();
        require(defaults.keys() == keys, "every stored key is read", input);
        for (const QString& key : keys)
            read[key] = *defaults.value(key);
    }
    checkTypedReads(defaults, input);
    checkPreferences(defaults, input);
    // Compared with the snapshot after loading, not the first one, because a damaged file has
    // already been moved by then.
    require(snapshot(folder) == afterLoad, "reading the preferences writes nothing", input);

    // One change: a file the store owns is rewritten with every value kept;
    // one it does not own is never touched.
    const Tree beforeWrite = snapshot(folder);
    defaults.setBool(QStringLiteral("fuzz.changed"), true);
    if (defaults.isReadOnly()) {
        require(snapshot(folder) == beforeWrite,
            "a file of another version or a refused one is never written", input);
    } else {
        // A second instance has to read from disk, so the values held in memory by the first
        // cannot hide a bad write.
        FileUserDefaults reopened(folder);
        require(reopened.loadState() == State::loaded, "a written file reads again", input);
        // Replaces any value the input itself gave this key, as setBool did.
        read[QStringLiteral("fuzz.changed")] = true;
        QStringList keys;
        for (const auto& [key, value] : read) {
            keys.append(key);
            require(reopened.value(key) == value, "every value is written back as it was read", key.toUtf8());
        }
        // The loop finds lost or altered values; this finds extra ones. The map iterates in
        // QString order, so its keys are already sorted.
        require(reopened.keys() == keys, "the written file holds exactly the values read", input);
    }

    require(
        Sandbox::instance().holdsOnly({QStringLiteral("config")}), "nothing is written outside the folder");
    return 0;
}
