/*
 * Keeps one template document in memory, so a successful save is what the next load returns.
 */
#include "app/templates/InMemorySessionTemplateRepository.h"

InMemorySessionTemplateRepository::InMemorySessionTemplateRepository(
    std::optional<SessionTemplateDocument> document)
    : m_document(std::move(document))
{ }

SessionTemplateRepositoryLoadResult InMemorySessionTemplateRepository::load()
{
    // The override wins even over a document saved later, and it stays in force until it is set to
    // nothing.
    if (m_loadResultOverride)
        return *m_loadResultOverride;
    if (m_document)
        return SessionTemplateRepositoryLoadResult::fromDocument(*m_document);
    return SessionTemplateRepositoryLoadResult::missing();
}

std::optional<SessionTemplateRepositoryError> InMemorySessionTemplateRepository::save(
    const SessionTemplateDocument& document)
{
    if (m_failWrites)
        return SessionTemplateRepositoryError {
            SessionTemplateRepositoryError::Kind::ioFailure, QStringLiteral("The file could not be saved.")};
    m_document = document;
    ++m_saveCount;
    return std::nullopt;
}
