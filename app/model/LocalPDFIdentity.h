/*
 * Holds what is stored about a PDF met in a browser: its identifier, an optional label with the
 * source of that label, and a classification. Enum values are kept as text, and the typed
 * accessors convert on the way in and out. Edits go through assign() together with the property's
 * name, while the session link takes a separate path through ModelContextPrivate.
 */
#pragma once

#include "app/model/BrowserEnums.h"
#include "app/model/PersistentModel.h"
#include "app/model/SessionLink.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

struct LocalPDFIdentityFields
{
    QUuid id;
    QString browserBundleIdentifier;
    // The label and its source are separate optionals and neither setter touches the other, so a
    // caller that changes one must keep the pair consistent itself.
    std::optional<QString> displayLabelStorage;
    std::optional<QString> labelSourceRawValue;
    QString classificationRawValue;
    Date createdAt;
    SessionLink session;
};

// A local PDF seen in the browser during one session. `id` is the PDF's
// identifier; it is unique within its session (the same PDF seen in two
// sessions has one identity in each).
class LocalPDFIdentity final : public StoredRecord<LocalPDFIdentityFields>
{
public:
    LocalPDFIdentity() = default;
    // Copies the whole set of values straight into the record, without a call to assign() for each
    // field.
    explicit LocalPDFIdentity(const Fields& values) { m_f = values; }
    ~LocalPDFIdentity() override;

    RecordType recordType() const override { return RecordType::localPDFIdentity; }

    const QUuid& id() const { return m_f.id; }
    // Assigned like an ordinary field, without the key setter that other records use, as this id
    // is unique only within a session.
    void setId(const QUuid& v) { assign(&Fields::id, v, "id"); }
    const QString& browserBundleIdentifier() const { return m_f.browserBundleIdentifier; }
    void setBrowserBundleIdentifier(const QString& v)
    {
        assign(&Fields::browserBundleIdentifier, v, "browserBundleIdentifier");
    }
    const std::optional<QString>& displayLabelStorage() const { return m_f.displayLabelStorage; }
    void setDisplayLabelStorage(const std::optional<QString>& v)
    {
        assign(&Fields::displayLabelStorage, v, "displayLabelStorage");
    }
    const std::optional<QString>& labelSourceRawValue() const { return m_f.labelSourceRawValue; }
    void setLabelSourceRawValue(const std::optional<QString>& v)
    {
        assign(&Fields::labelSourceRawValue, v, "labelSourceRawValue");
    }
    const QString& classificationRawValue() const { return m_f.classificationRawValue; }
    void setClassificationRawValue(const QString& v)
    {
        assign(&Fields::classificationRawValue, v, "classificationRawValue");
    }
    Date createdAt() const { return m_f.createdAt; }
    void setCreatedAt(Date v) { assign(&Fields::createdAt, v, "createdAt"); }

    std::shared_ptr<StudySession> session() const;
    void setSession(const std::shared_ptr<StudySession>& owner);

    // Unrecognised text reads as unclassified.
    ActivityClassification classification() const
    {
        return storedValue::classification(m_f.classificationRawValue);
    }
    // Goes through the raw setter, so typed and text edits share one path to assign().
    void setClassification(ActivityClassification v) { setClassificationRawValue(toRawValue(v)); }
    // Writes "filename" or "manual"; no value removes the text.
    void setLabelSource(std::optional<BrowserPDFLabelSource> v)
    {
        // The explicit optional gives both branches of the conditional one type; a plain string
        // and nullopt have none in common.
        setLabelSourceRawValue(v ? std::optional<QString>(toRawValue(*v)) : std::nullopt);
    }

private:
    friend struct ModelContextPrivate;
};
