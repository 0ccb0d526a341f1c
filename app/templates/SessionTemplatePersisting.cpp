/*
 * Builds the possible outcomes of loading and compares them. Each factory sets the kind and, where
 * that kind has one, its payload; a payload that does not belong to the kind keeps its default, an
 * empty document or version 0.
 */
#include "app/templates/SessionTemplatePersisting.h"

SessionTemplateRepositoryLoadResult SessionTemplateRepositoryLoadResult::fromDocument(
    SessionTemplateDocument document)
{
    SessionTemplateRepositoryLoadResult result(Kind::document);
    result.m_document = std::move(document);
    return result;
}

SessionTemplateRepositoryLoadResult SessionTemplateRepositoryLoadResult::fromUnsupportedVersion(
    std::int64_t version)
{
    SessionTemplateRepositoryLoadResult result(Kind::unsupportedVersion);
    result.m_version = version;
    return result;
}

SessionTemplateRepositoryLoadResult SessionTemplateRepositoryLoadResult::missing()
{
    return SessionTemplateRepositoryLoadResult(Kind::missing);
}

SessionTemplateRepositoryLoadResult SessionTemplateRepositoryLoadResult::corruptQuarantined()
{
    return SessionTemplateRepositoryLoadResult(Kind::corruptQuarantined);
}

SessionTemplateRepositoryLoadResult SessionTemplateRepositoryLoadResult::corruptKept()
{
    return SessionTemplateRepositoryLoadResult(Kind::corruptKept);
}

bool operator==(const SessionTemplateRepositoryLoadResult& a, const SessionTemplateRepositoryLoadResult& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    // The kinds are equal from here on, so only the payload that belongs to the kind is compared.
    // The kinds under default carry none, which makes them equal already.
    switch (a.m_kind) {
    case SessionTemplateRepositoryLoadResult::Kind::document:
        return a.m_document == b.m_document;
    case SessionTemplateRepositoryLoadResult::Kind::unsupportedVersion:
        return a.m_version == b.m_version;
    default:
        return true;
    }
}
