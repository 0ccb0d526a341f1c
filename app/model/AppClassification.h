#pragma once

#include "app/model/PersistentModel.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QHash>
#include <QString>
#include <span>

struct BuiltInApplication;

struct AppClassificationFields
{
    QString bundleIdentifier;
    QString applicationName;
    QString classificationRawValue;
    Date updatedAt;
};

// The user's rule for one application, keyed by bundle identifier.
class AppClassification final : public StoredRecord<AppClassificationFields>
{
public:
    AppClassification() = default;
    explicit AppClassification(const Fields& values) { m_f = values; }
    AppClassification(const QString& bundleIdentifier, const QString& applicationName,
        ActivityClassification classification, Date updatedAt);

    RecordType recordType() const override { return RecordType::appClassification; }

    const QString& bundleIdentifier() const { return m_f.bundleIdentifier; }
    void setBundleIdentifier(const QString& v);
    const QString& applicationName() const { return m_f.applicationName; }
    void setApplicationName(const QString& v) { assign(&Fields::applicationName, v, "applicationName"); }
    const QString& classificationRawValue() const { return m_f.classificationRawValue; }
    void setClassificationRawValue(const QString& v)
    {
        assign(&Fields::classificationRawValue, v, "classificationRawValue");
    }
    Date updatedAt() const { return m_f.updatedAt; }
    void setUpdatedAt(Date v) { assign(&Fields::updatedAt, v, "updatedAt"); }

    // Unrecognised text reads as unclassified.
    ActivityClassification classification() const
    {
        return storedValue::classification(m_f.classificationRawValue);
    }
    // Writes the raw text, then sets updatedAt to `now` (the current time
    // when not given).
    void setClassification(ActivityClassification v);
    void setClassification(ActivityClassification v, Date now);

    // The built-in rows in table order, and the lookup by lower-cased bundle
    // identifier built from them (exact match only).
    static std::span<const BuiltInApplication> builtInApplications();
    static const QHash<QString, ActivityClassification>& defaultApplicationClassifications();

private:
    friend struct ModelContextPrivate;
};
