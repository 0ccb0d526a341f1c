#pragma once

#include "app/model/PersistentModel.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <optional>
#include <span>

struct BuiltInWebsite;

struct WebsiteClassificationFields
{
    QString hostname;
    QString classificationRawValue;
    Date updatedAt;
};

// The user's rule for one host name, stored as the caller gives it.
class WebsiteClassification final : public StoredRecord<WebsiteClassificationFields>
{
public:
    WebsiteClassification() = default;
    explicit WebsiteClassification(const Fields& values) { m_f = values; }
    WebsiteClassification(const QString& hostname, ActivityClassification classification, Date updatedAt);

    RecordType recordType() const override { return RecordType::websiteClassification; }

    const QString& hostname() const { return m_f.hostname; }
    void setHostname(const QString& v);
    const QString& classificationRawValue() const { return m_f.classificationRawValue; }
    void setClassificationRawValue(const QString& v)
    {
        assign(&Fields::classificationRawValue, v, "classificationRawValue");
    }
    Date updatedAt() const { return m_f.updatedAt; }
    void setUpdatedAt(Date v) { assign(&Fields::updatedAt, v, "updatedAt"); }

    ActivityClassification classification() const
    {
        return storedValue::classification(m_f.classificationRawValue);
    }
    // Writes the raw text, then sets updatedAt to `now` (the current time
    // when not given).
    void update(ActivityClassification classification);
    void update(ActivityClassification classification, Date now);

    // The built-in rows in table order.
    static std::span<const BuiltInWebsite> builtInWebsites();
    // The built-in answer for a host name: trimmed, lower-cased, one trailing
    // dot removed, then the first row whose host equals it or is a dot-suffix
    // of it. Nothing when no row matches or the host is blank.
    static std::optional<ActivityClassification> defaultClassification(const QString& hostname);

private:
    friend struct ModelContextPrivate;
};
