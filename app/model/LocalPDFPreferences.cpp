/*
 * Builds the settings row from typed values, storing the classification as text, and sends id
 * changes through the shared key setter.
 */
#include "app/model/LocalPDFPreferences.h"

#include "app/model/RecordSetters.h"

LocalPDFPreferences::LocalPDFPreferences(
    const QString& id, bool filenameLabelsEnabled, ActivityClassification defaultClassification)
{
    m_f.id = id;
    m_f.filenameLabelsEnabled = filenameLabelsEnabled;
    m_f.defaultClassificationRawValue = toRawValue(defaultClassification);
}

void LocalPDFPreferences::setId(const QString& v)
{
    recordSetters::setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}
