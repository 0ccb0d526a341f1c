#pragma once

#include "app/model/PersistentModel.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class StudySession;
class ActivitySegment;
class ConfirmedNoInputInterval;
class AppClassification;
class WebsiteClassification;
class LocalPDFIdentity;
class LocalPDFPreferences;
struct ActivitySegmentFields;
struct ModelContextPrivate;
struct SegmentListPosition;
struct SegmentReadFilter;
struct SessionChildFields;

template<typename T> using FetchResult = std::optional<std::vector<std::shared_ptr<T>>>;

// The local store of study records: one SQLite file and one context over it
// with unit-of-work semantics. Inserts, edits and deletes are staged in
// memory; save() writes them all in one transaction and, when that fails,
// keeps them staged; rollback() drops them and restores the last saved
// state. The context keeps one object per stored row (while anyone holds it),
// loads a session's children on first access, and reads fetch results
// through the staged changes. Main thread only.
//
// Records are handed out as shared pointers; a record deleted by a save or
// dropped by a rollback stays valid as a detached object. Keep record ids,
// not pointers, across deletions.
class ModelContext : public QObject
{
    Q_OBJECT

public:
    static inline const QString schemaVersion = QStringLiteral("1.0.0");
    static inline const QString configurationName = QStringLiteral("Quellmarch");

    // "<XDG data home>/Quellmarch/Quellmarch.store".
    static QString defaultStorePath();

    // Opens (creating when missing) the store at `filePath`, its folder made
    // private. Null with a description of the failure when it cannot be opened.
    static std::unique_ptr<ModelContext> open(const QString& filePath, QString* errorDescription = nullptr);

    ~ModelContext() override;

    QString filePath() const;

    // Stages the insertion of a record (and the detached records linked to
    // it). A record whose unique field is already taken in the store does not
    // become a second row: its values are written into the stored record,
    // which is returned instead. Returns null for a record of another context.
    template<typename T> std::shared_ptr<T> insert(const std::shared_ptr<T>& record)
    {
        return std::static_pointer_cast<T>(insertRecord(record));
    }
    std::shared_ptr<PersistentModel> insertRecord(const std::shared_ptr<PersistentModel>& record);
    // Stages the insertion of each record as insert() would, in order, and
    // returns what insert() would return for each. The keys of the sessions'
    // children are asked of the store together, in key order: restoring many
    // sessions at once then reads each page of a key index once.
    std::vector<std::shared_ptr<PersistentModel>> insertRecords(
        const std::vector<std::shared_ptr<PersistentModel>>& records);
    template<typename T>
    std::vector<std::shared_ptr<T>> insertAll(const std::vector<std::shared_ptr<T>>& records)
    {
        const auto inserted
            = insertRecords(std::vector<std::shared_ptr<PersistentModel>>(records.begin(), records.end()));
        std::vector<std::shared_ptr<T>> out;
        out.reserve(inserted.size());
        for (const auto& record : inserted)
            out.push_back(std::static_pointer_cast<T>(record));
        return out;
    }

    // Stages the insertion of a new session (as insert() does) with
    // children given as plain values, which the next save writes in the same
    // transaction without making a record of each: for putting back many
    // rows at once. Until that save the children are seen by no read
    // through the context (the session's lists stay as they are); after it
    // the session's lists read them from the store. Their keys are not
    // looked up: a key the store holds already fails the save on its unique
    // rule (see lastErrorRejectsChanges()), where insert() would have made
    // the child an edit of the stored record. A rollback, or the removal of
    // the session, drops them with it.
    std::shared_ptr<StudySession> insertWithChildValues(
        const std::shared_ptr<StudySession>& session, const SessionChildFields& children);

    // Stages the deletion of a record; a session takes its segments,
    // no-input labels and PDF identities with it.
    void remove(const std::shared_ptr<PersistentModel>& record);

    // Stages the deletion of each record as remove() would. The children in
    // memory of sessions whose lists are not loaded are looked for once for
    // all of them, rather than once for each session.
    void removeRecords(const std::vector<std::shared_ptr<PersistentModel>>& records);
    template<typename T> void removeAll(const std::vector<std::shared_ptr<T>>& records)
    {
        removeRecords(std::vector<std::shared_ptr<PersistentModel>>(records.begin(), records.end()));
    }

    bool hasChanges() const;

    // While one of these lives, the store keeps as many pages in memory as a
    // save of many rows gets, and the usual number (with its memory) comes
    // back when the last one ends. For work that reads many rows and then
    // saves changes to them: each page is then read from the file once,
    // rather than once for the reading and again for the save.
    class LargeCacheScope
    {
    public:
        explicit LargeCacheScope(ModelContext& context);
        ~LargeCacheScope();
        LargeCacheScope(const LargeCacheScope&) = delete;
        LargeCacheScope& operator=(const LargeCacheScope&) = delete;

    private:
        ModelContext& m_context;
    };

    // Writes every staged change in one transaction. On failure nothing is
    // written, the changes stay staged and lastErrorDescription() holds the
    // database's error text.
    bool save();

    // Drops every staged change and restores the last saved values.
    void rollback();

    // The error text of the last failed save, fetch or load.
    const QString& lastErrorDescription() const;

    // Whether the last failed save was refused because of the staged changes
    // themselves (they break a constraint of the store, or hold a value the
    // store cannot take): saving the same changes again fails the same way,
    // unlike a store that is busy, full or cannot be written.
    bool lastErrorRejectsChanges() const;

    // All sessions, without their children, earliest start first. Nothing
    // when the store cannot be read.
    FetchResult<StudySession> fetchSessions();
    // Sessions whose startDate lies in [from, before).
    FetchResult<StudySession> fetchSessions(Date from, Date before);
    // The session with this id, or null (see lastErrorDescription() for a
    // failed read).
    std::shared_ptr<StudySession> session(const QUuid& id);

    // Every record of one type, in stored order.
    template<typename T> FetchResult<T> fetchAll();

    // For whole-store work that reads segments but keeps no segment records:
    // calls `visit` once for every session fetchSessions() returns, in no
    // set order, with the values of that session's activity segments in the
    // order its segments() list gives them. Segments of sessions whose list
    // is not in memory come from one query of the store, building no record;
    // of those only the stored fields named in `fieldNames` are read, the
    // others stay at their defaults. While segment changes are staged the
    // values come from the records instead, so they always match segments().
    // `visit` may edit the session; it must not save. False when the store
    // cannot be read or a name is not a segment field (see
    // lastErrorDescription()); sessions visited before then stay visited.
    bool visitSessionsWithSegmentFields(const QStringList& fieldNames,
        const std::function<void(StudySession&, const std::vector<ActivitySegmentFields>&)>& visit);
    // The same for the sessions fetchSessions(from, before) returns, visited
    // in that order (earliest start first); their segments are read session
    // by session.
    bool visitSessionsWithSegmentFields(Date from, Date before, const QStringList& fieldNames,
        const std::function<void(StudySession&, const std::vector<ActivitySegmentFields>&)>& visit);

    // For whole-store work that needs a few of the segments and no order:
    // calls `visit` once for every segment of the sessions fetchSessions()
    // returns that passes `filter`, in no set order, with its session, its
    // values and where it stands in the sessions' lists. Stored segments come
    // from one read of the table in the order the store keeps it, which
    // leaves out in the store what the filter rules out; of those only the
    // fields named in `fieldNames` and those the filter reads are read, the
    // others stay at their defaults. Segments of sessions whose list is in
    // memory or not stored, and segments with staged changes, come from the
    // records, so the values always match segments() without loading a list.
    // `visit` must not change any record. False when the store cannot be
    // read or a name is not a segment field (see lastErrorDescription()).
    bool visitSegmentFields(const QStringList& fieldNames, const SegmentReadFilter& filter,
        const std::function<void(StudySession&, const ActivitySegmentFields&, const SegmentListPosition&)>&
            visit);

    // The values of the session's children, as its three lists give them
    // (segments(), confirmedNoInputIntervals(), localPDFIdentities()). A list
    // that is not in memory is read from the store without making records
    // of its children, unless children of its kind have staged changes.
    // Nothing when the store cannot be read (see lastErrorDescription()).
    std::optional<SessionChildFields> childFieldsOf(const StudySession& session);

    // Figures worked out from a stored session and its children (segments
    // and no-input labels), kept in the store beside the session under a
    // revision text that names how they were worked out. The store itself
    // drops a session's figures with every write to the session or to one
    // of those children, whichever path makes it (a save of this context,
    // another program), so what is kept always belongs to the saved state.
    //
    // For each session, in order: its figures kept under `revision`, or
    // nothing when none are kept, the session is not saved, or it or its
    // children have staged changes (the records then differ from what the
    // figures were worked out from). All nothing when the store cannot be
    // read.
    std::vector<std::optional<QByteArray>> keptSessionFigures(
        const std::vector<const StudySession*>& sessions, const QString& revision);
    // Keeps the figures of each session, worked out just now from its
    // records as they are. A session that is not saved, or that has staged
    // changes, is passed over: its figures would not be those of the saved
    // state. False when the store could not be written (nothing is kept).
    bool keepSessionFigures(
        const std::vector<std::pair<const StudySession*, QByteArray>>& figures, const QString& revision);

    // The preferences row with this id ("default"), or null.
    std::shared_ptr<LocalPDFPreferences> localPDFPreferences(const QString& id);

signals:
    // A stored property of a record in this context was written; `property`
    // is its name, or null when an insert rewrote the whole stored record.
    void recordChanged(PersistentModel* record, const char* property);
    void didSave();
    void didRollback();

private:
    explicit ModelContext(std::unique_ptr<ModelContextPrivate> d);
    friend class PersistentModel;
    friend struct ModelContextPrivate;
    std::unique_ptr<ModelContextPrivate> d;
};

template<> FetchResult<StudySession> ModelContext::fetchAll<StudySession>();
template<> FetchResult<ActivitySegment> ModelContext::fetchAll<ActivitySegment>();
template<> FetchResult<ConfirmedNoInputInterval> ModelContext::fetchAll<ConfirmedNoInputInterval>();
template<> FetchResult<AppClassification> ModelContext::fetchAll<AppClassification>();
template<> FetchResult<WebsiteClassification> ModelContext::fetchAll<WebsiteClassification>();
template<> FetchResult<LocalPDFIdentity> ModelContext::fetchAll<LocalPDFIdentity>();
template<> FetchResult<LocalPDFPreferences> ModelContext::fetchAll<LocalPDFPreferences>();
