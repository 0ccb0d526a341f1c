/*
 * Implements the rule record's key change and its dated change of class, and passes requests for
 * the built-in defaults on to builtInClassifications. The built-in table is only read here; a
 * user's rule never alters it.
 */
#include "app/model/AppClassification.h"

#include "app/model/BuiltInClassifications.h"
#include "app/model/RecordSetters.h"

AppClassification::AppClassification(const QString& bundleIdentifier, const QString& applicationName,
    ActivityClassification classification, Date updatedAt)
{
    m_f.bundleIdentifier = bundleIdentifier;
    m_f.applicationName = applicationName;
    m_f.classificationRawValue = toRawValue(classification);
    m_f.updatedAt = updatedAt;
}

void AppClassification::setBundleIdentifier(const QString& v)
{
    recordSetters::setKey(
        *this, m_f.bundleIdentifier, v, [&] { assign(&Fields::bundleIdentifier, v, "bundleIdentifier"); });
}

void AppClassification::setClassification(ActivityClassification v)
{
    setClassification(v, recordSetters::currentDate());
}

void AppClassification::setClassification(ActivityClassification v, Date now)
{
    // The date belongs to this method: setClassificationRawValue() alone leaves updatedAt as it
    // was. It is set even when the class stays the same.
    setClassificationRawValue(toRawValue(v));
    setUpdatedAt(now);
}

std::span<const BuiltInApplication> AppClassification::builtInApplications()
{
    return builtInClassifications::applications();
}

const QHash<QString, ActivityClassification>& AppClassification::defaultApplicationClassifications()
{
    return builtInClassifications::applicationLookup();
}
