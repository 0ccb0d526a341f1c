#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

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

// Either a value or the error that prevented it.
template<typename T> class SessionTemplateResult
{
public:
    SessionTemplateResult(T value)
        : m_state(std::move(value))
    { }
    SessionTemplateResult(SessionTemplateValidationError error)
        : m_state(std::move(error))
    { }
    SessionTemplateResult(SessionTemplateValidationError::Kind kind)
        : m_state(SessionTemplateValidationError(kind))
    { }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(m_state); }
    T& value() { return std::get<T>(m_state); }
    std::optional<SessionTemplateValidationError> error() const
    {
        if (ok())
            return std::nullopt;
        return std::get<SessionTemplateValidationError>(m_state);
    }

private:
    std::variant<T, SessionTemplateValidationError> m_state;
};
