// The browser host's main loop fed one byte stream, against a real bridge
// folder that the first input byte sets up. Every reply and every change on
// disk is checked against what the request may do:
//
//   input = setup byte, reader byte, stream
//   setup bits: 1 token, 2 live app, 4 session running, 8 tracking paused,
//               16 Chrome frontmost, 32 file labels allowed, 64 commands queued,
//               128 the stream is NUL-separated bodies that the target frames
//               itself (so that mutations inside a body keep its frame intact)
//   reader byte: low 7 bits the most bytes one read returns (0: no limit);
//                the high bit ends the input with a failed read instead of 0
#include "bridge/BrowserBridgeStore.h"
#include "bridge/BrowserEventValidator.h"
#include "bridge/VersionText.h"
#include "common/browser/SupportedBrowser.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Uuid.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/NativeHost.h"
#include "host/NativeHostError.h"
#include "host/NativeHostRequest.h"
#include "host/NativeMessaging.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace fuzzsupport;
using bridge::BrowserBridgeCommand;
using nlohmann::json;

namespace {

// The same time goes into the state, the commands and the host's FakeWallClock, so ages are exact
// and a time the host writes can be compared for equality.
const Date now = Date::fromUnixSeconds(1767225600.0); // 2026-01-01 00:00:00 UTC
const QString token = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QUuid session = QUuid::fromString(u"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b");
const QString chrome = QStringLiteral("com.google.Chrome");
const QString firefox = QStringLiteral("org.mozilla.firefox");
constexpr qsizetype maximumBytes = host::NativeHost::maximumMessageBytes;

enum SetupBit : unsigned {
    tokenPresent = 1,
    appLive = 2,
    sessionRunning = 4,
    trackingPaused = 8,
    chromeFrontmost = 16,
    filenameLabels = 32,
    commandsQueued = 64,
    framedPieces = 128,
};

// The setup byte and the conditions derived from it. They build on each other: a running session
// counts only while the app is live, so bits 4 alone give running() false and bits 6 give true.
struct Scenario
{
    unsigned bits = 0;
    bool has(SetupBit bit) const { return (bits & bit) != 0; }
    bool live() const { return has(appLive); }
    bool running() const { return live() && has(sessionRunning); }
    // Events reach the inbox only when all of these hold.
    bool queues() const
    {
        return has(tokenPresent) && running() && !has(trackingPaused) && has(chromeFrontmost);
    }
};

// A reply keeps its keys in the order written, which the checks look at.
using Reply = nlohmann::ordered_json;

// Fixed identifiers, so that every scenario starts from the same files and
// one input's folder can be brought to the next one's by a few changes.
BrowserBridgeCommand command(int number, double age, const QString& browser, std::optional<QUuid> forSession)
{
    BrowserBridgeCommand c;
    // The number goes into the first field, so command 3 starts with 0x0c0a1d03 and the five
    // queued commands get different identifiers.
    c.id = QUuid(0x0c0a1d00u + static_cast<uint>(number), 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0);
    c.type = bridge::BrowserBridgeCommandType::showLocalPDF;
    c.browserBundleIdentifier = browser;
    c.sessionIdentifier = forSession;
    c.pdfIdentifier = QUuid(0x0b9f3c1eu, 0x6a2d, 0x4c7b, 0x9e, 0x8f, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f);
    // The age counts back from now: an age of 61 puts the creation time 61 seconds earlier.
    c.createdAt = now.addingSeconds(-age);
    return c;
}

QByteArray commandPath(const BrowserBridgeCommand& c)
{
    return QByteArray("Commands/") + c.fileName().toLatin1();
}

// The queued commands, each with whether a host serving Chrome takes it.
struct QueuedCommand
{
    BrowserBridgeCommand command;
    // Only deliverableWhileRunning depends on the scenario. An undeliverable command may be
    // deleted unseen, while one that is neverTaken must keep its file.
    enum class Fate { deliverable, deliverableWhileRunning, undeliverable, neverTaken } fate;
};

const QList<QueuedCommand>& queuedCommands()
{
    using Fate = QueuedCommand::Fate;
    static const QList<QueuedCommand> commands {
        {command(1, 2, chrome, std::nullopt), Fate::deliverable},
        // For the running session: taken while it runs, else dropped.
        {command(2, 1, chrome, session), Fate::deliverableWhileRunning},
        {command(3, 61, chrome, std::nullopt), Fate::undeliverable}, // too old
        {command(4, 3, chrome, QUuid(0x5e5510e0u, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 0)),
            Fate::undeliverable},
        {command(5, 1, firefox, std::nullopt), Fate::neverTaken}, // another browser's
    };
    return commands;
}

// The files a scenario starts from, by path under the root; the three folders
// exist besides.
const std::map<QByteArray, QByteArray>& startingFiles(const Scenario& scenario)
{
    // Each set of files is built once and kept for the run. The key leaves out bit 128, which
    // shapes the stream and not the folder, so setups 0x05 and 0x85 share an entry and there are
    // at most 128 entries.
    static std::map<unsigned, std::map<QByteArray, QByteArray>> byScenario;
    const unsigned key = scenario.bits & 0x7f;
    if (const auto it = byScenario.find(key); it != byScenario.end())
        return it->second;
    // A std::map does not move its elements on insertion, so references returned for other setups
    // stay valid.
    std::map<QByteArray, QByteArray>& files = byScenario[key];
    if (scenario.has(tokenPresent))
        files["bridge-token"] = token.toLatin1();
    bridge::BrowserBridgeState state;
    // The fuzzer's own process stands in for the app, which gives the state an identifier of a
    // process that exists while the input runs.
    state.appProcessIdentifier = static_cast<std::int32_t>(::getpid());
    state.sessionRunning = scenario.has(sessionRunning);
    // The identifier is written even when no session runs, so that checkReplyKeys() can see the
    // host answer null instead of passing it on.
    state.sessionIdentifier = session;
    state.browserTrackingPaused = scenario.has(trackingPaused);
    state.frontmostBrowserBundleIdentifier = scenario.has(chromeFrontmost) ? chrome : firefox;
    // A state eleven seconds old is an app gone quiet.
    state.updatedAt = scenario.live() ? now : now.addingSeconds(-11);
    files["state.json"] = state.encoded();
    // The preferences are written under the token even when the bridge-token file is absent; a
    // reply must then still report the labels as not enabled.
    files["preferences.json"]
        = bridge::BrowserBridgePreferencesEnvelope {1, token, scenario.has(filenameLabels)}.encoded();
    if (scenario.has(commandsQueued)) {
        for (const QueuedCommand& queued : queuedCommands())
            files[commandPath(queued.command)]
                = bridge::BrowserBridgeCommandEnvelope {1, token, queued.command}.encoded();
        // A file that is no command must survive the host's reading of the folder; the Bridge
        // constructor adds it to m_kept.
        files["Commands/notes.txt"] = "not a command";
    }
    return files;
}

const QByteArray folders[] = {"Commands", "Inbox", "Readiness"};

QString bridgeRoot()
{
    return Sandbox::instance().path(QStringLiteral("bridge"));
}

// What the previous input left in the bridge folder, kept up to date by one
// watch for the whole run.
Tree& leftBehind()
{
    // Shared by watch(), which fills it on first use, the Bridge constructor, which brings it to
    // the new scenario, and checkShutdown(), which stores the final tree.
    static Tree tree;
    return tree;
}

TreeWatch& watch()
{
    // The first call empties the folder, creates the three subfolders and takes the snapshot
    // before the watch is constructed, so the tree and the watch start from the same state.
    static TreeWatch* watch = [] {
        resetFolder(bridgeRoot());
        for (const QByteArray& folder : folders)
            resetFolder(bridgeRoot() + QLatin1Char('/') + QString::fromLatin1(folder));
        leftBehind() = snapshot(bridgeRoot());
        return new TreeWatch(bridgeRoot(), {folders[0], folders[1], folders[2]});
    }();
    return *watch;
}

// The bridge folder of one input and what the host may do to it.
class Bridge
{
public:
    explicit Bridge(Scenario scenario)
        : m_scenario(scenario)
        , m_root(bridgeRoot())
        , m_store(m_root)
    {
        // From what the last input left to this scenario's files, changing
        // only what differs: most inputs share their setup with the last one.
        const std::map<QByteArray, QByteArray>& files = startingFiles(scenario);
        // On the first input this tree is still empty; the call to watch() on the next line fills
        // it through the same static object.
        Tree& current = leftBehind();
        watch().update(current);
        Tree wanted;
        for (const QByteArray& folder : folders)
            wanted[folder] = Entry {Entry::Kind::folder, 0700, {}};
        for (const auto& [path, bytes] : files)
            wanted[path] = Entry {Entry::Kind::file, 0600, bytes};
        bringTree(m_root, current, wanted,
            [this](const QString& folder) { return m_store.ensureDirectory(folder).ok(); });
        watch().update(current);
        // Checked before the host runs, so that a failure in setting up the folder is not taken
        // for a change made by the host.
        require(current == wanted, "the bridge folder starts as the scenario says",
            [&] { return describeDifference(wanted, current); });
        // The first reply is judged against this tree, later ones against the tree left by the
        // reply before.
        m_before = current;
        for (const QueuedCommand& queued : queuedCommands()) {
            using Fate = QueuedCommand::Fate;
            if (!scenario.has(commandsQueued))
                break;
            // Without a running session, command 2 is not deliverable, yet it is not added to
            // m_kept either: the host may delete its file without mentioning it.
            if (queued.fate == Fate::deliverable
                || (queued.fate == Fate::deliverableWhileRunning && scenario.running()))
                m_deliverable.append(queued.command);
            if (queued.fate == Fate::neverTaken)
                m_kept.append(commandPath(queued.command));
        }
        if (scenario.has(commandsQueued))
            m_kept.append("Commands/notes.txt");
        // Kept at the same index as the command in m_deliverable; checkChanges() pairs the two
        // lists by position.
        for (const BrowserBridgeCommand& c : m_deliverable)
            m_deliverableForms.push_back(c.toJson());
    }

    const bridge::BrowserBridgeStore& store() const { return m_store; }
    const Tree& before() const { return m_before; }

    // Checks one reply to `body` and the folder against the previous look.
    void checkReply(const QByteArray& body, const QByteArray& reply, int& launchesExpected)
    {
        require(reply.size() <= maximumBytes, "no reply is over 16384 bytes");
        // The last argument turns exceptions off: text that is not JSON gives a discarded value,
        // which then fails the object check.
        const Reply r = Reply::parse(reply.constBegin(), reply.constEnd(), nullptr, false);
        require(r.is_object(), "a reply is one JSON object", reply);
        // This has to come before the keys are read below, because it establishes that they are
        // present and that "accepted" is a Boolean.
        checkReplyKeys(r, reply);

        const bool accepted = r["accepted"].get<bool>();
        const auto request = host::NativeHostRequest::decode(body);
        const QString type = request ? request->type : QString();
        // The update goes into a copy, so m_before still holds the earlier state for the
        // comparisons.
        Tree after = m_before;
        watch().update(after);

        // A body that does not decode, another protocol version and an unknown type are treated
        // alike: the host must refuse and touch nothing, so even queued commands stay where they
        // are.
        if (!request || request->protocolVersion != 1 || !isKnownType(type)) {
            require(!accepted, "a request that does not decode is refused", reply);
            require(after == m_before, "a refused input leaves the files as they were",
                [&] { return describeDifference(m_before, after); });
            m_before = after;
            return;
        }
        if (type == QLatin1StringView("openQuellmarch") || type == QLatin1StringView("openDiagnostics")) {
            require(accepted == (request->browserBundleIdentifier == chrome),
                "an open request is accepted exactly for Google Chrome", reply);
            // Only the expected number is counted here; the entry point compares it with the
            // actual launches after the host has finished.
            if (accepted)
                ++launchesExpected;
        }
        if (type == QLatin1StringView("readinessPing") && !accepted) {
            require(after == m_before, "a refused readiness ping leaves the files as they were",
                [&] { return describeDifference(m_before, after); });
        }

        // Without the token or a live app the readiness file must stay as it is, even when the
        // request is of a type that may update it.
        const bool readinessMayChange
            = (type == QLatin1StringView("readinessPing") || type == QLatin1StringView("browserActivity"))
            && m_scenario.has(tokenPresent) && m_scenario.live();
        bool queuedEvent = false;
        if (type == QLatin1StringView("browserActivity"))
            queuedEvent = accepted;
        else if (type == QLatin1StringView("trackingPauseChanged"))
            queuedEvent = accepted && request->paused && *request->paused && m_scenario.queues();
        if (accepted && type == QLatin1StringView("browserActivity"))
            require(m_scenario.queues(), "an event is accepted only while the app takes events", reply);

        // This call must precede checkQueuedEvent(), because it fills m_queued with the event that
        // the latter compares.
        checkChanges(after, readinessMayChange, queuedEvent ? 1 : 0, r);
        if (accepted && type == QLatin1StringView("browserActivity"))
            checkQueuedEvent(*request);
        // Moves the baseline on, so that the next reply answers only for its own changes.
        m_before = after;
    }

    // What the shutdown may leave: readiness turned unavailable and one
    // disconnect event.
    void checkShutdown()
    {
        Tree after = m_before;
        watch().update(after);
        // The changes since the constructor went into copies, so the final tree has to be stored
        // here for the next input's Bridge to start from.
        leftBehind() = after;
        const int added = countAddedEvents(after);
        require(added <= (m_scenario.queues() ? 1 : 0),
            "the shutdown queues at most one event, and only while the app takes events",
            [&] { return describeDifference(m_before, after); });
        // The number found is passed as the number expected, since the limit was checked above;
        // this call examines the names and contents. The empty reply means that a deliverable
        // command may not vanish during shutdown.
        checkChanges(after, m_scenario.has(tokenPresent) && m_scenario.live(), added, Reply::object());
    }

private:
    static bool isKnownType(const QString& type)
    {
        for (const char* known : {"readinessPing", "openQuellmarch", "openDiagnostics", "browserActivity",
                 "trackingPauseChanged"}) {
            if (type == QLatin1StringView(known))
                return true;
        }
        return false;
    }

    void checkReplyKeys(const Reply& r, const QByteArray& reply) const
    {
        // An ordered_json object iterates in the order of writing, so comparing two vectors checks
        // the key names and their order together.
        std::vector<std::string> keys;
        for (auto it = r.begin(); it != r.end(); ++it)
            keys.push_back(it.key());
        std::vector<std::string> expected {"protocolVersion", "nativeHostVersion", "minimumProtocolVersion",
            "accepted", "appRunning", "sessionRunning", "browserFrontmost", "trackingPaused",
            "sessionIdentifier"};
        // An optional key is expected only if it is present, which checks its place and rules out
        // unknown keys. A refusal without a permission or command has 11 keys: the nine above,
        // filenameLabelsEnabled and error.
        if (r.contains("localFilePermission"))
            expected.push_back("localFilePermission");
        expected.push_back("filenameLabelsEnabled");
        if (r.contains("command"))
            expected.push_back("command");
        if (r.contains("error"))
            expected.push_back("error");
        require(keys == expected, "a reply has its keys in their order", reply);

        require(r["protocolVersion"] == 1 && r["minimumProtocolVersion"] == 1
                && r["nativeHostVersion"] == host::NativeHost::nativeHostVersion,
            "a reply names the protocol and the host", reply);
        for (const char* key : {"accepted", "appRunning", "sessionRunning", "browserFrontmost",
                 "trackingPaused", "filenameLabelsEnabled"})
            require(r[key].is_boolean(), "a reply's flags are Booleans", reply);
        const bool accepted = r["accepted"].get<bool>();
        require(accepted != r.contains("error"), "a reply carries an error exactly when it refuses", reply);
        if (!accepted)
            require(r["error"].is_string() && !r["error"].get<std::string>().empty(), "a refusal says why",
                reply);

        // The app's state on disk decides these alone.
        require(r["appRunning"] == m_scenario.live(), "appRunning follows the app's state", reply);
        require(r["sessionRunning"] == m_scenario.running(), "sessionRunning follows the app's state", reply);
        require(r["trackingPaused"] == (m_scenario.live() && m_scenario.has(trackingPaused)),
            "trackingPaused follows the app's state", reply);
        if (m_scenario.running())
            require(r["sessionIdentifier"] == uuid::toLowerText(session).toStdString(),
                "a running session is named in lower case", reply);
        else
            require(r["sessionIdentifier"].is_null(), "no session is named when none runs", reply);
        require(
            r["filenameLabelsEnabled"] == (m_scenario.has(tokenPresent) && m_scenario.has(filenameLabels)),
            "filenameLabelsEnabled follows the preferences under the token", reply);
        if (r.contains("command")) {
            // The command is compared as a whole with the forms built from the queued files, so
            // one with an altered field is not accepted as known.
            const bool known = std::find(m_deliverableForms.begin(), m_deliverableForms.end(), r["command"])
                != m_deliverableForms.end();
            require(known, "a reply passes on only a command the app queued for it", reply);
        }
    }

    int countAddedEvents(const Tree& after) const
    {
        int added = 0;
        for (const auto& [path, entry] : after) {
            // Only paths that are new count; a changed file that was already in the inbox is left
            // for checkChanges() to reject.
            if (path.startsWith("Inbox/") && !m_before.count(path))
                ++added;
        }
        return added;
    }

    // The changes one reply (or the shutdown) may make, and nothing else.
    void checkChanges(const Tree& after, bool readinessMayChange, int eventsExpected, const Reply& reply)
    {
        // At least 20 digits, a hyphen and an upper-case UUID. The pattern is static, so it is
        // built once for the run.
        static const QRegularExpression eventName(QStringLiteral(
            "^Inbox/\\d{20,}-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.event$"));
        const auto difference = [&] { return describeDifference(m_before, after); };
        // Cleared for each reply, so m_queued holds only the events that this one added.
        m_queued.clear();
        int added = 0;
        // The first pass goes over the present files and finds what was added or altered; files
        // that are gone can be seen only in the second pass over m_before.
        for (const auto& [path, entry] : after) {
            require(!path.contains("/.") && !path.startsWith('.'), "no hidden file is left behind", path);
            const auto old = m_before.find(path);
            if (old != m_before.end() && old->second == entry)
                continue;
            if (path.startsWith("Inbox/") && old == m_before.end()) {
                ++added;
                require(eventName.match(QString::fromLatin1(path)).hasMatch(), "a queued event is well named",
                    path);
                m_queued.push_back(checkEnvelope(entry));
                continue;
            }
            if (path == "Readiness/googleChrome.readiness" && readinessMayChange) {
                checkReadiness(entry);
                continue;
            }
            // Reached by any other new or altered path, for example a rewritten preferences.json
            // or an inbox file that existed before and now differs.
            fail("a request changes only what it may", difference());
        }
        require(added == eventsExpected, "exactly one event is queued per accepted event", difference);

        // The second pass looks only at paths that have disappeared. Outside "Commands" nothing
        // may go, and inside it the m_kept files must stay.
        for (const auto& [path, entry] : m_before) {
            if (after.count(path))
                continue;
            require(path.startsWith("Commands/") && !m_kept.contains(path), "a request removes only commands",
                difference);
            // An undeliverable command matches no entry here and may go silently. A deliverable
            // one must be the command in this very reply, so a reply that carries command 1 cannot
            // also use up command 2.
            for (qsizetype i = 0; i < m_deliverable.size(); ++i) {
                if (path == commandPath(m_deliverable[i]))
                    require(reply.contains("command") && reply["command"] == m_deliverableForms[i],
                        "a deliverable command leaves its file only in a reply", difference);
            }
        }
    }

    // The event in a newly queued envelope, as the app will read it.
    bridge::BrowserActivityEvent checkEnvelope(const Entry& entry) const
    {
        const auto envelope = bridge::BrowserBridgeEnvelope::decode(entry.bytes);
        // The time can be tested for equality because the host reads it from the fixed clock.
        require(envelope.ok() && envelope->version == 1 && envelope->token == token
                && envelope->sessionIdentifier == session && envelope->receivedAt == now,
            "a queued envelope carries the token, the session and the time", entry.bytes);
        // The mask keeps the permission bits alone, so the file must be readable and writable by
        // its owner and closed to everyone else.
        require((entry.mode & 0777) == 0600, "a queued event is private to the user", entry.bytes);
        const bridge::BrowserEventValidator validator;
        const auto event = validator.validate(envelope->eventData, now);
        require(event.ok(), "the app accepts what the host queued", envelope->eventData);
        // Encoding the validated event must give the queued bytes back exactly, which shows that
        // the host stored the normalised event and not the request's own spelling.
        require(event->encoded() == envelope->eventData, "the host queues the event's normal form",
            envelope->eventData);
        if (event->pdfLabelSource == bridge::BrowserPDFLabelSource::filename)
            require(m_scenario.has(filenameLabels), "a file-name label travels only when the app allows it",
                envelope->eventData);
        return event.value();
    }

    void checkReadiness(const Entry& entry) const
    {
        const auto envelope = bridge::BrowserBridgeReadinessEnvelope::decode(entry.bytes);
        require(envelope.ok() && envelope->version == 1 && envelope->token == token,
            "readiness is written under the token", entry.bytes);
        const bridge::BrowserBridgeReadiness& r = envelope->readiness;
        require(r.browserBundleIdentifier == chrome && bridge::isValidVersionText(r.extensionVersion)
                && r.nativeHostVersion == QLatin1StringView(host::NativeHost::nativeHostVersion)
                && r.protocolVersion == 1 && r.updatedAt == now,
            "readiness is a well-formed record of Google Chrome", entry.bytes);
        // The record is also read through the store with a maximum age of 10 seconds, so it must
        // pass the reader's rules besides decoding correctly.
        require(m_store.loadReadiness(chrome, token, now, 10).has_value(), "the app can read the readiness",
            entry.bytes);
    }

    // Checked against the validator's verdict on the request's own event.
    void checkQueuedEvent(const host::NativeHostRequest& request) const
    {
        const bridge::BrowserEventValidator validator;
        auto expected = validator.validate(*request.event, now);
        require(
            expected.ok() && m_queued.size() == 1, "an accepted event passes the validator and is queued");
        bridge::BrowserActivityEvent e = expected.value();
        // When file-name labels are not allowed, a local PDF labelled by its file name is expected
        // to lose the label, its source, the host name and the tab identifier together. The other
        // fields stay, and the event is still queued.
        if (e.resourceType == bridge::BrowserActivityResourceType::localPDF
            && e.pdfLabelSource == bridge::BrowserPDFLabelSource::filename
            && !m_scenario.has(filenameLabels)) {
            e.pdfLabel.reset();
            e.pdfLabelSource.reset();
            e.hostname.reset();
            e.temporaryTabIdentifier.reset();
        }
        // The timestamp travels with millisecond digits.
        e.timestamp = m_queued.front().timestamp;
        require(m_queued.front() == e, "the queued event is the validated request event",
            [&] { return m_queued.front().encoded(); });
    }

    Scenario m_scenario;
    // The events the last reply queued.
    std::vector<bridge::BrowserActivityEvent> m_queued;
    // Declared before m_store, which is constructed from it.
    QString m_root;
    bridge::BrowserBridgeStore m_store;
    // The folder as the last checked reply left it.
    Tree m_before;
    QList<BrowserBridgeCommand> m_deliverable;
    std::vector<Reply> m_deliverableForms;
    // The paths in "Commands" that no reply may remove: command 5 and notes.txt when commands are
    // queued, otherwise none.
    QList<QByteArray> m_kept;
};

// The frames readMessage must find, by the framing rules written out again.
std::vector<QByteArray> expectedFrames(const QByteArray& stream)
{
    std::vector<QByteArray> frames;
    qsizetype at = 0;
    while (stream.size() - at >= 4) {
        std::uint32_t length = 0;
        // Copied with memcpy because the length may start at any offset in the stream; the bytes
        // are taken in the machine's own order, as framed() writes them.
        std::memcpy(&length, stream.constData() + at, 4);
        // A length of zero, one above the maximum or a body cut short ends the list, since without
        // a usable length the start of the next frame is unknown. A length of 3 followed by two
        // bytes gives no frame. The maximum is tested before the cast to the signed type.
        if (length == 0 || length > static_cast<std::uint32_t>(maximumBytes)
            || stream.size() - at - 4 < static_cast<qsizetype>(length))
            break;
        frames.push_back(stream.mid(at + 4, length));
        at += 4 + static_cast<qsizetype>(length);
    }
    return frames;
}

QByteArray framed(const QByteArray& pieces)
{
    QByteArray stream;
    // Empty pieces are framed too, with length 0, where expectedFrames() stops: the bodies "a", ""
    // and "b" give one frame, "a". A piece above the maximum size ends the list in the same way.
    for (const QByteArray& body : pieces.split('\0')) {
        const auto length = static_cast<std::uint32_t>(body.size());
        stream.append(reinterpret_cast<const char*>(&length), 4);
        stream.append(body);
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The setup byte and the reader byte are both needed; an empty stream after them is a valid
    // input.
    if (size < 2)
        return 0;
    const Scenario scenario {data[0]};
    const qsizetype chunk = data[1] & 0x7f;
    const bool failAtEnd = (data[1] & 0x80) != 0;
    const QByteArray rest = bytesOf(data + 2, size - 2);
    const QByteArray stream = scenario.has(framedPieces) ? framed(rest) : rest;
    const std::vector<QByteArray> frames = expectedFrames(stream);

    // The folder has to be in place before the host is created on its store, and the Bridge,
    // declared first, outlives the host.
    Bridge bridge(scenario);
    int launches = 0;
    int launchesExpected = 0;
    const FakeWallClock clock(now);
    // The launch callback only counts, so no app is started.
    host::NativeHost nativeHost(bridge.store(), clock, [&launches] { ++launches; });

    qsizetype taken = 0;
    const host::ByteReader reader = [&](char* buffer, qint64 count) -> qint64 {
        // A read returns the smallest of what was asked for, what is left and the chunk size. With
        // a chunk of 3, a 4-byte length arrives as 3 bytes and then 1, so the host has to collect
        // partial reads.
        qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(count), stream.size() - taken);
        if (chunk > 0)
            n = std::min(n, chunk);
        // Nothing is left to deliver: the host sees either a plain end of input or a failed read,
        // and the checks after the run are the same for both.
        if (n == 0)
            return failAtEnd ? -1 : 0;
        std::memcpy(buffer, stream.constData() + taken, static_cast<std::size_t>(n));
        taken += n;
        return n;
    };

    // The host writes each frame as its length, then its body.
    std::size_t replies = 0;
    // Empty while the next write should be a length, set while its body is awaited; the writer
    // alternates between the two.
    std::optional<std::uint32_t> announced;
    const host::ByteWriter writer = [&](const char* bytes, qint64 count) {
        if (!announced) {
            require(count == 4, "a reply starts with its 4-byte length");
            std::uint32_t length = 0;
            std::memcpy(&length, bytes, 4);
            announced = length;
            return true;
        }
        require(count == static_cast<qint64>(*announced), "a reply's length is its body's");
        // Tested before frames[replies] is read, so an extra reply is reported instead of reading
        // past the end.
        require(replies < frames.size(), "no reply without a request");
        // The folder is examined during the write, before the host can go on to the next frame. A
        // change made after this point is therefore attributed to the next reply, or to the
        // shutdown.
        bridge.checkReply(
            frames[replies], QByteArray(bytes, static_cast<qsizetype>(count)), launchesExpected);
        ++replies;
        announced.reset();
        return true;
    };

    nativeHost.run(reader, writer);

    // A value still set here means that a length was written and its body never followed.
    require(!announced, "no reply is cut short");
    // Replies beyond the frames are caught in the writer, so this finds frames that the host left
    // unanswered.
    require(replies == frames.size(), "exactly one reply per accepted frame",
        QByteArray::number(static_cast<qulonglong>(replies)) + " replies to "
            + QByteArray::number(static_cast<qulonglong>(frames.size())) + " frames");
    require(launches == launchesExpected, "the app is started once per accepted open request");
    // Runs once the host has returned, so changes made after the last reply are judged here; it
    // also records the folder for the next input.
    bridge.checkShutdown();
    require(Sandbox::instance().holdsOnly({QStringLiteral("bridge")}),
        "nothing is written outside the bridge folder");
    return 0;
}
