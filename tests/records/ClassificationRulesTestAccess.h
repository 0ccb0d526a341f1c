#pragma once

#include "app/records/ClassificationRules.h"

// The cached rules and the session's choices as writable tables, for tests
// that set up a case without stored rows behind it.
struct ClassificationRulesTestAccess
{
    static QHash<QString, ActivityClassification>& applicationRules(ClassificationRules& r)
    {
        return r.m_applicationRules;
    }
    static QHash<QString, ActivityClassification>& websiteRules(ClassificationRules& r)
    {
        return r.m_websiteRules;
    }
    static QHash<QString, ActivityClassification>& sessionApplicationChoices(ClassificationRules& r)
    {
        return r.m_sessionApplicationChoices;
    }
    static QHash<QUuid, ActivityClassification>& tabChoices(ClassificationRules& r) { return r.m_tabChoices; }
};
