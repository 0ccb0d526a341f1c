#pragma once

#include <QtGlobal>
#include <memory>

class ModelContext;
class StudySession;

// The seven stored record types, in the order the store declares them.
enum class RecordType {
    studySession,
    activitySegment,
    confirmedNoInputInterval,
    appClassification,
    websiteClassification,
    localPDFIdentity,
    localPDFPreferences
};

inline constexpr int recordTypeCount = 7;

// Base of every stored record. A record is created detached, joins a
// ModelContext by insert() and from then on every write stages an edit in
// that context. Two records are the same stored row exactly when they are the
// same object (the context keeps one object per row).
class PersistentModel : public std::enable_shared_from_this<PersistentModel>
{
public:
    virtual ~PersistentModel();
    PersistentModel(const PersistentModel&) = delete;
    PersistentModel& operator=(const PersistentModel&) = delete;

    virtual RecordType recordType() const = 0;

    // The context that manages this record; null while detached and after its
    // deletion was saved (or its insertion rolled back).
    ModelContext* modelContext() const { return m_context; }

    // The row's key in the store: 0 until the record's insertion is saved.
    qint64 persistentIdentifier() const { return m_rowId; }

    // Inserted into a context but not saved yet.
    bool isInserted() const { return m_state == State::inserted; }
    // Staged for deletion, or deleted by a save.
    bool isDeleted() const { return m_state == State::deleted || m_state == State::removed; }
    // Inserted, edited or staged for deletion since the last save.
    bool hasChanges() const;

protected:
    PersistentModel() = default;

    // Every setter calls willChange() before it writes a stored field and
    // didChange() after, so the context can keep the last saved values and
    // tell observers which property moved.
    void willChange();
    void didChange(const char* property);

    // The record's stored values are kept in one plain struct so the context
    // can keep a copy of the last saved state and restore it on rollback.
    virtual void keepSavedValues() = 0;
    virtual void restoreSavedValues() = 0;
    virtual void forgetSavedValues() = 0;

private:
    friend class ModelContext;
    friend struct ModelContextPrivate;

    enum class State : quint8 {
        detached, // not in any context
        clean, // stored, no staged change
        updated, // stored, with staged edits
        inserted, // staged insertion
        deleted, // staged deletion
        removed // deleted by a save
    };

    ModelContext* m_context = nullptr;
    qint64 m_rowId = 0;
    State m_state = State::detached;
    State m_stateBeforeDelete = State::clean;
    bool m_queuedForUpdate = false;
};

// Stored records keep their values in a Fields struct; this supplies the
// saved-state copy and the change bookkeeping for each setter.
template<typename FieldsT> class StoredRecord : public PersistentModel
{
public:
    using Fields = FieldsT;

    // The stored values as plain data (for snapshots and exports).
    const Fields& fields() const { return m_f; }

protected:
    template<typename V, typename Arg> void assign(V Fields::*member, Arg&& value, const char* property)
    {
        if (m_f.*member == value)
            return;
        willChange();
        m_f.*member = std::forward<Arg>(value);
        didChange(property);
    }

    void keepSavedValues() override
    {
        if (!m_saved)
            m_saved = std::make_unique<Fields>(m_f);
    }
    void restoreSavedValues() override
    {
        if (m_saved)
            m_f = *m_saved;
        m_saved.reset();
    }
    void forgetSavedValues() override { m_saved.reset(); }

    Fields m_f {};

private:
    std::unique_ptr<Fields> m_saved;
};
