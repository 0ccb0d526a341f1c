// A backup file fed as one input: the decoder and validator on the bytes,
// and the careful reader on the same bytes in a real file. Beyond "no crash":
// every report re-encodes, the encoded bytes validate again to the same
// document and encode to themselves; a refusal is one of the service's own
// sentences, never a library's text; the reader comes to the validator's
// verdict and leaves the file as it was.
#include "app/data/QuellmarchBackupService.h"
#include "fuzz/support/FuzzSupport.h"

using namespace fuzzsupport;
namespace svc = QuellmarchBackupService;

namespace {

bool isOwnSentence(const BackupFailure& failure)
{
    if (failure.backupError)
        return true;
    return failure.kind == BackupFailure::Kind::decoding
        && failure.message.startsWith(QStringLiteral("The backup could not be read: "))
        && failure.message.endsWith(u'.');
}

// The writer always writes a session's interval list, so a file that left it
// out reads back with an empty one.
QuellmarchBackupDocument withIntervalLists(QuellmarchBackupDocument d)
{
    for (auto& session : d.sessions) {
        if (!session.confirmedNoInputIntervals)
            session.confirmedNoInputIntervals.emplace();
    }
    return d;
}

QString verdict(const Result<BackupValidationReport, BackupFailure>& r)
{
    return r ? QStringLiteral("valid") : r.error().description();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size);
    const auto report = svc::decodeAndValidate(input, BackupValidationLimits::defaultLimits());
    if (report) {
        const auto encoded = svc::encode(report->document);
        require(encoded.ok(), "a validated document can be encoded", input);
        const auto again = svc::decodeAndValidate(*encoded, BackupValidationLimits::defaultLimits());
        require(again.ok(), "what a valid document encodes to validates", *encoded);
        require(again->document == withIntervalLists(report->document),
            "a document reads back what it writes", *encoded);
        require(again->segmentCount == report->segmentCount && again->ruleCount == report->ruleCount,
            "the counts read back", *encoded);
        const auto twice = svc::encode(again->document);
        require(twice.ok() && *twice == *encoded, "encoding is a fixed point", *encoded);
    } else {
        require(isOwnSentence(report.error()), "a refusal is one of the service's sentences",
            [&] { return report.error().description().toUtf8(); });
    }

    if (!input.isEmpty()) {
        const QString root = Sandbox::instance().path(QStringLiteral("backups"));
        resetFolder(root);
        const QString path = root + QStringLiteral("/chosen.quellmarchbackup");
        writeFile(path, input);
        const Tree before = snapshot(root);
        const auto read = svc::readBackup(path);
        require(verdict(read) == verdict(report), "the reader comes to the validator's verdict", input);
        require(snapshot(root) == before, "reading changes nothing", input);
    }
    require(
        Sandbox::instance().holdsOnly({QStringLiteral("backups")}), "nothing is written outside the folder");
    return 0;
}
