/*
 * Checks texts before they are shown, inspects a browser host manifest and probes the activity
 * engine and the store. The text checks return the accepted text or nothing, so a caller never
 * gets a partly cleaned one. The manifest inspection fills a snapshot step by step and returns it
 * early when it can't go on, leaving the remaining flags false. The functions share no changing
 * state and can be called in any order.
 */
#include "app/diagnostics/SetupDiagnostics.h"

#include "app/browser/NativeMessagingHosts.h"
#include "app/engine/timeline/ActivityTimelineEngine.h"
#include "app/model/ActivitySegment.h"
#include "app/model/RecordCounts.h"
#include "app/model/StudySession.h"
#include "common/files/SafeFile.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace SetupDiagnostics {

namespace {

const QString extensionOriginPrefix = QStringLiteral("chrome-extension://");

bool isAsciiLetterOrDigit(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// Every Unicode scalar is an ASCII letter or digit or one of `others`.
bool onlyAllowedScalars(const QString& text, std::u32string_view others)
{
    for (const char32_t c : text.toUcs4()) {
        if (!isAsciiLetterOrDigit(c) && others.find(c) == std::u32string_view::npos)
            return false;
    }
    return true;
}

// Counted in Unicode scalars, as the texts are checked.
qsizetype scalarCount(const QString& text)
{
    return text.toUcs4().size();
}

// The result points into `object`, so it may be used only while that JSON value lives and is
// unchanged. A missing key and a value of another type both give null.
const std::string* stringMember(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return nullptr;
    return found->get_ptr<const std::string*>();
}

} // namespace

std::optional<QString> sanitisedVersion(const std::optional<QString>& version)
{
    if (!version)
        return std::nullopt;
    const QString trimmed = version->trimmed();
    // Measured after trimming, so surrounding spaces don't count towards the limit.
    if (trimmed.isEmpty() || scalarCount(trimmed) > 48)
        return std::nullopt;
    bool hasDigit = false;
    // QChar::isDigit() also accepts digits of other scripts; the scalar check below then refuses
    // those. "1.2-beta" passes both, "beta" fails for want of a digit.
    for (const char32_t c : trimmed.toUcs4())
        hasDigit = hasDigit || QChar::isDigit(c);
    if (!hasDigit || !onlyAllowedScalars(trimmed, U"._+-"))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> sanitisedOSVersion(const QString& version)
{
    const QString trimmed = version.trimmed();
    // An empty text needs no test of its own, as it fails the prefix check. So does a bare "Linux
    // ": trimming takes the space that the prefix requires, so something must follow the name.
    if (scalarCount(trimmed) > 80)
        return std::nullopt;
    // "Linux " is how this system's description begins; the other two are
    // kept so a text from elsewhere is judged the same way.
    if (!trimmed.startsWith(QLatin1String("Version ")) && !trimmed.startsWith(QLatin1String("macOS "))
        && !trimmed.startsWith(QLatin1String("Linux ")))
        return std::nullopt;
    if (!onlyAllowedScalars(trimmed, U" ._()+-"))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> acceptedArchitecture(const QString& architecture)
{
    static const QString accepted[]
        = {QStringLiteral("x86-64 (x86_64)"), QStringLiteral("ARM64 (arm64)"), QStringLiteral("Unknown")};
    for (const QString& text : accepted) {
        if (architecture == text)
            return architecture;
    }
    return std::nullopt;
}

bool isChromeExtensionIdentifier(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('a') || c > QLatin1Char('p'))
            return false;
    }
    return true;
}

std::optional<QString> extensionIdentifier(const QString& origin)
{
    if (!origin.startsWith(extensionOriginPrefix) || !origin.endsWith(QLatin1Char('/')))
        return std::nullopt;
    if (origin.size() < extensionOriginPrefix.size() + 1)
        return std::nullopt;
    // Drops the 19-character prefix and the closing slash, so an accepted origin has 19 + 32 + 1 =
    // 52 characters. A further path or a second slash makes the rest too long or brings in a
    // character outside "a" to "p".
    const QString rest
        = origin.mid(extensionOriginPrefix.size(), origin.size() - extensionOriginPrefix.size() - 1);
    if (rest.size() != 32 || !isChromeExtensionIdentifier(rest))
        return std::nullopt;
    return rest;
}

NativeHostSetupSnapshot inspectNativeHostManifest(
    const std::optional<QString>& path, const QString& allowedOrigin)
{
    NativeHostSetupSnapshot snapshot;
    if (!path || !QFileInfo::exists(*path))
        return snapshot;
    snapshot.manifestPresent = true;

    // From here on the manifest counts as present, even when it can't be read or parsed.
    const auto read = safefile::readRegularFile(*path, manifestReadLimit);
    if (!read.hasData())
        return snapshot;
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value,
    // which the next test catches.
    const auto manifest = nlohmann::json::parse(read.data.constBegin(), read.data.constEnd(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return snapshot;

    // Helper and origin are judged whatever the name and type say, so a
    // manifest for another host still tells what it points at.
    const std::string* helper = stringMember(manifest, "path");
    if (helper) {
        // access() gets the bytes just as the manifest has them. The isFile() test is needed
        // beside it because X_OK also succeeds for a directory that may be searched.
        const QByteArray helperPath = QByteArray::fromStdString(*helper);
        snapshot.helperPresent = QFileInfo::exists(QString::fromStdString(*helper));
        // As the browser will start it: a file this user may execute.
        snapshot.helperExecutable = snapshot.helperPresent
            && QFileInfo(QString::fromStdString(*helper)).isFile()
            && ::access(helperPath.constData(), X_OK) == 0;
    }
    const auto origins = manifest.find("allowed_origins");
    if (origins != manifest.end() && origins->is_array()) {
        bool allStrings = true;
        for (const auto& element : *origins)
            allStrings = allStrings && element.is_string();
        // The order of the tests matters: get<std::string>() throws on another type, and front()
        // must not be called on an empty array. The same origin listed twice is refused too, as
        // the size is then 2.
        snapshot.exactConfiguredOriginAuthorised = allStrings && origins->size() == 1
            && QString::fromStdString(origins->front().get<std::string>()) == allowedOrigin;
    }
    const std::string* name = stringMember(manifest, "name");
    const std::string* type = stringMember(manifest, "type");
    // A relative helper path may be found from the current folder and still makes the manifest
    // invalid. Since helperExecutable implies helperPresent, a valid manifest has all five flags
    // set.
    snapshot.manifestValid = name && QString::fromStdString(*name) == nativeMessagingHosts::hostName && type
        && *type == "stdio" && helper && !helper->empty() && helper->front() == '/'
        && snapshot.exactConfiguredOriginAuthorised && snapshot.helperExecutable;
    return snapshot;
}

bool runSamplingProbe()
{
    ActivityTimelineEngine engine;
    ActivityState sample;
    sample.applicationName = sampleApplicationName;
    sample.bundleIdentifier = sampleBundleIdentifier;
    sample.classification = ActivityClassification::unclassified;
    sample.isInactive = false;
    sample.activitySource = ActivitySourceType::application;
    // Both values of the instant advance by exactly one second up to finish(), 1000 to 1001 and
    // 100 to 101. Whole seconds like these are exact in a double, so the duration can be compared
    // with ==.
    engine.begin(sample, TrackingInstant {Date::fromUnixSeconds(1000.0), 100.0});
    const auto interval = engine.finish(TrackingInstant {Date::fromUnixSeconds(1001.0), 101.0});
    return interval && interval->duration == 1.0
        && interval->state.classification == ActivityClassification::unclassified
        && interval->state.bundleIdentifier == sampleBundleIdentifier;
}

bool probeSessionStore(ModelContext& context)
{
    // A failed first count ends the probe; the numbers are not used.
    if (!recordCount<StudySession>(context))
        return false;
    // Tests that a count came back, not its value, so an empty store passes.
    return recordCount<ActivitySegment>(context).has_value();
}

} // namespace SetupDiagnostics
