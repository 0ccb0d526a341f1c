/*
 * Holds the session templates in memory and keeps them in step with the repository. The
 * constructor loads the document; after that a change passes the read-only gate, works on a copy
 * of the list and hands it to persist, which normalizes and saves it before it becomes the current
 * list. A refused or failed change therefore leaves the list as it was. Changes end in finish,
 * which records the error text or clears it, and the setters at the end emit their signals only
 * when a value differs.
 */
#include "app/templates/SessionTemplateStore.h"

#include "app/templates/SessionTemplatePersisting.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

namespace {

using Kind = SessionTemplateValidationError::Kind;

// Combining marks that put accents on letters. Marks that carry the meaning of
// other scripts (vowel signs and the like) are left alone so that distinct
// names there never fold together.
bool isDiacriticMark(char16_t c)
{
    // Testing single UTF-16 units is enough, since these four ranges lie below 0x10000 and need no
    // surrogate pairs.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0xFE20 && c <= 0xFE2F);
}

// Full case folding, in which one letter may become several ("ß" folds to
// "ss", like "SS"). Qt folds only one code unit to one, so "Straße" and
// "STRASSE" would stay two names; ICU, which Qt itself builds on, folds fully.
QString fullyCaseFolded(const QString& text)
{
    // No code unit folds to more than three.
    const qsizetype capacity = text.size() * 3;
    QString folded(capacity, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    // The lengths are passed explicitly, and a result that fills the buffer leaves no room for a
    // terminator. ICU reports that as a warning, which U_FAILURE does not count. For "ß" the
    // capacity is 3 and the length 2, so the rest is cut off below.
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()),
        static_cast<int32_t>(capacity), reinterpret_cast<const UChar*>(text.utf16()),
        static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    // Qt's folding serves as the fallback; it leaves "ß" as it is but still evens out ordinary
    // upper and lower case.
    if (U_FAILURE(status) || length > capacity)
        return text.toCaseFolded();
    folded.truncate(length);
    return folded;
}

} // namespace

// The repository must not be null, because load calls through it before the constructor returns.
SessionTemplateStore::SessionTemplateStore(
    std::shared_ptr<SessionTemplatePersisting> repository, const WallClockProviding& clock, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_clock(clock)
{
    load();
}

SessionTemplateStore::~SessionTemplateStore() = default;

// Collects the outcome in locals and applies it at the end, so each kind of result sets the list,
// the read-only state, the version and the message. Nothing from an earlier load is left behind.
void SessionTemplateStore::load()
{
    using LoadKind = SessionTemplateRepositoryLoadResult::Kind;
    const SessionTemplateRepositoryLoadResult result = m_repository->load();

    QList<SessionTemplate> templates;
    bool readOnly = false;
    std::optional<std::int64_t> version;
    QString message;
    switch (result.kind()) {
    case LoadKind::document: {
        // The document is held to the same rules as a save, so one invalid template makes the
        // whole list unusable. The normalized form is not written back here; the file changes only
        // with the next successful save.
        auto normalized = normalizeSortOrder(result.document().templates);
        if (normalized) {
            templates = std::move(normalized.value());
        } else {
            // The list stays empty in this case. Without the read-only state, the next change
            // would replace the file's templates with that empty list plus the change.
            readOnly = true;
            message = SessionTemplateLoadMessages::invalidData();
        }
        break;
    }
    case LoadKind::unsupportedVersion:
        readOnly = true;
        version = result.unsupportedVersion();
        message = SessionTemplateLoadMessages::newerFormat(result.unsupportedVersion());
        break;
    // No file gives an empty list that can be changed, without a message.
    case LoadKind::missing:
        break;
    // The damaged file is already out of the way, so the store stays writable and only reports
    // what happened.
    case LoadKind::corruptQuarantined:
        message = SessionTemplateLoadMessages::damagedFileIsolated();
        break;
    case LoadKind::corruptKept:
        // The damaged file could not be moved aside; writing would destroy it,
        // so this run works without templates.
        readOnly = true;
        message = SessionTemplateLoadMessages::invalidData();
        break;
    }

    setTemplates(std::move(templates));
    setReadOnly(readOnly);
    m_unsupportedFormatVersion = version;
    setLoadMessage(message);
}

// --- changes ---------------------------------------------------------------

SessionTemplateStore::Failure SessionTemplateStore::create(const QString& name, const QString& subject,
    double duration, SessionTimingMode timingMode, const QString& defaultGoal,
    std::optional<double> breakDuration, bool isEnabled, bool isFavorite)
{
    // The gate comes before the other checks, so a read-only store gives that reason whatever else
    // is wrong with the input.
    if (auto gate = readOnlyGate())
        return finish(gate);
    if (m_templates.size() >= maximumTemplateCount)
        return finish(Kind::tooManyTemplates);

    const Date now = m_clock.now();
    SessionTemplate t;
    t.id = uuid::create();
    t.name = name;
    t.subject = subject;
    t.duration = duration;
    t.setTimingMode(timingMode);
    t.defaultGoal = defaultGoal;
    t.breakDuration = breakDuration;
    t.createdDate = now;
    t.modifiedDate = now;
    // Orders run from 0 without gaps, so the size is the next free one: after 0, 1 and 2 the new
    // template gets 3.
    t.manualSortOrder = m_templates.size();
    t.isEnabled = isEnabled;
    t.isFavorite = isFavorite;

    // No id is excluded, since the new template is not in the list yet and must differ in name
    // from each one there.
    auto validated = validate(t, std::nullopt, true);
    if (!validated)
        return finish(validated.error());
    QList<SessionTemplate> list = m_templates;
    // The validated value goes in rather than t, because only its texts are trimmed.
    list.append(validated.value());
    return finish(persist(list));
}

// Takes over the edited template as a whole, last use and creation date included, except for the
// modified date and the sort order. A caller holding an old copy can therefore put old values
// back, and has to refresh the fields it did not mean to change.
SessionTemplateStore::Failure SessionTemplateStore::update(const SessionTemplate& edited)
{
    if (auto gate = readOnlyGate())
        return finish(gate);
    const qsizetype position = indexOf(edited.id);
    if (position < 0)
        return finish(Kind::missingTemplate);

    SessionTemplate t = stampedModified(edited, m_clock.now());
    // An edit never moves a template.
    t.manualSortOrder = m_templates.at(position).manualSortOrder;
    // Excluding the template's own id lets it keep its name, or change only the case of it,
    // without counting as its own duplicate.
    auto validated = validate(t, t.id, true);
    if (!validated)
        return finish(validated.error());
    QList<SessionTemplate> list = m_templates;
    list[position] = validated.value();
    return finish(persist(list));
}

Result<SessionTemplate, SessionTemplateValidationError> SessionTemplateStore::duplicate(const QUuid& id)
{
    // finish hands back the failure it was given, and on these paths there is one, so it can be
    // dereferenced to become the error of the result.
    if (auto gate = readOnlyGate())
        return *finish(gate);
    const qsizetype position = indexOf(id);
    if (position < 0)
        return *finish(Kind::missingTemplate);
    if (m_templates.size() >= maximumTemplateCount)
        return *finish(Kind::tooManyTemplates);

    // This refers into m_templates, so it must not be used after persist, which replaces that
    // list.
    const SessionTemplate& source = m_templates.at(position);
    const Date now = m_clock.now();
    SessionTemplate copy;
    copy.id = uuid::create();
    copy.name = duplicateName(source.name);
    copy.subject = source.subject;
    copy.duration = source.duration;
    // A copy of an open-ended template stays open-ended.
    copy.setTimingMode(source.timingMode());
    copy.defaultGoal = source.defaultGoal;
    copy.breakDuration = source.breakDuration;
    copy.isEnabled = source.isEnabled;
    // The favourite mark is not carried over and the last use is left unset, so shortcutTemplates
    // counts the copy among the never used.
    copy.isFavorite = false;
    copy.createdDate = now;
    copy.modifiedDate = now;
    copy.manualSortOrder = m_templates.size();

    auto validated = validate(copy, std::nullopt, true);
    if (!validated)
        return *finish(validated.error());
    QList<SessionTemplate> list = m_templates;
    list.append(validated.value());
    if (auto failure = finish(persist(list)))
        return *failure;
    // Matches what was stored: the copy was appended with the highest order, so the renumbering in
    // persist leaves its place unchanged.
    return validated.value();
}

SessionTemplateStore::Failure SessionTemplateStore::deleteTemplate(const QUuid& id)
{
    if (auto gate = readOnlyGate())
        return finish(gate);
    const qsizetype position = indexOf(id);
    if (position < 0)
        return finish(Kind::missingTemplate);
    QList<SessionTemplate> list = m_templates;
    // The gap in the sort orders is closed by persist: removing the middle one of 0, 1, 2 leaves
    // 0, 2, which becomes 0, 1.
    list.removeAt(position);
    return finish(persist(list));
}

SessionTemplateStore::Failure SessionTemplateStore::markUsed(const QUuid& id)
{
    // Using a template counts as a change, so its modified date moves too. The clock is read
    // separately for each of the two dates, and they may differ slightly.
    return changeStored(id, [this](SessionTemplate& t) { t.lastUsedDate = m_clock.now(); });
}

SessionTemplateStore::Failure SessionTemplateStore::setFavorite(const QUuid& id, bool isFavorite)
{
    return changeStored(id, [isFavorite](SessionTemplate& t) { t.isFavorite = isFavorite; });
}

SessionTemplateStore::Failure SessionTemplateStore::setEnabled(const QUuid& id, bool isEnabled)
{
    return changeStored(id, [isEnabled](SessionTemplate& t) { t.isEnabled = isEnabled; });
}

// Shifts a template by offset places, towards the front when negative. A move that would leave the
// list is no error: it saves nothing, changes nothing and clears the last error.
SessionTemplateStore::Failure SessionTemplateStore::move(const QUuid& id, qint64 offset)
{
    if (auto gate = readOnlyGate())
        return finish(gate);
    const qsizetype position = indexOf(id);
    if (position < 0)
        return finish(Kind::missingTemplate);

    const qint64 count = m_templates.size();
    // An offset of at least the list's length can only lead outside it; the
    // check also keeps the sum below from overflowing.
    if (offset == 0 || offset <= -count || offset >= count)
        return finish(std::nullopt);
    // With five templates, position 1 and offset 3 give 4, the last place. Offset 4 passes the
    // check above but gives 5 and is dropped below.
    const qint64 target = position + offset;
    if (target < 0 || target >= count)
        return finish(std::nullopt);

    QList<SessionTemplate> list = m_templates;
    list.move(position, static_cast<qsizetype>(target));
    // persist sorts by manualSortOrder, so without new numbers it would put the template back
    // where it was.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].manualSortOrder = i;
    return finish(persist(list));
}

// The shared path of the changes to a single field. The change is applied to a copy, which is then
// stamped and validated like a full edit, so a refusal leaves the stored template untouched.
SessionTemplateStore::Failure SessionTemplateStore::changeStored(
    const QUuid& id, const std::function<void(SessionTemplate&)>& change)
{
    if (auto gate = readOnlyGate())
        return finish(gate);
    const qsizetype position = indexOf(id);
    if (position < 0)
        return finish(Kind::missingTemplate);

    SessionTemplate t = m_templates.at(position);
    change(t);
    t = stampedModified(std::move(t), m_clock.now());
    auto validated = validate(t, t.id, true);
    if (!validated)
        return finish(validated.error());
    QList<SessionTemplate> list = m_templates;
    list[position] = validated.value();
    return finish(persist(list));
}

// With a clock set back behind the creation date, the plain time would fail the date check in
// validate and block the edit. The creation date is used instead: created at 100 and changed at 90
// gives 100.
SessionTemplate SessionTemplateStore::stampedModified(SessionTemplate t, Date now) const
{
    t.modifiedDate = now < t.createdDate ? t.createdDate : now;
    return t;
}

// --- reading ---------------------------------------------------------------

QList<SessionTemplate> SessionTemplateStore::enabledTemplates() const
{
    QList<SessionTemplate> enabled;
    // The list is already in manual order, and filtering keeps that order.
    for (const SessionTemplate& t : m_templates) {
        if (t.isEnabled)
            enabled.append(t);
    }
    return enabled;
}

// Puts favourites first, then used templates with the latest use first, then the never used in
// manual order, and cuts the result to the limit. A favourite stays in the first group whatever
// its last use; disabled templates are left out.
QList<SessionTemplate> SessionTemplateStore::shortcutTemplates(qsizetype limit) const
{
    if (limit < 1)
        return {};

    QList<SessionTemplate> favourites;
    QList<SessionTemplate> recentlyUsed;
    QList<SessionTemplate> neverUsed;
    for (const SessionTemplate& t : enabledTemplates()) {
        if (t.isFavorite)
            favourites.append(t);
        else if (t.lastUsedDate)
            recentlyUsed.append(t);
        else
            neverUsed.append(t);
    }

    // Names compare as a file browser lists them: case-insensitive, numbers by
    // value, in the user's locale.
    QCollator collator {QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(
        favourites.begin(), favourites.end(), [&](const SessionTemplate& a, const SessionTemplate& b) {
            if (a.manualSortOrder != b.manualSortOrder)
                return a.manualSortOrder < b.manualSortOrder;
            return collator.compare(a.name, b.name) < 0;
        });
    std::stable_sort(
        recentlyUsed.begin(), recentlyUsed.end(), [](const SessionTemplate& a, const SessionTemplate& b) {
            // The arguments are swapped to bring the latest use to the front. Both dates exist,
            // since only templates with a last use were put in this group.
            return isEarlierNaNLast(*b.lastUsedDate, *a.lastUsedDate);
        });
    std::stable_sort(
        neverUsed.begin(), neverUsed.end(), [](const SessionTemplate& a, const SessionTemplate& b) {
            return a.manualSortOrder < b.manualSortOrder;
        });

    QList<SessionTemplate> shortcuts = favourites + recentlyUsed + neverUsed;
    // With 2 favourites, 3 used and 4 never used templates, a limit of 4 keeps both favourites and
    // the 2 used last.
    if (shortcuts.size() > limit)
        shortcuts.resize(limit);
    return shortcuts;
}

// --- inner steps -------------------------------------------------------------

Result<SessionTemplate, SessionTemplateValidationError> SessionTemplateStore::validate(
    const SessionTemplate& candidate, const std::optional<QUuid>& excluding, bool checkDuplicates) const
{
    // Works on a copy and returns it trimmed, so callers must store the returned value and not
    // their candidate. Trimming comes before the checks, so a name of nothing but spaces counts as
    // empty and outer spaces do not count towards the length limits.
    SessionTemplate t = candidate;
    t.name = text::trimmed(t.name);
    t.subject = text::trimmed(t.subject);
    t.defaultGoal = text::trimmed(t.defaultGoal);

    if (t.name.isEmpty())
        return Kind::nameRequired;
    if (t.subject.isEmpty())
        return Kind::subjectRequired;
    // Lengths are counted in graphemes, so a letter with a separate combining accent counts as
    // one.
    if (text::graphemeCount(t.name) > maximumNameLength)
        return Kind::nameTooLong;
    if (text::graphemeCount(t.subject) > maximumSubjectLength)
        return Kind::subjectTooLong;
    if (text::graphemeCount(t.defaultGoal) > maximumGoalLength)
        return Kind::goalTooLong;
    // NaN would slip through both limits, because each comparison with it is false; the finite
    // check catches it.
    if (!std::isfinite(t.duration) || t.duration < minimumDuration || t.duration > maximumDuration)
        return Kind::invalidDuration;
    if (t.breakDuration
        && (!std::isfinite(*t.breakDuration) || *t.breakDuration < minimumBreakDuration
            || *t.breakDuration > maximumBreakDuration))
        return Kind::invalidBreakDuration;
    if (!t.createdDate.isFinite() || !t.modifiedDate.isFinite()
        || (t.lastUsedDate && !t.lastUsedDate->isFinite()))
        return Kind::invalidDate;
    // Only finite dates get this far. Equal dates pass, as they must for a template that was just
    // created.
    if (t.modifiedDate < t.createdDate)
        return Kind::invalidDate;

    // This looks at the current list. normalizeSortOrder checks a list that is not current yet, so
    // it turns this off and searches for duplicates within its own list.
    if (checkDuplicates) {
        const QString folded = foldedName(t.name);
        for (const SessionTemplate& other : m_templates) {
            if (excluding && other.id == *excluding)
                continue;
            if (foldedName(other.name) == folded)
                return Kind::duplicateName;
        }
    }
    return t;
}

// Checks a whole list and returns it sorted, trimmed and numbered from 0; the first failure
// rejects all of it. Loading and saving both go through here, so the list in memory keeps unique
// ids, unique folded names and orders without gaps.
Result<QList<SessionTemplate>, SessionTemplateValidationError> SessionTemplateStore::normalizeSortOrder(
    const QList<SessionTemplate>& list) const
{
    if (list.size() > maximumTemplateCount)
        return Kind::tooManyTemplates;
    QSet<QUuid> ids;
    for (const SessionTemplate& t : list) {
        // Two templates with the same id could not be told apart later, since indexOf stops at the
        // first match.
        if (ids.contains(t.id))
            return Kind::missingTemplate;
        ids.insert(t.id);
    }

    QList<SessionTemplate> sorted = list;
    // Sorting must come before the renumbering, which follows the position in the list: orders 5,
    // 2, 9 are sorted to 2, 5, 9 and then become 0, 1, 2.
    std::stable_sort(sorted.begin(), sorted.end(), &SessionTemplateStore::canonicalOrder);

    QList<SessionTemplate> walked;
    walked.reserve(sorted.size());
    QSet<QString> names;
    for (const SessionTemplate& entry : sorted) {
        auto validated = validate(entry, entry.id, false);
        if (!validated)
            return validated.error();
        SessionTemplate t = std::move(validated.value());
        const QString folded = foldedName(t.name);
        if (names.contains(folded))
            return Kind::duplicateName;
        names.insert(folded);
        t.manualSortOrder = walked.size();
        walked.append(std::move(t));
    }
    return walked;
}

// For a template named "Plan" it tries "Plan Copy", then "Plan Copy 2", "Plan Copy 3" and so on up
// to maximumCopyNumber. Candidates are compared in folded form, so an existing "plan copy" also
// counts as taken.
QString SessionTemplateStore::duplicateName(const QString& sourceName) const
{
    QSet<QString> taken;
    for (const SessionTemplate& t : m_templates)
        taken.insert(foldedName(t.name));

    // Cutting the source name before the suffix is added keeps the suffix whole, however long the
    // name is.
    const QString base = text::graphemePrefix(sourceName, copyNameBaseLength);
    for (int number = 1; number <= maximumCopyNumber; ++number) {
        const QString candidate = number == 1 ? base + QStringLiteral(" Copy")
                                              : base + QStringLiteral(" Copy ") + QString::number(number);
        if (!taken.contains(foldedName(candidate)))
            return candidate;
    }
    // With every number taken, part of a new id makes the name. It is not compared with the taken
    // names here; the validation in duplicate still does that.
    return QStringLiteral("Copy ") + uuid::createText().left(8);
}

// Orders by sort order, then creation date, then id, so templates sharing a sort order come out
// the same way whatever sequence they arrive in. The dates are compared in both directions,
// because only when neither is earlier does the id decide.
bool SessionTemplateStore::canonicalOrder(const SessionTemplate& a, const SessionTemplate& b)
{
    if (a.manualSortOrder != b.manualSortOrder)
        return a.manualSortOrder < b.manualSortOrder;
    if (isEarlierNaNLast(a.createdDate, b.createdDate))
        return true;
    if (isEarlierNaNLast(b.createdDate, a.createdDate))
        return false;
    // The text is ASCII, so comparing its bytes is comparing its characters.
    return uuid::toText(a.id).toLatin1() < uuid::toText(b.id).toLatin1();
}

// Makes the key by which two names count as the same: "Résumé" and "RESUME" both give "resume". It
// serves for comparison only; the template keeps its name as typed, apart from the trimming.
QString SessionTemplateStore::foldedName(const QString& name)
{
    // Case first, then accents: folding can itself produce combining marks
    // (the default folding of "İ" is "i" with a dot above), which the
    // stripping then removes.
    const QString caseFolded = fullyCaseFolded(QLocale().toLower(text::trimmed(name)));
    // Form D splits "é" into "e" and a combining mark, so the mark can be dropped on its own.
    const QString decomposed = caseFolded.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!isDiacriticMark(c.unicode()))
            stripped.append(c);
    }
    // Form C joins again what was split but not stripped, such as Hangul syllables.
    return stripped.normalized(QString::NormalizationForm_C);
}

// --- saving and state ----------------------------------------------------------

SessionTemplateStore::Failure SessionTemplateStore::persist(const QList<SessionTemplate>& list)
{
    // Normalizing first means that an invalid list never reaches the repository. The list in
    // memory is replaced only after the save has succeeded, so on failure no signal is sent and
    // the old list stays current.
    auto normalized = normalizeSortOrder(list);
    if (!normalized)
        return normalized.error();

    SessionTemplateDocument document;
    document.formatVersion = SessionTemplateDocument::currentFormatVersion;
    document.templates = normalized.value();
    // save returns its error, so a value here means failure.
    if (m_repository->save(document))
        return Kind::persistenceFailure; // the repository's reason is not shown to the user

    setTemplates(std::move(normalized.value()));
    // A successful save also clears the notice left by loading, such as the one about a damaged
    // file.
    setLoadMessage(QString());
    return std::nullopt;
}

// Nothing means that changes may go ahead. The version passed on is present only when the file had
// another format version; for invalid or damaged data it is absent.
SessionTemplateStore::Failure SessionTemplateStore::readOnlyGate() const
{
    if (!m_isReadOnly)
        return std::nullopt;
    return SessionTemplateValidationError::readOnly(m_unsupportedFormatVersion);
}

// Returns the failure unchanged so that callers can pass it straight on. Success clears the text
// of an earlier error.
SessionTemplateStore::Failure SessionTemplateStore::finish(Failure failure)
{
    setLastError(failure ? failure->errorDescription() : QString());
    return failure;
}

// Gives -1 for an unknown id. A position holds only until the list is next replaced, so callers
// look it up anew for each change.
qsizetype SessionTemplateStore::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_templates.size(); ++i) {
        if (m_templates.at(i).id == id)
            return i;
    }
    return -1;
}

// Compares the lists field by field, so a new date alone counts as a change. The list is replaced
// before the signal, so a receiver that reads it sees the new one.
void SessionTemplateStore::setTemplates(QList<SessionTemplate> templates)
{
    if (templates == m_templates)
        return;
    m_templates = std::move(templates);
    emit templatesChanged();
}

void SessionTemplateStore::setReadOnly(bool readOnly)
{
    if (readOnly == m_isReadOnly)
        return;
    m_isReadOnly = readOnly;
    emit isReadOnlyChanged();
}

void SessionTemplateStore::setLoadMessage(const QString& message)
{
    if (message == m_loadMessage)
        return;
    m_loadMessage = message;
    emit loadMessageChanged();
}

// The same error twice in a row sends no second signal, because the text has not changed.
void SessionTemplateStore::setLastError(const QString& error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}
