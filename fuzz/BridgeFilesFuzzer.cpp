// The bridge's file readers fed the bytes of one file: the inbox envelope,
// the app's state, the preferences, a command and a readiness record. Each
// decoder must read back what it writes; then the same bytes go into a real
// bridge folder as each of the five files, and each store reader must come
// to the verdict the file's rules give, change only what it consumes, and
// never reach outside the folder.
#include "bridge/BrowserBridgeStore.h"
#include "common/values/Uuid.h"
#include "fuzz/support/FuzzSupport.h"

#include <nlohmann/json.hpp>

using namespace fuzzsupport;
using namespace bridge;

namespace {

// A fixed time keeps the age checks repeatable: the same input gets the same verdict in every run.
const Date now = Date::fromUnixSeconds(1767225600.0); // 2026-01-01 00:00:00 UTC
const QString token = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QUuid session = QUuid::fromString(u"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b");
const QString chrome = QStringLiteral("com.google.Chrome");
constexpr double commandMaximumAge = 60.0;
constexpr double readinessMaximumAge = 10.0;

// A decoded record encodes to bytes that decode to the same record.
template<typename T> std::optional<T> roundTrip(const QByteArray& input, const char* invariant)
{
    auto decoded = T::decode(input);
    if (!decoded)
        return std::nullopt;
    const auto again = T::decode(decoded->encoded());
    // Records are compared, not bytes, because the input may be written differently from the
    // encoder's output and still hold the same values.
    require(again.ok() && again.value() == decoded.value(), invariant, input);
    return decoded.value();
}

// The time window expected of the store, with both ends included: for a maximum of 60, ages from
// -2 to 60 pass, so a stamp may lie up to two seconds in the future. A NaN age fails the
// comparisons and is outside.
bool inWindow(Date stamp, double maximumAge)
{
    const double age = now.secondsSince(stamp);
    return age >= -2.0 && age <= maximumAge;
}

// The bridge folder, kept for the whole run and watched: each input starts
// from the token and the three folders (with another browser's command in
// "Commands", which no take for Chrome may remove) and writes its own files.
class Folder
{
public:
    static Folder& instance()
    {
        // Created on first use and never deleted, so its destructor does not run at exit.
        static Folder* folder = new Folder;
        return *folder;
    }

    const BrowserBridgeStore& store() const { return m_store; }

    // Back to the starting files, changing only what differs.
    void restore()
    {
        // The tree is brought up to date before the comparison with m_start, because the previous
        // input left its own files here; the second update then shows what the restoring really
        // produced.
        m_watch.update(m_tree);
        bringTree(m_root, m_tree, m_start,
            [this](const QString& folder) { return m_store.ensureDirectory(folder).ok(); });
        m_watch.update(m_tree);
        require(m_tree == m_start, "the bridge folder starts the same for every input",
            [&] { return describeDifference(m_start, m_tree); });
    }

    // Writes one file of the input.
    void put(const QString& relative, const QByteArray& bytes)
    {
        writeFile(m_root + QLatin1Char('/') + relative, bytes);
        // Keeps m_tree in step with the disk, so that the next look already contains this file and
        // does not report it as a change.
        m_watch.update(m_tree);
    }

    // The folder as it is now.
    const Tree& look()
    {
        m_watch.update(m_tree);
        return m_tree;
    }

    // Reading leaves every file as it was.
    template<typename Read> void readOnly(Read read, const char* invariant)
    {
        // This has to be a copy: look() returns a reference to m_tree, which the second look()
        // updates, so a reference here would compare the tree with itself.
        const Tree before = look();
        read();
        const Tree& after = look();
        require(after == before, invariant, [&] { return describeDifference(before, after); });
    }

    const QByteArray& otherBrowsersCommand() const { return m_otherCommand; }

private:
    Folder()
        : m_root(Sandbox::instance().path(QStringLiteral("bridge")))
        , m_store(m_root)
        , m_watch(prepared(m_root), {"Commands", "Inbox", "Readiness"})
    {
        for (const char* folder : {"Commands", "Inbox", "Readiness"})
            m_start[folder] = Entry {Entry::Kind::folder, 0700, {}};
        m_start["bridge-token"] = Entry {Entry::Kind::file, 0600, token.toLatin1()};
        BrowserBridgeCommand other;
        // A fixed identifier and creation time leave nothing random in this command, so m_start
        // can be compared with the disk for every input.
        other.id = QUuid(0x0f1e2d3cu, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
        other.browserBundleIdentifier = QStringLiteral("org.mozilla.firefox");
        other.createdAt = now;
        m_otherCommand = "Commands/" + other.fileName().toLatin1();
        m_start[m_otherCommand]
            = Entry {Entry::Kind::file, 0600, BrowserBridgeCommandEnvelope {1, token, other}.encoded()};
        // At this point the disk holds just the three empty folders; the token and the other
        // browser's command are written by the first restore().
        m_tree = snapshot(m_root);
    }

    // Empties the root and creates the folders inside the initialiser list, before the watch is
    // constructed on them. It returns its argument so that the call can stand where the path is
    // expected.
    static const QString& prepared(const QString& root)
    {
        resetFolder(root);
        for (const char* folder : {"Commands", "Inbox", "Readiness"})
            resetFolder(root + QLatin1Char('/') + QLatin1String(folder));
        return root;
    }

    // The order of these members matters: m_store and m_watch are both initialised from m_root, so
    // it must be declared before them.
    QString m_root;
    BrowserBridgeStore m_store;
    TreeWatch m_watch;
    Tree m_tree;
    Tree m_start;
    QByteArray m_otherCommand;
};

// The folder a readiness record read is written into again.
const BrowserBridgeStore& rewritten()
{
    // The folder is emptied once, on first use; records from later inputs are written into the
    // same folder.
    static const BrowserBridgeStore store = [] {
        const QString root = Sandbox::instance().path(QStringLiteral("rewritten"));
        resetFolder(root);
        return BrowserBridgeStore(root);
    }();
    return store;
}

void checkState(Folder& folder, const QByteArray& input)
{
    const auto decoded = roundTrip<BrowserBridgeState>(input, "the state reads back what it writes");
    folder.put(QStringLiteral("state.json"), input);
    folder.readOnly(
        [&] {
            const auto loaded = folder.store().loadState();
            // A file of exactly stateFileLimit bytes may still load; one byte more must be refused
            // even if it decodes.
            const bool expected
                = decoded && decoded->version == 1 && input.size() <= BrowserBridgeStore::stateFileLimit;
            require(loaded.ok() == expected, "the state loads exactly when it decodes with version 1", input);
            // Reading *decoded relies on the requirement above, which ties a successful load to a
            // successful decode.
            if (loaded)
                require(loaded.value() == *decoded, "the loaded state is the decoded one", input);
        },
        "reading the state changes nothing");
}

void checkPreferences(Folder& folder, const QByteArray& input)
{
    const auto decoded
        = roundTrip<BrowserBridgePreferencesEnvelope>(input, "the preferences read back what they write");
    folder.put(QStringLiteral("preferences.json"), input);
    folder.readOnly(
        [&] {
            // The reader answers with a bare Boolean, so undecodable bytes, another version,
            // another token and an oversized file must each look the same as labels switched off.
            const bool expected = decoded && decoded->version == 1 && decoded->token == token
                && decoded->filenameLabelsEnabled && input.size() <= BrowserBridgeStore::preferencesFileLimit;
            require(folder.store().loadFilenameLabelsEnabled(token) == expected,
                "file labels are allowed only by well-formed preferences under the token", input);
        },
        "reading the preferences changes nothing");
}

void checkReadiness(Folder& folder, const QByteArray& input)
{
    const auto decoded
        = roundTrip<BrowserBridgeReadinessEnvelope>(input, "a readiness record reads back what it writes");
    folder.put(QStringLiteral("Readiness/googleChrome.readiness"), input);
    folder.readOnly(
        [&] {
            const auto loaded = folder.store().loadReadiness(chrome, token, now, readinessMaximumAge);
            // The check runs in one direction: a refusal is accepted without comparing it with an
            // expected verdict, while a record that is returned must meet every condition below.
            if (!loaded)
                return;
            require(
                decoded && decoded->version == 1 && decoded->token == token && decoded->readiness == *loaded,
                "only a well-formed readiness record under the token is read", input);
            require(loaded->version == 1 && loaded->browserBundleIdentifier == chrome
                    && loaded->protocolVersion == 1 && inWindow(loaded->updatedAt, readinessMaximumAge),
                "a readiness record read is Chrome's and recent", input);
            // What the app reads, the host could have written.
            require(rewritten().writeReadiness(*loaded, token).ok(), "a readiness record read can be written",
                input);
        },
        "reading readiness changes nothing");
}

// Distinguishes three outcomes. A deliverable command is returned and its file removed; a valid
// command for another browser is neither returned nor removed; anything else, such as bytes that
// do not decode or a command for another session, is removed without being returned.
void checkCommand(Folder& folder, const QByteArray& input)
{
    const auto decoded
        = roundTrip<BrowserBridgeCommandEnvelope>(input, "a command reads back what it writes");
    const QByteArray name = "Commands/00000000000000000001-command.command";
    folder.put(QString::fromLatin1(name), input);
    const Tree before = folder.look();
    const QList<BrowserBridgeCommand> taken
        = folder.store().takeCommands(commandMaximumAge, token, chrome, session, now);
    const Tree after = folder.look();

    // Validity leaves the browser and the session out, since those decide what happens to a valid
    // command. A Chrome command 61 seconds old is already invalid here, because the maximum age is
    // 60.
    const bool valid = decoded && decoded->version == 1 && decoded->token == token
        && input.size() <= BrowserBridgeStore::commandFileLimit
        && inWindow(decoded->command.createdAt, commandMaximumAge);
    const bool otherBrowser = valid && decoded->command.browserBundleIdentifier != chrome;
    // A command that names no session may go to whichever session is running; one that names a
    // session must match the one passed to takeCommands.
    const bool deliverable = valid && !otherBrowser
        && (!decoded->command.sessionIdentifier || *decoded->command.sessionIdentifier == session);
    require(
        taken.size() == (deliverable ? 1 : 0), "a command is taken exactly when it is deliverable", input);
    if (deliverable)
        require(taken.first() == decoded->command, "the command taken is the one in the file", input);

    // otherBrowser is true only for a valid command, so an expired Firefox command is expected to
    // disappear. The Firefox command from m_start is valid and must remain in both trees.
    Tree expected = before;
    if (!otherBrowser)
        expected.erase(name);
    require(after == expected, "taking commands removes only the file it consumed",
        [&] { return describeDifference(expected, after); });
}

// Unlike a command, an inbox file is expected to go whether or not it is valid, so only the
// returned list tells the two cases apart. There are two size limits, one for the whole file and
// one for the event data inside it, and no limit on age.
void checkEnvelope(Folder& folder, const QByteArray& input)
{
    const auto decoded
        = roundTrip<BrowserBridgeEnvelope>(input, "an inbox envelope reads back what it writes");
    folder.put(QStringLiteral("Inbox/00000000000000000001-event.event"), input);
    const Tree before = folder.look();
    const QList<BrowserBridgeQueuedPayload> drained = folder.store().drainEvents(token, session);
    const Tree after = folder.look();

    const bool valid = decoded && decoded->version == 1 && decoded->token == token
        && decoded->sessionIdentifier == session && input.size() <= BrowserBridgeStore::inboxFileLimit
        && decoded->eventData.size() <= BrowserBridgeStore::eventDataLimit;
    require(drained.size() == (valid ? 1 : 0), "an envelope is drained exactly when it is valid", input);
    if (valid)
        require(drained.first().eventData == decoded->eventData
                && drained.first().receivedAt == decoded->receivedAt,
            "the drained payload is the envelope's", input);
    Tree expected = before;
    expected.erase("Inbox/00000000000000000001-event.event");
    require(after == expected, "draining consumes the inbox and nothing else",
        [&] { return describeDifference(expected, after); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    Folder& folder = Folder::instance();
    // Restoring comes first because the checks below leave their files behind. Each check takes
    // its "before" tree after writing its own file, so what the earlier checks left does not count
    // as a change.
    folder.restore();
    checkState(folder, input);
    checkPreferences(folder, input);
    checkReadiness(folder, input);
    checkCommand(folder, input);
    checkEnvelope(folder, input);
    require(Sandbox::instance().holdsOnly({QStringLiteral("bridge"), QStringLiteral("rewritten")}),
        "nothing is written outside the bridge folder");
    return 0;
}
