/*
 * Keeps the settings for local PDFs as a stored record: whether filename labels are on, and which
 * classification is the default. The classification is held as text and converted by the typed
 * accessors, and edits pass through assign() with the property's name.
 */
#pragma once

#include "app/model/PersistentModel.h"
#include "app/model/StudyRecordEnums.h"

#include <QString>

struct LocalPDFPreferencesFields
{
    QString id;
    bool filenameLabelsEnabled = false;
    QString defaultClassificationRawValue;
};

// The store's one row of local-PDF settings, id "default".
class LocalPDFPreferences final : public StoredRecord<LocalPDFPreferencesFields>
{
public:
    // No constructor fills this in, so code that creates the row must pass it as the id itself.
    static inline const QString defaultID = QStringLiteral("default");

    LocalPDFPreferences() = default;
    explicit LocalPDFPreferences(const Fields& values) { m_f = values; }
    LocalPDFPreferences(
        const QString& id, bool filenameLabelsEnabled, ActivityClassification defaultClassification);

    RecordType recordType() const override { return RecordType::localPDFPreferences; }

    const QString& id() const { return m_f.id; }
    // Unlike the setters below, this one goes through the key setter, because the id identifies
    // the row.
    void setId(const QString& v);
    bool filenameLabelsEnabled() const { return m_f.filenameLabelsEnabled; }
    void setFilenameLabelsEnabled(bool v)
    {
        assign(&Fields::filenameLabelsEnabled, v, "filenameLabelsEnabled");
    }
    const QString& defaultClassificationRawValue() const { return m_f.defaultClassificationRawValue; }
    void setDefaultClassificationRawValue(const QString& v)
    {
        assign(&Fields::defaultClassificationRawValue, v, "defaultClassificationRawValue");
    }

    // Unrecognised text reads as unclassified.
    ActivityClassification defaultClassification() const
    {
        return storedValue::classification(m_f.defaultClassificationRawValue);
    }
    // Converts to text and reuses the raw setter, so both ways of editing end in the same assign()
    // call.
    void setDefaultClassification(ActivityClassification v)
    {
        setDefaultClassificationRawValue(toRawValue(v));
    }

private:
    friend struct ModelContextPrivate;
};
