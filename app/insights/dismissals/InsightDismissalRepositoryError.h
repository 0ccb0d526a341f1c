#pragma once

#include <QString>
#include <cstdint>

// The dismissal file's own refusals, each with its sentence for the user.
// Equal when the case and the version are.
class InsightDismissalRepositoryError
{
public:
    enum class Kind { unsupportedFormat, invalidRecord };

    static InsightDismissalRepositoryError unsupportedFormat(std::int64_t version)
    {
        return InsightDismissalRepositoryError(Kind::unsupportedFormat, version);
    }
    static InsightDismissalRepositoryError invalidRecord()
    {
        return InsightDismissalRepositoryError(Kind::invalidRecord, 0);
    }

    Kind kind() const { return m_kind; }
    // The version found, for unsupportedFormat.
    std::int64_t version() const { return m_version; }

    // "Insight dismissals use unsupported format version 2. The file was left
    // unchanged." or "The insight dismissal file contained an invalid record."
    QString description() const;

    friend bool operator==(const InsightDismissalRepositoryError&, const InsightDismissalRepositoryError&)
        = default;

private:
    InsightDismissalRepositoryError(Kind kind, std::int64_t version)
        : m_kind(kind)
        , m_version(version)
    { }

    Kind m_kind;
    std::int64_t m_version;
};
