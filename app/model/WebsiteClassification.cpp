/*
 * Keeps one hostname's classification with the time it was set, and passes questions about
 * built-in websites on to their table. A new hostname goes through the context's key lookup; a new
 * classification uses the ordinary setters.
 */
#include "app/model/WebsiteClassification.h"

#include "app/model/BuiltInClassifications.h"
#include "app/model/RecordSetters.h"

WebsiteClassification::WebsiteClassification(
    const QString& hostname, ActivityClassification classification, Date updatedAt)
{
    // Filled directly, as a record under construction has no earlier key to replace.
    m_f.hostname = hostname;
    m_f.classificationRawValue = toRawValue(classification);
    m_f.updatedAt = updatedAt;
}

void WebsiteClassification::setHostname(const QString& v)
{
    recordSetters::setKey(*this, m_f.hostname, v, [&] { assign(&Fields::hostname, v, "hostname"); });
}

void WebsiteClassification::update(ActivityClassification classification)
{
    update(classification, recordSetters::currentDate());
}

void WebsiteClassification::update(ActivityClassification classification, Date now)
{
    setClassificationRawValue(toRawValue(classification));
    // Stamped even if the classification is unchanged.
    setUpdatedAt(now);
}

std::span<const BuiltInWebsite> WebsiteClassification::builtInWebsites()
{
    return builtInClassifications::websites();
}

std::optional<ActivityClassification> WebsiteClassification::defaultClassification(const QString& hostname)
{
    return builtInClassifications::websiteClassification(hostname);
}
