#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The one error of the template store's operations, with the sentence the
// screens show.
class SessionTemplateValidationError
{
public:
    enum class Kind {
        readOnly,
        nameRequired,
        subjectRequired,
        nameTooLong,
        subjectTooLong,
        goalTooLong,
        duplicateName,
        invalidDuration,
        invalidBreakDuration,
        invalidDate,
        missingTemplate,
        tooManyTemplates,
        persistenceFailure,
    };

    SessionTemplateValidationError(Kind kind)
        : m_kind(kind)
    { }

    // Read-only because of the file's format version, or, without a version,
    // because the file held data that could not be used.
    static SessionTemplateValidationError readOnly(std::optional<std::int64_t> formatVersion)
    {
        SessionTemplateValidationError error(Kind::readOnly);
        error.m_formatVersion = formatVersion;
        return error;
    }

    Kind kind() const { return m_kind; }
    std::optional<std::int64_t> formatVersion() const { return m_formatVersion; }

    QString errorDescription() const;

    friend bool operator==(const SessionTemplateValidationError&, const SessionTemplateValidationError&)
        = default;

private:
    Kind m_kind;
    std::optional<std::int64_t> m_formatVersion;
};

// The sentences of the store's load outcomes.
namespace SessionTemplateLoadMessages {
QString invalidData();
QString newerFormat(std::int64_t formatVersion);
QString damagedFileIsolated();
} // namespace SessionTemplateLoadMessages
