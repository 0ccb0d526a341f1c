/*
 * Describes one stored study session as a struct of plain values and a record class around it.
 * Getters read the values directly, while ordinary setters hand a member pointer, the new value
 * and the field's name to assign(); the id has its own path because it is a lookup key.
 * Enumerations are kept as raw text and decoded on each read, so an unknown text stays stored
 * until it is overwritten. The child lists are filled from outside by the befriended
 * ModelContextPrivate.
 */
#pragma once

#include "app/model/PersistentModel.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// Forward declarations are enough here, since the class only holds shared pointers and declares
// return types. Code that uses a child or an interval must include its header.
class ActivitySegment;
class ConfirmedNoInputInterval;
class LocalPDFIdentity;
struct ConfirmedStudyInterval;

struct StudySessionFields
{
    // Null in a default-constructed session until setId() gives it a value.
    QUuid id;
    QString subject;
    QString goal;
    // The optional fields keep "nothing stored" apart from an empty text or a zero, and their
    // getters pass that absence on to the caller.
    std::optional<QString> notesStorage;
    // May hold a number even when the session is open-ended; effectivePlannedDuration() is what
    // hides it then.
    double plannedDuration = 0;
    std::optional<QString> timingModeStorage;
    Date startDate;
    std::optional<Date> endDate;
    // Starts without a text, which status() reads as interrupted, so a new session needs
    // setStatus().
    QString statusRawValue;
    double timerDuration = 0;
    double focusedDuration = 0;
    double distractedDuration = 0;
    double neutralDuration = 0;
    // Absent is not the same as 0.0 here, and the two also compare as different.
    std::optional<double> unclassifiedDurationStorage;
    double inactiveDuration = 0;
    std::optional<double> ignoredDurationStorage;
    std::optional<double> focusScore;
    std::optional<int> calculationVersionStorage;
    std::optional<QUuid> originatingTemplateIDStorage;
    std::optional<QString> studyModeStorage;
    std::optional<int> schemaVersionStorage;
    std::optional<double> passiveStudyDurationStorage;
    std::optional<double> confirmedBreakDurationStorage;
    std::optional<double> systemExcludedDurationStorage;

    // Compares field by field, so a new field joins without further work. A NaN in a double makes
    // even an exact copy compare unequal.
    friend bool operator==(const StudySessionFields&, const StudySessionFields&) = default;
};

// One study session. Owns its activity segments, confirmed no-input labels
// and local PDF identities: deleting the session deletes them. The three
// lists are loaded from the store on first access and have no defined order.
class StudySession final : public StoredRecord<StudySessionFields>
{
public:
    StudySession() = default;
    // Copies the values without going through assign(). The child lists still start out marked as
    // loaded, so for a session read from the store that mark has to be cleared separately.
    explicit StudySession(const Fields& values) { m_f = values; }
    ~StudySession() override;

    RecordType recordType() const override { return RecordType::studySession; }

    const QUuid& id() const { return m_f.id; }
    void setId(const QUuid& v);
    const QString& subject() const { return m_f.subject; }
    // The compiler checks the member pointer but not the quoted name, so keep the two in step when
    // copying or renaming a field.
    void setSubject(const QString& v) { assign(&Fields::subject, v, "subject"); }
    const QString& goal() const { return m_f.goal; }
    void setGoal(const QString& v) { assign(&Fields::goal, v, "goal"); }
    const std::optional<QString>& notesStorage() const { return m_f.notesStorage; }
    void setNotesStorage(const std::optional<QString>& v)
    {
        assign(&Fields::notesStorage, v, "notesStorage");
    }
    double plannedDuration() const { return m_f.plannedDuration; }
    void setPlannedDuration(double v) { assign(&Fields::plannedDuration, v, "plannedDuration"); }
    const std::optional<QString>& timingModeStorage() const { return m_f.timingModeStorage; }
    // Changes what timingMode() and effectivePlannedDuration() return, but leaves the planned
    // duration itself alone.
    void setTimingModeStorage(const std::optional<QString>& v)
    {
        assign(&Fields::timingModeStorage, v, "timingModeStorage");
    }
    Date startDate() const { return m_f.startDate; }
    void setStartDate(Date v) { assign(&Fields::startDate, v, "startDate"); }
    const std::optional<Date>& endDate() const { return m_f.endDate; }
    // Independent of the status: setting an end does not complete the session, and setStatus()
    // does not fill in an end.
    void setEndDate(const std::optional<Date>& v) { assign(&Fields::endDate, v, "endDate"); }
    const QString& statusRawValue() const { return m_f.statusRawValue; }
    // Takes any text unchecked; a text that names no case only shows when status() substitutes for
    // it.
    void setStatusRawValue(const QString& v) { assign(&Fields::statusRawValue, v, "statusRawValue"); }
    double timerDuration() const { return m_f.timerDuration; }
    void setTimerDuration(double v) { assign(&Fields::timerDuration, v, "timerDuration"); }
    double focusedDuration() const { return m_f.focusedDuration; }
    void setFocusedDuration(double v) { assign(&Fields::focusedDuration, v, "focusedDuration"); }
    double distractedDuration() const { return m_f.distractedDuration; }
    void setDistractedDuration(double v) { assign(&Fields::distractedDuration, v, "distractedDuration"); }
    double neutralDuration() const { return m_f.neutralDuration; }
    void setNeutralDuration(double v) { assign(&Fields::neutralDuration, v, "neutralDuration"); }
    // Returns a reference to the field, so copy the value if it must outlast a later setter call.
    const std::optional<double>& unclassifiedDurationStorage() const
    {
        return m_f.unclassifiedDurationStorage;
    }
    void setUnclassifiedDurationStorage(const std::optional<double>& v)
    {
        assign(&Fields::unclassifiedDurationStorage, v, "unclassifiedDurationStorage");
    }
    double inactiveDuration() const { return m_f.inactiveDuration; }
    void setInactiveDuration(double v) { assign(&Fields::inactiveDuration, v, "inactiveDuration"); }
    const std::optional<double>& ignoredDurationStorage() const { return m_f.ignoredDurationStorage; }
    void setIgnoredDurationStorage(const std::optional<double>& v)
    {
        assign(&Fields::ignoredDurationStorage, v, "ignoredDurationStorage");
    }
    const std::optional<double>& focusScore() const { return m_f.focusScore; }
    void setFocusScore(const std::optional<double>& v) { assign(&Fields::focusScore, v, "focusScore"); }
    const std::optional<int>& calculationVersionStorage() const { return m_f.calculationVersionStorage; }
    void setCalculationVersionStorage(const std::optional<int>& v)
    {
        assign(&Fields::calculationVersionStorage, v, "calculationVersionStorage");
    }
    const std::optional<QUuid>& originatingTemplateIDStorage() const
    {
        return m_f.originatingTemplateIDStorage;
    }
    void setOriginatingTemplateIDStorage(const std::optional<QUuid>& v)
    {
        assign(&Fields::originatingTemplateIDStorage, v, "originatingTemplateIDStorage");
    }
    const std::optional<QString>& studyModeStorage() const { return m_f.studyModeStorage; }
    // An absent and an unknown text both read as computer-based in studyMode(); only this raw
    // getter and setter tell them apart.
    void setStudyModeStorage(const std::optional<QString>& v)
    {
        assign(&Fields::studyModeStorage, v, "studyModeStorage");
    }
    const std::optional<int>& schemaVersionStorage() const { return m_f.schemaVersionStorage; }
    void setSchemaVersionStorage(const std::optional<int>& v)
    {
        assign(&Fields::schemaVersionStorage, v, "schemaVersionStorage");
    }
    const std::optional<double>& passiveStudyDurationStorage() const
    {
        return m_f.passiveStudyDurationStorage;
    }
    void setPassiveStudyDurationStorage(const std::optional<double>& v)
    {
        assign(&Fields::passiveStudyDurationStorage, v, "passiveStudyDurationStorage");
    }
    const std::optional<double>& confirmedBreakDurationStorage() const
    {
        return m_f.confirmedBreakDurationStorage;
    }
    void setConfirmedBreakDurationStorage(const std::optional<double>& v)
    {
        assign(&Fields::confirmedBreakDurationStorage, v, "confirmedBreakDurationStorage");
    }
    const std::optional<double>& systemExcludedDurationStorage() const
    {
        return m_f.systemExcludedDurationStorage;
    }
    void setSystemExcludedDurationStorage(const std::optional<double>& v)
    {
        assign(&Fields::systemExcludedDurationStorage, v, "systemExcludedDurationStorage");
    }

    // The owned records, loaded on first access. A child joins a session by
    // its setSession(); these lists follow.
    const std::vector<std::shared_ptr<ActivitySegment>>& segments() const;
    // Superseded labels are included here; confirmedStudyIntervals() leaves them out.
    const std::vector<std::shared_ptr<ConfirmedNoInputInterval>>& confirmedNoInputIntervals() const;
    const std::vector<std::shared_ptr<LocalPDFIdentity>>& localPDFIdentities() const;

    // Unrecognised status text reads as interrupted.
    StudySessionStatus status() const { return storedValue::status(m_f.statusRawValue); }
    // Stores the raw text, for example "paused", through the raw setter, so both ways of changing
    // the status share one write path.
    void setStatus(StudySessionStatus v) { setStatusRawValue(toRawValue(v)); }
    // Absent or unrecognised reads as computer-based.
    StudySessionMode studyMode() const { return storedValue::studyMode(m_f.studyModeStorage); }
    // "open_ended" is open-ended; anything else, absence included, is a timer.
    SessionTimingMode timingMode() const { return storedValue::timingMode(m_f.timingModeStorage); }
    // Absent for an open-ended session; otherwise the stored planned duration as is.
    std::optional<double> effectivePlannedDuration() const;

    // The session's active no-input labels, normalised (start order, no
    // overlaps, touching labels of one state joined).
    std::vector<ConfirmedStudyInterval> confirmedStudyIntervals() const;

private:
    // Needed because the lists and their loaded marks are private and have no setters of their
    // own.
    friend struct ModelContextPrivate;

    // The mark tells a list that is truly empty from one that has not been fetched yet; the items
    // alone could not.
    template<typename T> struct ChildList
    {
        std::vector<std::shared_ptr<T>> items;
        bool loaded = true; // a new session has nothing stored yet
    };
    // Mutable because the const list getters load on first access, so reading a const session can
    // still write to it. The session holds its children strongly and they link back weakly, which
    // avoids an ownership cycle.
    mutable ChildList<ActivitySegment> m_segments;
    mutable ChildList<ConfirmedNoInputInterval> m_intervals;
    mutable ChildList<LocalPDFIdentity> m_pdfIdentities;
};
