/*
 * Defines the stored record of one activity segment as a plain struct of values plus a class that
 * guards changes to it. Simple setters pass a member pointer, the new value and the field's name
 * to assign(); the key and the session take their own routes in the source file. Kinds are stored
 * as raw text, and the typed getters and setters convert at the edge, so text that is not
 * recognised stays stored as it was until a setter replaces it.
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

// The record's whole state, kept apart from the class so that it can be copied and compared as one
// value.
struct ActivitySegmentFields
{
    QUuid id;
    Date startDate;
    Date endDate;
    // A plain double has no initial value of its own, unlike the Qt types around it, so it is
    // given here.
    double duration = 0;
    QString applicationName;
    QString bundleIdentifier;
    QString classificationRawValue;
    bool isInactive = false;
    // From here on, absent differs from empty: with a website source, a hostname of "" still
    // counts for isWebsiteActivity(), while nullopt does not.
    std::optional<QString> activitySourceRawValue;
    std::optional<QString> browserBundleIdentifier;
    std::optional<QString> hostname;
    std::optional<QUuid> tabSessionIdentifier;
    std::optional<QUuid> pdfIdentifier;
    std::optional<QString> pdfDisplayLabelStorage;
    std::optional<QString> pdfLabelSourceRawValue;
    std::optional<QString> browserFallbackReasonRawValue;
    SessionLink session;

    // Compares member by member, so a new field joins in by itself, provided its type has an
    // equality operator.
    friend bool operator==(const ActivitySegmentFields&, const ActivitySegmentFields&) = default;
};

// One stretch of recorded activity of a session, from one change of what the
// user does to the next. `duration` is measured on the monotonic clock and is
// not recomputed from the dates.
class ActivitySegment final : public StoredRecord<ActivitySegmentFields>
{
public:
    ActivitySegment() = default;
    // Copies the values straight into m_f, without going through assign() or the key handling of
    // setId().
    explicit ActivitySegment(const Fields& values) { m_f = values; }
    ~ActivitySegment() override;

    RecordType recordType() const override { return RecordType::activitySegment; }

    const QUuid& id() const { return m_f.id; }
    void setId(const QUuid& v);
    Date startDate() const { return m_f.startDate; }
    // The text must name the same field as the member pointer. The compiler checks the pointer's
    // type against the value but cannot notice a wrong name, so change both together.
    void setStartDate(Date v) { assign(&Fields::startDate, v, "startDate"); }
    Date endDate() const { return m_f.endDate; }
    void setEndDate(Date v) { assign(&Fields::endDate, v, "endDate"); }
    double duration() const { return m_f.duration; }
    void setDuration(double v) { assign(&Fields::duration, v, "duration"); }
    const QString& applicationName() const { return m_f.applicationName; }
    void setApplicationName(const QString& v) { assign(&Fields::applicationName, v, "applicationName"); }
    const QString& bundleIdentifier() const { return m_f.bundleIdentifier; }
    void setBundleIdentifier(const QString& v) { assign(&Fields::bundleIdentifier, v, "bundleIdentifier"); }
    const QString& classificationRawValue() const { return m_f.classificationRawValue; }
    void setClassificationRawValue(const QString& v)
    {
        assign(&Fields::classificationRawValue, v, "classificationRawValue");
    }
    bool isInactive() const { return m_f.isInactive; }
    void setIsInactive(bool v) { assign(&Fields::isInactive, v, "isInactive"); }
    const std::optional<QString>& activitySourceRawValue() const { return m_f.activitySourceRawValue; }
    void setActivitySourceRawValue(const std::optional<QString>& v)
    {
        assign(&Fields::activitySourceRawValue, v, "activitySourceRawValue");
    }
    const std::optional<QString>& browserBundleIdentifier() const { return m_f.browserBundleIdentifier; }
    void setBrowserBundleIdentifier(const std::optional<QString>& v)
    {
        assign(&Fields::browserBundleIdentifier, v, "browserBundleIdentifier");
    }
    const std::optional<QString>& hostname() const { return m_f.hostname; }
    void setHostname(const std::optional<QString>& v) { assign(&Fields::hostname, v, "hostname"); }
    const std::optional<QUuid>& tabSessionIdentifier() const { return m_f.tabSessionIdentifier; }
    void setTabSessionIdentifier(const std::optional<QUuid>& v)
    {
        assign(&Fields::tabSessionIdentifier, v, "tabSessionIdentifier");
    }
    const std::optional<QUuid>& pdfIdentifier() const { return m_f.pdfIdentifier; }
    void setPdfIdentifier(const std::optional<QUuid>& v)
    {
        assign(&Fields::pdfIdentifier, v, "pdfIdentifier");
    }
    const std::optional<QString>& pdfDisplayLabelStorage() const { return m_f.pdfDisplayLabelStorage; }
    void setPdfDisplayLabelStorage(const std::optional<QString>& v)
    {
        assign(&Fields::pdfDisplayLabelStorage, v, "pdfDisplayLabelStorage");
    }
    const std::optional<QString>& pdfLabelSourceRawValue() const { return m_f.pdfLabelSourceRawValue; }
    void setPdfLabelSourceRawValue(const std::optional<QString>& v)
    {
        assign(&Fields::pdfLabelSourceRawValue, v, "pdfLabelSourceRawValue");
    }
    const std::optional<QString>& browserFallbackReasonRawValue() const
    {
        return m_f.browserFallbackReasonRawValue;
    }
    void setBrowserFallbackReasonRawValue(const std::optional<QString>& v)
    {
        assign(&Fields::browserFallbackReasonRawValue, v, "browserFallbackReasonRawValue");
    }

    // The owning session (resolved from the store on first use), or null.
    std::shared_ptr<StudySession> session() const;
    // Moves the segment to `owner` (null: to no session). A detached segment
    // given a session in a context joins that context.
    void setSession(const std::shared_ptr<StudySession>& owner);

    // Unrecognised text reads as unclassified.
    ActivityClassification classification() const
    {
        return storedValue::classification(m_f.classificationRawValue);
    }
    // Goes through the raw text setter, so a typed change and a text change take the same path
    // into assign().
    void setClassification(ActivityClassification v) { setClassificationRawValue(toRawValue(v)); }
    // Absent, empty or unrecognised reads as application.
    ActivitySourceType activitySource() const
    {
        return storedValue::activitySource(m_f.activitySourceRawValue);
    }
    // Always writes a text, never removes it.
    void setActivitySource(ActivitySourceType v) { setActivitySourceRawValue(toRawValue(v)); }
    // An absent value clears the stored text to nullopt rather than to an empty string.
    void setPdfLabelSource(std::optional<BrowserPDFLabelSource> v)
    {
        setPdfLabelSourceRawValue(v ? std::optional<QString>(toRawValue(*v)) : std::nullopt);
    }
    void setBrowserFallbackReason(std::optional<BrowserFallbackReason> v)
    {
        setBrowserFallbackReasonRawValue(v ? std::optional<QString>(toRawValue(*v)) : std::nullopt);
    }
    // Website source with a host name (an empty one counts).
    bool isWebsiteActivity() const
    {
        // The host name alone is not enough: with no stored source, activitySource() reads as
        // application and the result is false.
        return activitySource() == ActivitySourceType::website && m_f.hostname.has_value();
    }
    // Local-PDF source with a PDF identifier.
    bool isLocalPDFActivity() const
    {
        // Only presence is tested, so a null QUuid held in the optional still counts.
        return activitySource() == ActivitySourceType::localPDF && m_f.pdfIdentifier.has_value();
    }

private:
    // Friendship is not inherited, so this class has to name ModelContextPrivate itself.
    friend struct ModelContextPrivate;
};
