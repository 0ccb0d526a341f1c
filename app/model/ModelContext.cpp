#include "app/model/ModelContext.h"

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "common/files/AppPaths.h"
#include "common/values/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

const QString kRowColumn = QStringLiteral("persistentID");

// Stored values to database values and back. Text that is required is never
// written as NULL (an empty text stays an empty text). SQLite keeps NaN as
// NULL, so real columns allow NULL and a required real reads NULL as NaN.
QVariant toV(const QString& s)
{
    static const QString empty = QString::fromLatin1("", 0);
    return s.isNull() ? QVariant(empty) : QVariant(s);
}
QVariant toV(const std::optional<QString>& s)
{
    return s ? toV(*s) : QVariant(QMetaType::fromType<QString>());
}
QVariant toV(double v)
{
    return QVariant(v);
}
QVariant toV(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}
QVariant toV(Date d)
{
    return QVariant(d.secondsSinceReferenceDate());
}
QVariant toV(const std::optional<Date>& d)
{
    return d ? toV(*d) : QVariant(QMetaType::fromType<double>());
}
QVariant toV(const QUuid& u)
{
    return QVariant(uuid::toText(u));
}
QVariant toV(const std::optional<QUuid>& u)
{
    return u ? toV(*u) : QVariant(QMetaType::fromType<QString>());
}
QVariant toV(bool b)
{
    return QVariant(b ? 1 : 0);
}
QVariant toV(const std::optional<int>& v)
{
    return v ? QVariant(qlonglong(*v)) : QVariant(QMetaType::fromType<qlonglong>());
}
QVariant toV(const SessionLink& link)
{
    const auto owner = link.object.lock();
    const qint64 row = owner ? owner->persistentIdentifier() : link.rowId;
    return row != 0 ? QVariant(qlonglong(row)) : QVariant(QMetaType::fromType<qlonglong>());
}

void fromV(const QVariant& v, QString& out)
{
    out = v.toString();
}
void fromV(const QVariant& v, std::optional<QString>& out)
{
    out = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
void fromV(const QVariant& v, double& out)
{
    out = v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble();
}
void fromV(const QVariant& v, std::optional<double>& out)
{
    out = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}
void fromV(const QVariant& v, Date& out)
{
    double s;
    fromV(v, s);
    out = Date(s);
}
void fromV(const QVariant& v, std::optional<Date>& out)
{
    out = v.isNull() ? std::nullopt : std::optional<Date>(Date(v.toDouble()));
}

// The value of a hexadecimal digit in either case, or -1.
int hexDigit(char16_t c)
{
    static constexpr auto table = [] {
        std::array<qint8, 128> t {};
        t.fill(-1);
        for (int i = 0; i < 10; ++i)
            t[std::size_t('0' + i)] = qint8(i);
        for (int i = 0; i < 6; ++i) {
            t[std::size_t('a' + i)] = qint8(10 + i);
            t[std::size_t('A' + i)] = qint8(10 + i);
        }
        return t;
    }();
    return c < 128 ? table[c] : -1;
}

// The stored 36-character form read straight from its characters: the same
// texts uuid::parse accepts, without building Qt's braced form first (every
// row read carries at least one identifier).
std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    const char16_t* p = text.utf16();
    std::array<quint8, 16> bytes {};
    std::size_t byte = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (p[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigit(p[i]);
        const int lo = hexDigit(p[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[byte++] = quint8(hi << 4 | lo);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), 16));
}

std::optional<QUuid> uuidFromV(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QString>())
        return uuidFromText(*static_cast<const QString*>(v.constData()));
    return uuid::parse(v.toString());
}

void fromV(const QVariant& v, QUuid& out)
{
    out = uuidFromV(v).value_or(QUuid());
}
void fromV(const QVariant& v, std::optional<QUuid>& out)
{
    out = v.isNull() ? std::nullopt : uuidFromV(v);
}
void fromV(const QVariant& v, bool& out)
{
    out = v.toLongLong() != 0;
}
void fromV(const QVariant& v, std::optional<int>& out)
{
    if (v.isNull()) {
        out = std::nullopt;
        return;
    }
    // A number beyond int must not wrap into a small (known) value: clamp it,
    // so that it stays a value nobody recognises.
    const qlonglong wide = v.toLongLong();
    out = static_cast<int>(
        std::clamp<qlonglong>(wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
void fromV(const QVariant& v, SessionLink& out)
{
    out.object.reset();
    out.rowId = v.isNull() ? 0 : v.toLongLong();
}

template<typename V> QString declarationFor()
{
    if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, QUuid>)
        return QStringLiteral("TEXT NOT NULL");
    else if constexpr (std::is_same_v<V, std::optional<QString>> || std::is_same_v<V, std::optional<QUuid>>)
        return QStringLiteral("TEXT");
    else if constexpr (std::is_same_v<V, bool>)
        return QStringLiteral("INTEGER NOT NULL");
    else if constexpr (std::is_same_v<V, std::optional<int>>)
        return QStringLiteral("INTEGER");
    else if constexpr (std::is_same_v<V, SessionLink>)
        return QStringLiteral("INTEGER REFERENCES StudySession(persistentID) ON DELETE CASCADE");
    else
        return QStringLiteral("REAL");
}

QString sqlError(const QSqlError& e)
{
    if (!e.databaseText().isEmpty())
        return e.databaseText();
    if (!e.driverText().isEmpty())
        return e.driverText();
    return QStringLiteral("unknown database error");
}

} // namespace

#define QM_COLUMN(Type, member)                                                                              \
    ColumnInfo                                                                                               \
    {                                                                                                        \
#member, declarationFor < decltype(Type::Fields::member)>(),                                         \
            [](const PersistentModel& m) { return toV(static_cast<const Type&>(m).m_f.member); },            \
                [](void* fields,                                                                             \
                    const QVariant& v) { fromV(v, static_cast<Type::Fields*>(fields)->member); }             \
    }

#define QM_FIELDS_OF(Type) [](PersistentModel& m) -> void* { return &static_cast<Type&>(m).m_f; }

template<typename T> void ModelContextPrivate::copyFieldsOf(PersistentModel& to, const PersistentModel& from)
{
    static_cast<T&>(to).m_f = static_cast<const T&>(from).fields();
}

// ---------------------------------------------------------------------------
// Record classes' hooks

PersistentModel::~PersistentModel() = default;

bool PersistentModel::hasChanges() const
{
    return m_state == State::updated || m_state == State::inserted || m_state == State::deleted;
}

void PersistentModel::willChange()
{
    if (!m_context)
        return;
    switch (m_state) {
    case State::clean: {
        keepSavedValues();
        m_state = State::updated;
        if (!m_queuedForUpdate) {
            m_queuedForUpdate = true;
            m_context->d->state(*this).updated.push_back(shared_from_this());
        }
        break;
    }
    case State::deleted:
        // Written while staged for deletion: a rollback must still restore it.
        keepSavedValues();
        if (m_stateBeforeDelete == State::clean)
            m_stateBeforeDelete = State::updated;
        break;
    default:
        break;
    }
}

void PersistentModel::didChange(const char* property)
{
    if (m_context)
        emit m_context->recordChanged(this, property);
}

ModelContextPrivate::~ModelContextPrivate() = default;

bool ModelContextPrivate::linkTargets(const SessionLink& link, const StudySession* session)
{
    if (!session)
        return false;
    if (const auto owner = link.object.lock())
        return owner.get() == session;
    return link.rowId != 0 && link.rowId == session->persistentIdentifier();
}

std::shared_ptr<StudySession> ModelContextPrivate::sessionOf(const PersistentModel& child, SessionLink& link)
{
    if (auto owner = link.object.lock())
        return owner;
    if (link.rowId == 0 || !child.m_context)
        return nullptr;
    auto owner = child.m_context->d->sessionByRow(link.rowId);
    link.object = owner;
    return owner;
}

void ModelContextPrivate::setSessionOf(
    PersistentModel& child, SessionLink& link, const std::shared_ptr<StudySession>& owner)
{
    const auto previous = sessionOf(child, link);
    if (previous == owner && (owner || link.rowId == 0))
        return;
    child.willChange();
    link.object = owner;
    link.rowId = owner ? owner->persistentIdentifier() : 0;
    child.didChange("session");

    auto self = child.shared_from_this();
    if (previous)
        listRemove(previous, child);
    if (owner)
        listAdd(owner, self);
    // Records linked across the context boundary join the context, as
    // related records do when inserted.
    if (owner && child.m_context && owner->m_state == PersistentModel::State::detached)
        child.m_context->d->insert(owner);
    else if (owner && owner->m_context && child.m_state == PersistentModel::State::detached)
        owner->m_context->d->insert(self);
}

qint64 ModelContextPrivate::linkRow(const SessionLink& link)
{
    if (const auto owner = link.object.lock())
        return owner->persistentIdentifier();
    return link.rowId;
}

void ModelContextPrivate::keyWillChange(PersistentModel& m, QString* oldKey)
{
    *oldKey = ModelContextPrivate::typeInfos()[std::size_t(m.recordType())].keyOf(m);
}

void ModelContextPrivate::keyDidChange(PersistentModel& m, const QString& oldKey)
{
    if (m.m_context)
        m.m_context->d->noteKeyChange(m, oldKey);
}

void ModelContextPrivate::noteKeyChange(PersistentModel& m, const QString& oldKey)
{
    auto& ts = state(m);
    if (!ts.info->keyColumn || m.isDeleted())
        return;
    const auto it = ts.byKey.find(oldKey);
    if (it != ts.byKey.end() && it->lock().get() == &m)
        ts.byKey.erase(it);
    ts.byKey.insert(ts.info->keyOf(m), m.weak_from_this());
}

template<typename F> void ModelContextPrivate::withChildList(StudySession& s, RecordType type, F&& f)
{
    switch (type) {
    case RecordType::activitySegment:
        f(s.m_segments);
        break;
    case RecordType::confirmedNoInputInterval:
        f(s.m_intervals);
        break;
    case RecordType::localPDFIdentity:
        f(s.m_pdfIdentities);
        break;
    default:
        break;
    }
}

void ModelContextPrivate::touch(const std::shared_ptr<StudySession>& parent)
{
    if (parent && parent->m_context)
        parent->m_context->d->touchedParents.push_back(parent);
}

void ModelContextPrivate::listAdd(
    const std::shared_ptr<StudySession>& parent, const std::shared_ptr<PersistentModel>& child)
{
    withChildList(*parent, child->recordType(), [&](auto& list) {
        using Ptr = typename std::decay_t<decltype(list.items)>::value_type;
        if (!list.loaded)
            return;
        const auto typed = std::static_pointer_cast<typename Ptr::element_type>(child);
        if (std::find(list.items.begin(), list.items.end(), typed) == list.items.end())
            list.items.push_back(typed);
    });
    touch(parent);
}

void ModelContextPrivate::listRemove(
    const std::shared_ptr<StudySession>& parent, const PersistentModel& child)
{
    withChildList(*parent, child.recordType(),
        [&](auto& list) { std::erase_if(list.items, [&](const auto& p) { return p.get() == &child; }); });
    touch(parent);
}

void ModelContextPrivate::invalidateChildren(StudySession& parent)
{
    parent.m_segments = {};
    parent.m_intervals = {};
    parent.m_pdfIdentities = {};
    parent.m_segments.loaded = parent.m_intervals.loaded = parent.m_pdfIdentities.loaded = false;
}

bool ModelContextPrivate::segmentsLoaded(const StudySession& session)
{
    return session.m_segments.loaded;
}

template<typename T>
const std::vector<std::shared_ptr<T>>& ModelContextPrivate::children(const StudySession& session)
{
    auto& s = const_cast<StudySession&>(session);
    auto& list = [&]() -> StudySession::ChildList<T>& {
        if constexpr (std::is_same_v<T, ActivitySegment>)
            return s.m_segments;
        else if constexpr (std::is_same_v<T, ConfirmedNoInputInterval>)
            return s.m_intervals;
        else
            return s.m_pdfIdentities;
    }();
    if (!list.loaded && session.m_context) {
        constexpr RecordType type = std::is_same_v<T, ActivitySegment> ? RecordType::activitySegment
            : std::is_same_v<T, ConfirmedNoInputInterval>              ? RecordType::confirmedNoInputInterval
                                                                       : RecordType::localPDFIdentity;
        session.m_context->d->loadChildren(session, type);
    }
    return list.items;
}

template const std::vector<std::shared_ptr<ActivitySegment>>& ModelContextPrivate::children<ActivitySegment>(
    const StudySession&);
template const std::vector<std::shared_ptr<ConfirmedNoInputInterval>>&
ModelContextPrivate::children<ConfirmedNoInputInterval>(const StudySession&);
template const std::vector<std::shared_ptr<LocalPDFIdentity>>&
ModelContextPrivate::children<LocalPDFIdentity>(const StudySession&);

// ---------------------------------------------------------------------------
// The type table

const std::array<TypeInfo, recordTypeCount>& ModelContextPrivate::typeInfos()
{
    static const std::array<TypeInfo, recordTypeCount> table = [] {
        std::array<TypeInfo, recordTypeCount> t;
        using S = StudySession;
        t[0] = TypeInfo {RecordType::studySession, "StudySession",
            {QM_COLUMN(S, id), QM_COLUMN(S, subject), QM_COLUMN(S, goal), QM_COLUMN(S, notesStorage),
                QM_COLUMN(S, plannedDuration), QM_COLUMN(S, timingModeStorage), QM_COLUMN(S, startDate),
                QM_COLUMN(S, endDate), QM_COLUMN(S, statusRawValue), QM_COLUMN(S, timerDuration),
                QM_COLUMN(S, focusedDuration), QM_COLUMN(S, distractedDuration),
                QM_COLUMN(S, neutralDuration), QM_COLUMN(S, unclassifiedDurationStorage),
                QM_COLUMN(S, inactiveDuration), QM_COLUMN(S, ignoredDurationStorage),
                QM_COLUMN(S, focusScore), QM_COLUMN(S, calculationVersionStorage),
                QM_COLUMN(S, originatingTemplateIDStorage), QM_COLUMN(S, studyModeStorage),
                QM_COLUMN(S, schemaVersionStorage), QM_COLUMN(S, passiveStudyDurationStorage),
                QM_COLUMN(S, confirmedBreakDurationStorage), QM_COLUMN(S, systemExcludedDurationStorage)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<S>()); }, QM_FIELDS_OF(S), "id",
            [](const PersistentModel& m) { return uuid::toText(static_cast<const S&>(m).id()); },
            &copyFieldsOf<S>, nullptr, nullptr};
        using A = ActivitySegment;
        t[1] = TypeInfo {RecordType::activitySegment, "ActivitySegment",
            {QM_COLUMN(A, id), QM_COLUMN(A, startDate), QM_COLUMN(A, endDate), QM_COLUMN(A, duration),
                QM_COLUMN(A, applicationName), QM_COLUMN(A, bundleIdentifier),
                QM_COLUMN(A, classificationRawValue), QM_COLUMN(A, isInactive),
                QM_COLUMN(A, activitySourceRawValue), QM_COLUMN(A, browserBundleIdentifier),
                QM_COLUMN(A, hostname), QM_COLUMN(A, tabSessionIdentifier), QM_COLUMN(A, pdfIdentifier),
                QM_COLUMN(A, pdfDisplayLabelStorage), QM_COLUMN(A, pdfLabelSourceRawValue),
                QM_COLUMN(A, browserFallbackReasonRawValue), QM_COLUMN(A, session)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<A>()); }, QM_FIELDS_OF(A), "id",
            [](const PersistentModel& m) { return uuid::toText(static_cast<const A&>(m).id()); },
            &copyFieldsOf<A>, [](PersistentModel& m) { return &static_cast<A&>(m).m_f.session; },
            "startDate, persistentID"};
        using C = ConfirmedNoInputInterval;
        t[2] = TypeInfo {RecordType::confirmedNoInputInterval, "ConfirmedNoInputInterval",
            {QM_COLUMN(C, id), QM_COLUMN(C, startDate), QM_COLUMN(C, endDate), QM_COLUMN(C, stateRawValue),
                QM_COLUMN(C, sourceRawValue), QM_COLUMN(C, createdAt), QM_COLUMN(C, supersededAt),
                QM_COLUMN(C, session)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<C>()); }, QM_FIELDS_OF(C), "id",
            [](const PersistentModel& m) { return uuid::toText(static_cast<const C&>(m).id()); },
            &copyFieldsOf<C>, [](PersistentModel& m) { return &static_cast<C&>(m).m_f.session; },
            "startDate"};
        using P = AppClassification;
        t[3] = TypeInfo {RecordType::appClassification, "AppClassification",
            {QM_COLUMN(P, bundleIdentifier), QM_COLUMN(P, applicationName),
                QM_COLUMN(P, classificationRawValue), QM_COLUMN(P, updatedAt)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<P>()); }, QM_FIELDS_OF(P),
            "bundleIdentifier",
            [](const PersistentModel& m) { return static_cast<const P&>(m).bundleIdentifier(); },
            &copyFieldsOf<P>, nullptr, nullptr};
        using W = WebsiteClassification;
        t[4] = TypeInfo {RecordType::websiteClassification, "WebsiteClassification",
            {QM_COLUMN(W, hostname), QM_COLUMN(W, classificationRawValue), QM_COLUMN(W, updatedAt)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<W>()); }, QM_FIELDS_OF(W),
            "hostname", [](const PersistentModel& m) { return static_cast<const W&>(m).hostname(); },
            &copyFieldsOf<W>, nullptr, nullptr};
        using I = LocalPDFIdentity;
        t[5] = TypeInfo {RecordType::localPDFIdentity, "LocalPDFIdentity",
            {QM_COLUMN(I, id), QM_COLUMN(I, browserBundleIdentifier), QM_COLUMN(I, displayLabelStorage),
                QM_COLUMN(I, labelSourceRawValue), QM_COLUMN(I, classificationRawValue),
                QM_COLUMN(I, createdAt), QM_COLUMN(I, session)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<I>()); }, QM_FIELDS_OF(I), nullptr,
            [](const PersistentModel& m) { return uuid::toText(static_cast<const I&>(m).id()); },
            &copyFieldsOf<I>, [](PersistentModel& m) { return &static_cast<I&>(m).m_f.session; },
            "createdAt"};
        using L = LocalPDFPreferences;
        t[6] = TypeInfo {RecordType::localPDFPreferences, "LocalPDFPreferences",
            {QM_COLUMN(L, id), QM_COLUMN(L, filenameLabelsEnabled),
                QM_COLUMN(L, defaultClassificationRawValue)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<L>()); }, QM_FIELDS_OF(L), "id",
            [](const PersistentModel& m) { return static_cast<const L&>(m).id(); }, &copyFieldsOf<L>, nullptr,
            nullptr};
        return t;
    }();
    return table;
}

namespace {

QString columnList(const TypeInfo& info)
{
    QStringList names {kRowColumn};
    for (const auto& c : info.columns)
        names << QString::fromLatin1(c.name);
    return names.join(u", ");
}

QStringList schemaStatements()
{
    QStringList out;
    for (const auto& info : ModelContextPrivate::typeInfos()) {
        QStringList defs {kRowColumn + QStringLiteral(" INTEGER PRIMARY KEY")};
        for (const auto& c : info.columns) {
            QString def = QString::fromLatin1(c.name) + u' ' + c.declaration;
            if (info.keyColumn && qstrcmp(info.keyColumn, c.name) == 0)
                def += QStringLiteral(" UNIQUE");
            defs << def;
        }
        // A PDF is unique within its session, not across the store: the same
        // PDF seen in two sessions has one identity in each.
        if (info.type == RecordType::localPDFIdentity)
            defs << QStringLiteral("UNIQUE (session, id)");
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(info.table), defs.join(u", "));
    }
    out << QStringLiteral("CREATE INDEX StudySession_startDate ON StudySession (startDate)");
    out << QStringLiteral("CREATE INDEX ActivitySegment_session ON ActivitySegment (session, startDate)");
    out << QStringLiteral(
        "CREATE INDEX ConfirmedNoInputInterval_session ON ConfirmedNoInputInterval (session, startDate)");
    out << QStringLiteral("CREATE TABLE StoreMetadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

bool ModelContextPrivate::fail(const QSqlQuery& query)
{
    lastError = sqlError(query.lastError());
    lastErrorCode = query.lastError().nativeErrorCode().toInt();
    return false;
}

bool ModelContextPrivate::fail(const QSqlDatabase& database)
{
    lastError = sqlError(database.lastError());
    lastErrorCode = database.lastError().nativeErrorCode().toInt();
    return false;
}

bool ModelContextPrivate::prepare(std::unique_ptr<QSqlQuery>& slot, const QString& sql)
{
    if (slot)
        return true;
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        return fail(*query);
    slot = std::move(query);
    return true;
}

bool ModelContextPrivate::hasStagedChanges(RecordType type) const
{
    const auto& ts = types[static_cast<std::size_t>(type)];
    if (!ts.inserted.empty() || !ts.deleted.empty())
        return true;
    return std::any_of(ts.updated.begin(), ts.updated.end(),
        [](const auto& m) { return m->m_state == PersistentModel::State::updated; });
}

void ModelContextPrivate::maybePrune(TypeState& ts)
{
    if (ts.byRow.size() < ts.byRowPruneAt)
        return;
    ts.byRow.removeIf([](const auto& it) { return it.value().expired(); });
    ts.byKey.removeIf([](const auto& it) { return it.value().expired(); });
    ts.byRowPruneAt = std::max<qsizetype>(1024, ts.byRow.size() * 2);
}

std::shared_ptr<PersistentModel> ModelContextPrivate::materialize(TypeState& ts, const QSqlQuery& query)
{
    const qint64 row = query.value(0).toLongLong();
    // One hash lookup per row: the slot found is the slot filled (nothing
    // below touches byRow until then).
    maybePrune(ts);
    std::weak_ptr<PersistentModel>& slot = ts.byRow[row];
    if (auto live = slot.lock())
        return live; // in memory values win: they may hold staged edits
    auto m = ts.info->create();
    void* fields = ts.info->fieldsOf(*m);
    const auto& cols = ts.info->columns;
    for (std::size_t i = 0; i < cols.size(); ++i)
        cols[i].set(fields, query.value(int(i) + 1));
    m->m_rowId = row;
    m->m_context = q;
    m->m_state = PersistentModel::State::clean;
    if (ts.info->type == RecordType::studySession) {
        auto& s = static_cast<StudySession&>(*m);
        s.m_segments.loaded = s.m_intervals.loaded = s.m_pdfIdentities.loaded = false;
    }
    // Only byRow learns of it here: building and hashing the key text of
    // every row read would cost more than the rare lookup by key, which
    // reads the store and records what it finds.
    slot = m;
    // A child of a session whose deletion is staged goes with it.
    if (ts.info->link && !deletedSessionRows.isEmpty()
        && deletedSessionRows.contains(linkRow(*ts.info->link(*m)))) {
        m->m_stateBeforeDelete = PersistentModel::State::clean;
        m->m_state = PersistentModel::State::deleted;
        ts.deleted.push_back(m);
    }
    return m;
}

std::shared_ptr<StudySession> ModelContextPrivate::sessionByRow(qint64 rowId)
{
    auto& ts = state(RecordType::studySession);
    if (auto it = ts.byRow.constFind(rowId); it != ts.byRow.constEnd()) {
        if (auto live = it->lock())
            return std::static_pointer_cast<StudySession>(live);
    }
    if (!prepare(ts.byRowQuery,
            QStringLiteral("SELECT %1 FROM StudySession WHERE persistentID = ?").arg(columnList(*ts.info))))
        return nullptr;
    auto& query = *ts.byRowQuery;
    query.bindValue(0, qlonglong(rowId));
    if (!query.exec()) {
        fail(query);
        return nullptr;
    }
    std::shared_ptr<PersistentModel> found;
    if (query.next())
        found = materialize(ts, query);
    query.finish();
    return std::static_pointer_cast<StudySession>(found);
}

std::shared_ptr<PersistentModel> ModelContextPrivate::findByKey(
    TypeState& ts, const QString& key, bool* failed)
{
    *failed = false;
    if (auto it = ts.byKey.constFind(key); it != ts.byKey.constEnd()) {
        if (auto live = it->lock(); live && !live->isDeleted())
            return live;
    }
    if (!prepare(ts.byKeyQuery,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(columnList(*ts.info), QLatin1String(ts.info->table),
                    QLatin1String(ts.info->keyColumn)))) {
        *failed = true;
        return nullptr;
    }
    auto& query = *ts.byKeyQuery;
    query.bindValue(0, key);
    if (!query.exec()) {
        *failed = !fail(query);
        return nullptr;
    }
    std::shared_ptr<PersistentModel> found;
    if (query.next())
        found = materialize(ts, query);
    query.finish();
    // The stored row may have been given another key, or be staged for deletion.
    if (found && (found->isDeleted() || ts.info->keyOf(*found) != key))
        return nullptr;
    if (found)
        ts.byKey.insert(key, found);
    return found;
}

void ModelContextPrivate::loadChildren(const StudySession& session, RecordType childType)
{
    auto& ts = state(childType);
    auto& parent = const_cast<StudySession&>(session);
    std::vector<std::shared_ptr<PersistentModel>> found;
    if (session.persistentIdentifier() != 0) {
        if (!prepare(ts.childrenQuery,
                QStringLiteral("SELECT %1 FROM %2 WHERE session = ? ORDER BY %3")
                    .arg(columnList(*ts.info), QLatin1String(ts.info->table),
                        QLatin1String(ts.info->childOrder))))
            return;
        auto& query = *ts.childrenQuery;
        query.bindValue(0, qlonglong(session.persistentIdentifier()));
        if (!query.exec()) {
            fail(query);
            return;
        }
        while (query.next()) {
            auto m = materialize(ts, query);
            // An edit in memory may have moved it to another session.
            if (!m->isDeleted() && linkTargets(*ts.info->link(*m), &session))
                found.push_back(std::move(m));
        }
        query.finish();
    }
    QSet<const PersistentModel*> seen;
    for (const auto& m : found)
        seen.insert(m.get());
    for (auto* staged : {&ts.inserted, &ts.updated}) {
        for (const auto& m : *staged) {
            if (!m->isDeleted() && m->m_context == q && !seen.contains(m.get())
                && linkTargets(*ts.info->link(*m), &session)) {
                seen.insert(m.get());
                found.push_back(m);
            }
        }
    }
    withChildList(parent, childType, [&](auto& list) {
        using Ptr = typename std::decay_t<decltype(list.items)>::value_type;
        list.items.clear();
        list.items.reserve(found.size());
        for (const auto& m : found) {
            auto* link = ts.info->link(*m);
            if (link->object.expired())
                link->object = std::static_pointer_cast<StudySession>(parent.shared_from_this());
            list.items.push_back(std::static_pointer_cast<typename Ptr::element_type>(m));
        }
        list.loaded = true;
    });
}

// ---------------------------------------------------------------------------
// Staging

void ModelContextPrivate::detach(PersistentModel& m)
{
    m.m_context = nullptr;
    m.m_queuedForUpdate = false;
    m.forgetSavedValues();
}

std::shared_ptr<PersistentModel> ModelContextPrivate::insert(const std::shared_ptr<PersistentModel>& record)
{
    if (!record)
        return nullptr;
    if (record->m_context)
        return record->m_context == q ? record : nullptr;

    auto& ts = state(*record);
    // A record whose unique field is already taken becomes an edit of the
    // record that holds it rather than a second row.
    std::shared_ptr<PersistentModel> existing;
    if (ts.info->keyColumn) {
        bool failed = false;
        existing = findByKey(ts, ts.info->keyOf(*record), &failed);
    } else if (ts.info->link) {
        if (auto owner = sessionOf(*record, *ts.info->link(*record)); owner && owner->m_context == q) {
            const QString key = ts.info->keyOf(*record);
            for (const auto& p : ModelContextPrivate::children<LocalPDFIdentity>(*owner)) {
                if (p != record && ts.info->keyOf(*p) == key) {
                    existing = p;
                    break;
                }
            }
        }
    }
    if (existing && existing != record) {
        std::shared_ptr<StudySession> newOwner;
        if (ts.info->link)
            newOwner = sessionOf(*record, *ts.info->link(*record));
        existing->willChange();
        SessionLink keepLink;
        if (ts.info->link)
            keepLink = *ts.info->link(*existing);
        ts.info->copyFields(*existing, *record);
        if (ts.info->link) {
            *ts.info->link(*existing) = keepLink;
            // The surviving record moves to the session the new one named.
            if (newOwner)
                listRemove(newOwner, *record);
            setSessionOf(*existing, *ts.info->link(*existing), newOwner);
        }
        existing->didChange(nullptr);
        if (record->recordType() == RecordType::studySession) {
            // Children attached to the discarded object move to the stored one.
            auto& incoming = static_cast<StudySession&>(*record);
            auto survivor = std::static_pointer_cast<StudySession>(existing);
            auto moveAll = [&](auto& list) {
                auto items = list.items;
                for (const auto& child : items)
                    child->setSession(survivor);
            };
            moveAll(incoming.m_segments);
            moveAll(incoming.m_intervals);
            moveAll(incoming.m_pdfIdentities);
        }
        return existing;
    }

    record->m_context = q;
    record->m_state = PersistentModel::State::inserted;
    record->m_rowId = 0;
    ts.inserted.push_back(record);
    if (ts.info->keyColumn)
        ts.byKey.insert(ts.info->keyOf(*record), record);

    if (ts.info->link) {
        auto* link = ts.info->link(*record);
        if (auto owner = link->object.lock()) {
            if (!owner->m_context)
                insert(owner);
            if (owner->m_context == q)
                listAdd(owner, record);
        }
    }
    if (record->recordType() == RecordType::studySession) {
        auto& s = static_cast<StudySession&>(*record);
        auto insertAll = [&](auto& list) {
            auto items = list.items;
            for (const auto& child : items) {
                if (!child->m_context)
                    insert(child);
            }
        };
        insertAll(s.m_segments);
        insertAll(s.m_intervals);
        insertAll(s.m_pdfIdentities);
    }
    return record;
}

void ModelContextPrivate::remove(const std::shared_ptr<PersistentModel>& record)
{
    if (!record || record->m_context != q || record->isDeleted())
        return;
    auto& ts = state(*record);

    if (ts.info->keyColumn) {
        const auto it = ts.byKey.find(ts.info->keyOf(*record));
        if (it != ts.byKey.end() && it->lock() == record)
            ts.byKey.erase(it);
    }
    if (ts.info->link) {
        if (auto owner = ts.info->link(*record)->object.lock())
            listRemove(owner, *record);
    }

    if (record->m_state == PersistentModel::State::inserted) {
        std::erase(ts.inserted, record);
        record->m_state = PersistentModel::State::detached;
        detach(*record);
    } else {
        record->m_stateBeforeDelete = record->m_state;
        record->m_state = PersistentModel::State::deleted;
        ts.deleted.push_back(record);
    }

    if (record->recordType() == RecordType::studySession) {
        auto session = std::static_pointer_cast<StudySession>(record);
        if (session->m_rowId != 0)
            deletedSessionRows.insert(session->m_rowId);
        touch(session);
        // The session's children go with it: those in memory are staged here,
        // the rest are removed by the store's cascade.
        for (auto childType : {RecordType::activitySegment, RecordType::confirmedNoInputInterval,
                 RecordType::localPDFIdentity}) {
            auto& cs = state(childType);
            std::vector<std::shared_ptr<PersistentModel>> doomed;
            for (const auto& weak : std::as_const(cs.byRow)) {
                if (auto child = weak.lock();
                    child && !child->isDeleted() && linkTargets(*cs.info->link(*child), session.get()))
                    doomed.push_back(child);
            }
            for (const auto& child : cs.inserted) {
                if (linkTargets(*cs.info->link(*child), session.get()))
                    doomed.push_back(child);
            }
            for (const auto& child : doomed)
                remove(child);
        }
    }
}

// ---------------------------------------------------------------------------
// Saving

bool ModelContextPrivate::bindAndRun(
    QSqlQuery& query, const TypeInfo& info, const PersistentModel& m, qint64 rowId)
{
    int i = 0;
    for (const auto& c : info.columns)
        query.bindValue(i++, c.get(m));
    if (rowId != 0)
        query.bindValue(i, qlonglong(rowId));
    if (!query.exec())
        return fail(query);
    return true;
}

bool ModelContextPrivate::writeInserts(TypeState& ts, std::vector<PersistentModel*>& assigned)
{
    if (ts.inserted.empty())
        return true;
    QStringList names, marks;
    for (const auto& c : ts.info->columns) {
        names << QString::fromLatin1(c.name);
        marks << QStringLiteral("?");
    }
    if (!prepare(ts.insertQuery,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QLatin1String(ts.info->table), names.join(u", "), marks.join(u", "))))
        return false;
    for (const auto& m : ts.inserted) {
        if (!bindAndRun(*ts.insertQuery, *ts.info, *m, 0))
            return false;
        m->m_rowId = ts.insertQuery->lastInsertId().toLongLong();
        assigned.push_back(m.get());
    }
    return true;
}

bool ModelContext::save()
{
    if (!hasChanges())
        return true;
    std::vector<PersistentModel*> assigned;
    auto attempt = [&]() -> bool {
        if (!d->db.transaction())
            return d->fail(d->db);
        for (auto& ts : d->types) {
            if (ts.deleted.empty())
                continue;
            if (!d->prepare(ts.deleteQuery,
                    QStringLiteral("DELETE FROM %1 WHERE persistentID = ?")
                        .arg(QLatin1String(ts.info->table))))
                return false;
            for (const auto& m : ts.deleted) {
                if (m->m_state != PersistentModel::State::deleted || m->m_rowId == 0)
                    continue;
                ts.deleteQuery->bindValue(0, qlonglong(m->m_rowId));
                if (!ts.deleteQuery->exec())
                    return d->fail(*ts.deleteQuery);
            }
        }
        // Sessions first, so that edits and new children can name new sessions.
        if (!d->writeInserts(d->state(RecordType::studySession), assigned))
            return false;
        for (auto& ts : d->types) {
            if (ts.updated.empty())
                continue;
            QStringList sets;
            for (const auto& c : ts.info->columns)
                sets << QString::fromLatin1(c.name) + QStringLiteral(" = ?");
            if (!d->prepare(ts.updateQuery,
                    QStringLiteral("UPDATE %1 SET %2 WHERE persistentID = ?")
                        .arg(QLatin1String(ts.info->table), sets.join(u", "))))
                return false;
            for (const auto& m : ts.updated) {
                if (m->m_state != PersistentModel::State::updated)
                    continue;
                if (!d->bindAndRun(*ts.updateQuery, *ts.info, *m, m->m_rowId))
                    return false;
            }
        }
        for (auto& ts : d->types) {
            if (ts.info->type != RecordType::studySession && !d->writeInserts(ts, assigned))
                return false;
        }
        if (!d->db.commit())
            return d->fail(d->db);
        return true;
    };

    if (!attempt()) {
        const QString error = d->lastError;
        const int code = d->lastErrorCode;
        d->db.rollback();
        for (auto* m : assigned)
            m->m_rowId = 0;
        d->lastError = error;
        d->lastErrorCode = code;
        return false;
    }

    // Written: the staged state becomes the saved state. New and moved
    // children remember their session's row, so they find it again even
    // when nobody holds the session object.
    for (auto type :
        {RecordType::activitySegment, RecordType::confirmedNoInputInterval, RecordType::localPDFIdentity}) {
        auto& ts = d->state(type);
        for (const auto* list : {&ts.inserted, &ts.updated}) {
            for (const auto& m : *list) {
                auto* link = ts.info->link(*m);
                link->rowId = ModelContextPrivate::linkRow(*link);
            }
        }
    }
    QSet<qint64> deletedSessions;
    for (auto& ts : d->types) {
        for (const auto& m : ts.deleted) {
            if (m->m_state != PersistentModel::State::deleted)
                continue;
            if (ts.info->type == RecordType::studySession && m->m_rowId != 0)
                deletedSessions.insert(m->m_rowId);
            ts.byRow.remove(m->m_rowId);
            m->m_state = PersistentModel::State::removed;
            d->detach(*m);
        }
        ts.deleted.clear();
        for (const auto& m : ts.inserted) {
            m->m_state = PersistentModel::State::clean;
            ts.byRow.insert(m->m_rowId, m);
        }
        ts.inserted.clear();
        for (const auto& m : ts.updated) {
            m->m_queuedForUpdate = false;
            if (m->m_state == PersistentModel::State::updated) {
                m->m_state = PersistentModel::State::clean;
                m->forgetSavedValues();
            }
        }
        ts.updated.clear();
    }
    // Children that the cascade removed but that were loaded after the
    // deletion was staged.
    if (!deletedSessions.isEmpty()) {
        for (auto type : {RecordType::activitySegment, RecordType::confirmedNoInputInterval,
                 RecordType::localPDFIdentity}) {
            auto& ts = d->state(type);
            ts.byRow.removeIf([&](const auto& it) {
                auto m = it.value().lock();
                if (!m || !deletedSessions.contains(ModelContextPrivate::linkRow(*ts.info->link(*m))))
                    return false;
                m->m_state = PersistentModel::State::removed;
                d->detach(*m);
                return true;
            });
        }
    }
    d->deletedSessionRows.clear();
    d->touchedParents.clear();
    d->lastError.clear();
    d->lastErrorCode = 0;
    emit didSave();
    return true;
}

void ModelContext::rollback()
{
    for (auto& ts : d->types) {
        for (const auto& m : ts.inserted) {
            m->m_state = PersistentModel::State::detached;
            d->detach(*m);
        }
        ts.inserted.clear();
        for (const auto& m : ts.updated) {
            m->m_queuedForUpdate = false;
            if (m->m_state == PersistentModel::State::updated) {
                m->restoreSavedValues();
                m->m_state = PersistentModel::State::clean;
            }
        }
        ts.updated.clear();
        for (const auto& m : ts.deleted) {
            if (m->m_state != PersistentModel::State::deleted)
                continue;
            m->restoreSavedValues();
            m->m_state = PersistentModel::State::clean;
        }
        ts.deleted.clear();
    }
    // Lists that changed are read afresh; restored links decide membership.
    for (const auto& weak : d->touchedParents) {
        if (auto parent = weak.lock(); parent && parent->m_context == this)
            ModelContextPrivate::invalidateChildren(*parent);
    }
    d->touchedParents.clear();
    d->deletedSessionRows.clear();
    for (auto& ts : d->types) {
        if (!ts.info->keyColumn)
            continue;
        ts.byKey.clear();
        for (const auto& weak : std::as_const(ts.byRow)) {
            if (auto m = weak.lock())
                ts.byKey.insert(ts.info->keyOf(*m), m);
        }
    }
    emit didRollback();
}

bool ModelContext::hasChanges() const
{
    for (const auto& ts : d->types) {
        if (!ts.inserted.empty() || !ts.deleted.empty())
            return true;
        for (const auto& m : ts.updated) {
            if (m->m_state == PersistentModel::State::updated)
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Opening

ModelContext::ModelContext(std::unique_ptr<ModelContextPrivate> dd)
    : d(std::move(dd))
{
    d->q = this;
}

ModelContext::~ModelContext()
{
    // Records outlive the context as detached objects.
    for (auto& ts : d->types) {
        for (const auto& weak : std::as_const(ts.byRow)) {
            if (auto m = weak.lock())
                d->detach(*m);
        }
        for (auto* list : {&ts.inserted, &ts.updated, &ts.deleted}) {
            for (const auto& m : *list)
                d->detach(*m);
        }
        ts.insertQuery.reset();
        ts.updateQuery.reset();
        ts.deleteQuery.reset();
        ts.byKeyQuery.reset();
        ts.childrenQuery.reset();
        ts.byRowQuery.reset();
    }
    const QString name = d->connectionName;
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QString ModelContext::defaultStorePath()
{
    return paths::dataPath(QStringLiteral("Quellmarch/Quellmarch.store"));
}

QString ModelContext::filePath() const
{
    return d->path;
}

const QString& ModelContext::lastErrorDescription() const
{
    return d->lastError;
}

bool ModelContext::lastErrorRejectsChanges() const
{
    // The primary result code: a constraint (UNIQUE, NOT NULL, FOREIGN KEY,
    // CHECK, a trigger's RAISE), a value of the wrong type or one too big.
    constexpr int tooBig = 18, constraint = 19, mismatch = 20;
    const int primary = d->lastErrorCode & 0xff;
    return primary == tooBig || primary == constraint || primary == mismatch;
}

std::unique_ptr<ModelContext> ModelContext::open(const QString& filePath, QString* errorDescription)
{
    auto report = [&](const QString& text) -> std::unique_ptr<ModelContext> {
        if (errorDescription)
            *errorDescription = text;
        return nullptr;
    };
    const QFileInfo info(filePath);
    if (!paths::ensurePrivateDirectory(info.absolutePath()))
        return report(QStringLiteral("The folder %1 could not be created.").arg(info.absolutePath()));
    if (!info.exists()) {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly))
            return report(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    auto d = std::make_unique<ModelContextPrivate>();
    d->path = info.absoluteFilePath();
    d->connectionName = QStringLiteral("ModelContext-") + uuid::createText();
    for (std::size_t i = 0; i < d->types.size(); ++i)
        d->types[i].info = &ModelContextPrivate::typeInfos()[i];

    std::unique_ptr<ModelContext> context(new ModelContext(std::move(d)));
    auto* p = context->d.get();
    p->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->connectionName);
    p->db.setDatabaseName(p->path);
    if (!p->db.open())
        return report(sqlError(p->db.lastError()));

    QSqlQuery query(p->db);
    auto run = [&](const QString& sql) {
        if (!query.exec(sql)) {
            p->fail(query);
            return false;
        }
        return true;
    };
    if (!run(QStringLiteral("PRAGMA foreign_keys = ON")))
        return report(p->lastError);
    if (!run(QStringLiteral("PRAGMA journal_mode = WAL")))
        return report(p->lastError);
    if (!query.next() || query.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
        return report(QStringLiteral("The store could not switch to write-ahead logging."));
    query.finish();
    // With write-ahead logging this keeps the file consistent on a crash;
    // only the last commits can be lost when the machine loses power.
    if (!run(QStringLiteral("PRAGMA synchronous = NORMAL")))
        return report(p->lastError);

    if (!run(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'StoreMetadata'")))
        return report(p->lastError);
    const bool exists = query.next() && query.value(0).toInt() > 0;
    query.finish();
    if (exists) {
        if (!run(QStringLiteral("SELECT value FROM StoreMetadata WHERE key = 'schemaVersion'")))
            return report(p->lastError);
        const QString version = query.next() ? query.value(0).toString() : QString();
        query.finish();
        if (version != schemaVersion)
            return report(
                QStringLiteral("The store has the unsupported schema version \"%1\".").arg(version));
    } else {
        if (!p->db.transaction())
            return report(sqlError(p->db.lastError()));
        for (const auto& sql : schemaStatements()) {
            if (!run(sql)) {
                p->db.rollback();
                return report(p->lastError);
            }
        }
        query.prepare(QStringLiteral("INSERT INTO StoreMetadata (key, value) VALUES (?, ?)"));
        for (const auto& [key, value] : {std::pair {QStringLiteral("schemaVersion"), schemaVersion},
                 std::pair {QStringLiteral("configurationName"), configurationName}}) {
            query.bindValue(0, key);
            query.bindValue(1, value);
            if (!query.exec()) {
                p->fail(query);
                p->db.rollback();
                return report(p->lastError);
            }
        }
        if (!p->db.commit())
            return report(sqlError(p->db.lastError()));
    }
    query.finish();
    return context;
}

// ---------------------------------------------------------------------------
// Public staging and fetching

std::shared_ptr<PersistentModel> ModelContext::insertRecord(const std::shared_ptr<PersistentModel>& record)
{
    return d->insert(record);
}

void ModelContext::remove(const std::shared_ptr<PersistentModel>& record)
{
    d->remove(record);
}

namespace {

template<typename T> FetchResult<T> typed(std::optional<std::vector<std::shared_ptr<PersistentModel>>>&& in)
{
    if (!in)
        return std::nullopt;
    std::vector<std::shared_ptr<T>> out;
    out.reserve(in->size());
    for (auto& m : *in)
        out.push_back(std::static_pointer_cast<T>(std::move(m)));
    return out;
}

} // namespace

// Rows of one type matching `where` (with its bound values), seen through the
// staged changes: staged deletions are left out, and staged insertions and
// edits are tested with `matches` on their current values.
static std::optional<std::vector<std::shared_ptr<PersistentModel>>> fetchRows(ModelContextPrivate& d,
    RecordType type, const QString& where, const QVariantList& values,
    const std::function<bool(const PersistentModel&)>& matches)
{
    auto& ts = d.state(type);
    QSqlQuery query(d.db);
    query.setForwardOnly(true);
    QString sql
        = QStringLiteral("SELECT %1 FROM %2").arg(columnList(*ts.info), QLatin1String(ts.info->table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY persistentID");
    if (!query.prepare(sql)) {
        d.fail(query);
        return std::nullopt;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        d.fail(query);
        return std::nullopt;
    }
    std::vector<std::shared_ptr<PersistentModel>> out;
    QSet<const PersistentModel*> seen;
    while (query.next()) {
        auto m = d.materialize(ts, query);
        if (m->isDeleted() || (m->hasChanges() && !matches(*m)))
            continue;
        seen.insert(m.get());
        out.push_back(std::move(m));
    }
    for (const auto* staged : {&ts.updated, &ts.inserted}) {
        for (const auto& m : *staged) {
            if (!m->isDeleted() && m->modelContext() == d.q && !seen.contains(m.get()) && matches(*m)) {
                seen.insert(m.get());
                out.push_back(m);
            }
        }
    }
    return out;
}

static void sortByStart(std::vector<std::shared_ptr<StudySession>>& sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
        return a->startDate().secondsSinceReferenceDate() < b->startDate().secondsSinceReferenceDate();
    });
}

FetchResult<StudySession> ModelContext::fetchSessions()
{
    auto out = typed<StudySession>(
        fetchRows(*d, RecordType::studySession, QString(), {}, [](const PersistentModel&) { return true; }));
    if (out)
        sortByStart(*out);
    return out;
}

FetchResult<StudySession> ModelContext::fetchSessions(Date from, Date before)
{
    const double lo = from.secondsSinceReferenceDate();
    const double hi = before.secondsSinceReferenceDate();
    auto out = typed<StudySession>(fetchRows(*d, RecordType::studySession,
        QStringLiteral("startDate >= ? AND startDate < ?"), {lo, hi}, [lo, hi](const PersistentModel& m) {
            const double s = static_cast<const StudySession&>(m).startDate().secondsSinceReferenceDate();
            return s >= lo && s < hi;
        }));
    if (out)
        sortByStart(*out);
    return out;
}

bool ModelContext::visitSessionsWithSegmentFields(const QStringList& fieldNames,
    const std::function<void(StudySession&, const std::vector<ActivitySegmentFields>&)>& visit)
{
    const TypeInfo& info = *d->state(RecordType::activitySegment).info;
    // Only names from the column table reach the query text.
    std::vector<const ColumnInfo*> columns;
    QStringList selected {QStringLiteral("session")};
    for (const auto& name : fieldNames) {
        const auto it = std::find_if(info.columns.begin(), info.columns.end(),
            [&](const ColumnInfo& c) { return name == QLatin1String(c.name); });
        if (it == info.columns.end() || qstrcmp(it->name, "session") == 0) {
            d->lastError = QStringLiteral("\"%1\" is not a stored field of an activity segment.").arg(name);
            return false;
        }
        columns.push_back(&*it);
        selected << name;
    }

    auto sessions = fetchSessions();
    if (!sessions)
        return false;

    std::vector<ActivitySegmentFields> values;
    auto visitFromRecords = [&](StudySession& session) {
        values.clear();
        for (const auto& segment : session.segments())
            values.push_back(segment->fields());
        visit(session, values);
    };
    // Sessions whose lists are in memory, or not stored yet, are read from
    // their records; the rest wait for the store, by row.
    bool staged = d->hasStagedChanges(RecordType::activitySegment);
    QHash<qint64, StudySession*> waiting;
    waiting.reserve(qsizetype(sessions->size()));
    for (const auto& session : *sessions) {
        if (staged || ModelContextPrivate::segmentsLoaded(*session) || session->persistentIdentifier() == 0)
            visitFromRecords(*session);
        else
            waiting.insert(session->persistentIdentifier(), session.get());
        staged = staged || d->hasStagedChanges(RecordType::activitySegment);
    }

    if (!waiting.isEmpty()) {
        // The order a session's list loads in, session by session.
        QSqlQuery query(d->db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM ActivitySegment WHERE session IS NOT NULL "
                                       "ORDER BY session, %2")
                            .arg(selected.join(u", "), QLatin1String(info.childOrder))))
            return d->fail(query);
        StudySession* current = nullptr;
        qint64 currentRow = 0;
        auto finish = [&] {
            if (!current)
                return;
            waiting.remove(currentRow);
            // A change staged by an earlier visit makes the records the truth.
            if (staged)
                visitFromRecords(*current);
            else
                visit(*current, values);
            staged = staged || d->hasStagedChanges(RecordType::activitySegment);
            current = nullptr;
        };
        bool first = true;
        while (query.next()) {
            const qint64 row = query.value(0).toLongLong();
            if (first || row != currentRow) {
                finish();
                first = false;
                currentRow = row;
                current = waiting.value(row, nullptr);
                values.clear();
            }
            if (!current || staged)
                continue;
            auto& fields = values.emplace_back();
            for (std::size_t i = 0; i < columns.size(); ++i)
                columns[i]->set(&fields, query.value(int(i) + 1));
        }
        if (query.lastError().isValid())
            return d->fail(query);
        finish();
        query.finish();
        // Sessions without a stored segment.
        values.clear();
        for (auto* session : std::as_const(waiting)) {
            if (staged)
                visitFromRecords(*session);
            else
                visit(*session, values);
            staged = staged || d->hasStagedChanges(RecordType::activitySegment);
        }
    }
    return true;
}

std::shared_ptr<StudySession> ModelContext::session(const QUuid& id)
{
    bool failed = false;
    return std::static_pointer_cast<StudySession>(
        d->findByKey(d->state(RecordType::studySession), uuid::toText(id), &failed));
}

std::shared_ptr<LocalPDFPreferences> ModelContext::localPDFPreferences(const QString& id)
{
    bool failed = false;
    return std::static_pointer_cast<LocalPDFPreferences>(
        d->findByKey(d->state(RecordType::localPDFPreferences), id, &failed));
}

#define QM_FETCH_ALL(T)                                                                                      \
    template<> FetchResult<T> ModelContext::fetchAll<T>()                                                    \
    {                                                                                                        \
        return typed<T>(                                                                                     \
            fetchRows(*d, T {}.recordType(), QString(), {}, [](const PersistentModel&) { return true; }));   \
    }

QM_FETCH_ALL(StudySession)
QM_FETCH_ALL(ActivitySegment)
QM_FETCH_ALL(ConfirmedNoInputInterval)
QM_FETCH_ALL(AppClassification)
QM_FETCH_ALL(WebsiteClassification)
QM_FETCH_ALL(LocalPDFIdentity)
QM_FETCH_ALL(LocalPDFPreferences)
