#pragma once

#include "app/templates/SessionTemplate.h"

#include <QString>
#include <cstdint>
#include <optional>

// Why a repository could not save. The store reports every kind the same way,
// so the description is only for tests and debugging.
struct SessionTemplateRepositoryError
{
    enum class Kind {
        // The file or the encoded document is empty or above the size cap.
        oversized,
        // Not a regular file, a link, a document of another format version,
        // or a temporary file that could not be created.
        invalidFile,
        // Any other failure of the file system or of encoding.
        ioFailure,
    };

    Kind kind = Kind::ioFailure;
    QString description;

    friend bool operator==(const SessionTemplateRepositoryError&, const SessionTemplateRepositoryError&)
        = default;
};

// The outcome of reading the template file. Equal when case and payload are.
class SessionTemplateRepositoryLoadResult
{
public:
    enum class Kind {
        // Read, decoded, format version 1.
        document,
        // Another format version; the file was left untouched.
        unsupportedVersion,
        // No file.
        missing,
        // Unusable and moved aside under a quarantine name.
        corruptQuarantined,
        // Unusable, and it could not be moved aside; it stays where it is,
        // untouched, and the store must not write over it.
        corruptKept,
    };

    static SessionTemplateRepositoryLoadResult fromDocument(SessionTemplateDocument document);
    static SessionTemplateRepositoryLoadResult fromUnsupportedVersion(std::int64_t version);
    static SessionTemplateRepositoryLoadResult missing();
    static SessionTemplateRepositoryLoadResult corruptQuarantined();
    static SessionTemplateRepositoryLoadResult corruptKept();

    Kind kind() const { return m_kind; }
    // Meaningful for `document` only.
    const SessionTemplateDocument& document() const { return m_document; }
    // Meaningful for `unsupportedVersion` only.
    std::int64_t unsupportedVersion() const { return m_version; }

    friend bool operator==(
        const SessionTemplateRepositoryLoadResult& a, const SessionTemplateRepositoryLoadResult& b);

private:
    explicit SessionTemplateRepositoryLoadResult(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    SessionTemplateDocument m_document;
    std::int64_t m_version = 0;
};

// Where the template store reads and writes its document. Implemented by
// reference types only; used on the main thread.
class SessionTemplatePersisting
{
public:
    virtual ~SessionTemplatePersisting() = default;

    // Never fails; problems are folded into the result.
    virtual SessionTemplateRepositoryLoadResult load() = 0;

    // Stores the whole document; nothing on success, the error otherwise.
    virtual std::optional<SessionTemplateRepositoryError> save(const SessionTemplateDocument& document) = 0;
};
