// The session-template file fed as one input: the document decoder, the
// file repository that reads it from a real folder (and moves a damaged file
// aside), and the store that validates and orders what was read. Beyond "no
// crash": a document reads back what it writes, a file that reads is left
// as it was, a damaged one is moved aside whole and nothing else changes, and
// what the store accepts it can save again.
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateDocumentCodec.h"
#include "app/templates/SessionTemplateStore.h"
#include "common/time/FakeWallClock.h"
#include "fuzz/support/FuzzSupport.h"

#include <QRegularExpression>
#include <memory>

using namespace fuzzsupport;
using Kind = SessionTemplateRepositoryLoadResult::Kind;

namespace {

// Each input is decoded twice, once for its version envelope and once as a whole document, and
// those two results decide what the later checks expect. The bytes then go into a freshly reset
// folder for the repository to load, and a document of the current version also goes to a store
// backed by memory. The checks share the sandbox folder and this clock, which is fixed because its
// seconds appear in the quarantine name matched below.
const FakeWallClock clock(Date::fromUnixSeconds(1767225600.0)); // 2026-01-01 00:00:00 UTC

void checkDecoder(const QByteArray& input, const std::optional<FormatVersionEnvelope>& envelope,
    const std::optional<SessionTemplateDocument>& document)
{
    if (!document)
        return;
    require(envelope && envelope->formatVersion == document->formatVersion,
        "a document's version is the one its envelope reads", input);
    const auto encoded = SessionTemplateDocumentCodec::encode(*document);
    require(encoded.has_value(), "a decoded document can be encoded", input);
    // The comparison is between decoded values, not bytes, so an input laid out differently from
    // what encode writes still passes.
    const auto again = SessionTemplateDocumentCodec::decodeDocument(*encoded);
    require(again.has_value() && *again == *document, "a document reads back what it writes", *encoded);
}

Kind expectedKind(const std::optional<FormatVersionEnvelope>& envelope,
    const std::optional<SessionTemplateDocument>& document)
{
    // The version is tested first, so a file of another version counts as unsupported whether or
    // not its body decodes. Only an input that gives neither another version nor a document is
    // expected to be quarantined.
    if (envelope && envelope->formatVersion != SessionTemplateDocument::currentFormatVersion)
        return Kind::unsupportedVersion;
    if (document)
        return Kind::document;
    return Kind::corruptQuarantined;
}

void checkRepository(const QByteArray& input, Kind expected)
{
    const QString root = Sandbox::instance().path(QStringLiteral("templates"));
    // A file left by the previous input would break the count of one entry below.
    resetFolder(root);
    writeFile(root + QLatin1Char('/') + QLatin1String(FileSessionTemplateRepository::fileName), input);
    // Taken before the repository is constructed, so a change made by its constructor shows up as
    // well as one made by load().
    const Tree before = snapshot(root);

    FileSessionTemplateRepository repository(root, clock);
    const SessionTemplateRepositoryLoadResult result = repository.load();
    const Tree after = snapshot(root);
    require(result.kind() == expected, "the file is judged by its version and its decoding", input);

    if (expected != Kind::corruptQuarantined) {
        require(after == before, "a file that reads is left as it was", describeDifference(before, after));
        return;
    }
    // Moved aside whole under a quarantine name; nothing else.
    static const QRegularExpression quarantineName(
        QStringLiteral("^session-templates-v1\\.corrupt-1767225600-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-"
                       "F]{4}-[0-9A-F]{12}\\.json$"));
    // This has to hold before begin() is dereferenced, since an empty tree has no first entry.
    require(after.size() == 1, "a damaged file is moved aside and nothing else changes",
        describeDifference(before, after));
    const auto& [name, entry] = *after.begin();
    // The number in the pattern is the fixed clock's Unix time; after it comes an upper-case UUID
    // without braces.
    require(quarantineName.match(QString::fromLatin1(name)).hasMatch(),
        "a damaged file gets a quarantine name", name);
    // The mask keeps only the permission bits, which must be read and write for the owner and
    // nothing for others.
    require(entry.kind == Entry::Kind::file && entry.bytes == input && (entry.mode & 0777) == 0600,
        "a damaged file keeps every byte, private to the user", name);
}

void checkStore(const QByteArray& input, const SessionTemplateDocument& document)
{
    auto repository = std::make_shared<InMemorySessionTemplateRepository>(document);
    SessionTemplateStore store(repository, clock);
    const QList<SessionTemplate>& templates = store.templates();
    // A document can decode and still break the store's own rules, so a refusal is a valid outcome
    // here.
    if (store.isReadOnly()) {
        require(templates.isEmpty() && !store.loadMessage().isEmpty(),
            "a document the store refuses leaves it empty and says why", input);
        return;
    }
    require(templates.size() == document.templates.size()
            && templates.size() <= SessionTemplateStore::maximumTemplateCount,
        "the store keeps every template of a document it accepts", input);
    QSet<QString> names;
    for (qsizetype i = 0; i < templates.size(); ++i) {
        const SessionTemplate& t = templates[i];
        // Whatever order numbers the input held, three templates must end up with 0, 1 and 2.
        require(t.manualSortOrder == i, "the stored order is renumbered from 0", input);
        // Validation must be a fixed point: running it on a stored template succeeds and changes
        // nothing.
        const auto revalidated = store.validate(t, t.id, false);
        require(revalidated.ok() && revalidated.value() == t, "every stored template is valid as it stands",
            input);
        const QString folded = SessionTemplateStore::foldedName(t.name);
        // Looked up before the insert, or each name would collide with itself.
        require(!names.contains(folded), "no two stored names fold together", input);
        names.insert(folded);
    }
    // What the store accepted, it can save and read again.
    SessionTemplateDocument saved;
    saved.templates = templates;
    const auto encoded = SessionTemplateDocumentCodec::encode(saved);
    require(encoded.has_value(), "an accepted document can be saved", input);
    const auto reread = SessionTemplateDocumentCodec::decodeDocument(*encoded);
    require(reread.has_value() && *reread == saved, "a saved document reads back as it was", *encoded);
    // The size limit binds only for inputs up to 65536 bytes; an input of 65537 passes whatever
    // its encoded size.
    require(encoded->size() <= FileSessionTemplateRepository::maximumFileSize || input.size() > 65536,
        "a document the store accepts fits in the file again", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    const auto envelope = SessionTemplateDocumentCodec::decodeEnvelope(input);
    const auto document = SessionTemplateDocumentCodec::decodeDocument(input);
    checkDecoder(input, envelope, document);

    const Kind expected = expectedKind(envelope, document);
    checkRepository(input, expected);
    // Kind::document is returned only when the optional holds a value, so the dereference is
    // defined.
    if (expected == Kind::document)
        checkStore(input, *document);

    // Comes last so that it covers everything the checks above wrote.
    require(Sandbox::instance().holdsOnly({QStringLiteral("templates")}),
        "nothing is written outside the folder");
    return 0;
}
