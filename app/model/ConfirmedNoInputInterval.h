#pragma once

#include "app/model/PersistentModel.h"
#include "app/model/SessionLink.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

struct ConfirmedNoInputIntervalFields
{
    QUuid id;
    Date startDate;
    Date endDate;
    QString stateRawValue;
    QString sourceRawValue;
    Date createdAt;
    std::optional<Date> supersededAt;
    SessionLink session;
};

// The user's label on a stretch of a session without computer input. Labels
// are not changed in place: a relabelling supersedes rows and writes new
// ones. A row is active while supersededAt is absent.
class ConfirmedNoInputInterval final : public StoredRecord<ConfirmedNoInputIntervalFields>
{
public:
    ConfirmedNoInputInterval() = default;
    explicit ConfirmedNoInputInterval(const Fields& values) { m_f = values; }
    ~ConfirmedNoInputInterval() override;

    RecordType recordType() const override { return RecordType::confirmedNoInputInterval; }

    const QUuid& id() const { return m_f.id; }
    void setId(const QUuid& v);
    Date startDate() const { return m_f.startDate; }
    void setStartDate(Date v) { assign(&Fields::startDate, v, "startDate"); }
    Date endDate() const { return m_f.endDate; }
    void setEndDate(Date v) { assign(&Fields::endDate, v, "endDate"); }
    const QString& stateRawValue() const { return m_f.stateRawValue; }
    void setStateRawValue(const QString& v) { assign(&Fields::stateRawValue, v, "stateRawValue"); }
    const QString& sourceRawValue() const { return m_f.sourceRawValue; }
    void setSourceRawValue(const QString& v) { assign(&Fields::sourceRawValue, v, "sourceRawValue"); }
    Date createdAt() const { return m_f.createdAt; }
    void setCreatedAt(Date v) { assign(&Fields::createdAt, v, "createdAt"); }
    const std::optional<Date>& supersededAt() const { return m_f.supersededAt; }
    void setSupersededAt(const std::optional<Date>& v) { assign(&Fields::supersededAt, v, "supersededAt"); }

    std::shared_ptr<StudySession> session() const;
    void setSession(const std::shared_ptr<StudySession>& owner);

    bool isActive() const { return !m_f.supersededAt.has_value(); }
    // End minus start when finite and positive, else 0.
    double duration() const;
    // Only "passiveStudy" is passive study; anything else is a break.
    ConfirmedStudyState state() const { return storedValue::confirmedState(m_f.stateRawValue); }
    // Unrecognised text reads as replayEdit.
    ConfirmedStudyStateSource source() const { return storedValue::confirmedStateSource(m_f.sourceRawValue); }

private:
    friend struct ModelContextPrivate;
};
