#pragma once

#include "app/templates/SessionTemplatePersisting.h"

#include <optional>

// A repository without a file, for tests and previews. No document stands for
// a missing file.
class InMemorySessionTemplateRepository final : public SessionTemplatePersisting
{
public:
    explicit InMemorySessionTemplateRepository(
        std::optional<SessionTemplateDocument> document = std::nullopt);

    // The override when one is set; otherwise the held document, or missing.
    SessionTemplateRepositoryLoadResult load() override;
    // Fails and changes nothing while failWrites is set; otherwise replaces
    // the held document and counts the save.
    std::optional<SessionTemplateRepositoryError> save(const SessionTemplateDocument& document) override;

    const std::optional<SessionTemplateDocument>& document() const { return m_document; }
    void setDocument(std::optional<SessionTemplateDocument> document) { m_document = std::move(document); }

    const std::optional<SessionTemplateRepositoryLoadResult>& loadResultOverride() const
    {
        return m_loadResultOverride;
    }
    void setLoadResultOverride(std::optional<SessionTemplateRepositoryLoadResult> result)
    {
        m_loadResultOverride = std::move(result);
    }

    int saveCount() const { return m_saveCount; }

    bool failWrites() const { return m_failWrites; }
    void setFailWrites(bool fail) { m_failWrites = fail; }

private:
    std::optional<SessionTemplateDocument> m_document;
    std::optional<SessionTemplateRepositoryLoadResult> m_loadResultOverride;
    int m_saveCount = 0;
    bool m_failWrites = false;
};
