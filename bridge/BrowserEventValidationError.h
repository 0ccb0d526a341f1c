#pragma once

#include <QString>
#include <cstdint>

namespace bridge {

// One refusal of a browser event, with its fixed English sentence. The host
// puts the sentence in its reply; the app keeps it as its latest bridge error.
class BrowserEventValidationError
{
public:
    // In the order of the refusals' table; the validator's check order differs.
    enum class Case {
        payloadTooLarge,
        unsupportedBrowser,
        emptyPayload,
        malformedPayload,
        invalidBrowserDisplayName,
        invalidHostname,
        invalidTemporaryTabIdentifier,
        invalidPDFIdentifier,
        invalidPDFLabel,
        invalidPDFLabelSource,
        invalidLocalFilePermission,
        invalidFieldCombination,
        privateBrowsingDataRejected,
        timestampTooOld,
        timestampTooFarInFuture
    };

    BrowserEventValidationError(Case c)
        : m_case(c)
    { }
    static BrowserEventValidationError payloadTooLarge(std::int64_t actualBytes, std::int64_t maximumBytes);
    static BrowserEventValidationError unsupportedBrowser(const QString& bundleIdentifier);

    Case kind() const { return m_case; }
    std::int64_t actualBytes() const { return m_actualBytes; }
    std::int64_t maximumBytes() const { return m_maximumBytes; }
    const QString& bundleIdentifier() const { return m_bundleIdentifier; }

    QString description() const;

    friend bool operator==(const BrowserEventValidationError&, const BrowserEventValidationError&) = default;

private:
    Case m_case;
    std::int64_t m_actualBytes = 0;
    std::int64_t m_maximumBytes = 0;
    QString m_bundleIdentifier;
};

} // namespace bridge
