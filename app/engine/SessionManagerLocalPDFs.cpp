// Local PDFs seen in the browser during a session: one identity per PDF in
// each session with its label and classification, the numbered names of
// unlabelled PDFs, classifying and renaming them, and the file-name-label
// switch.

#include "app/accounting/FocusCalculator.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>

namespace {

// "filename" or "manual" as stored; anything else is no source.
std::optional<BrowserPDFLabelSource> storedLabelSource(const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    return fromRawValue<BrowserPDFLabelSource>(*raw);
}

} // namespace

// Hands out the held preferences row, or first inserts one with file-name labels off and an
// unclassified default. Don't keep the reference across persist(): a save the store refuses for
// good reloads the preferences and can replace the held row.
LocalPDFPreferences& SessionManager::ensureLocalPDFPreferences()
{
    if (!m_localPDFPreferences) {
        m_localPDFPreferences = m_modelContext.insert(std::make_shared<LocalPDFPreferences>(
            LocalPDFPreferences::defaultID, false, ActivityClassification::unclassified));
    }
    return *m_localPDFPreferences;
}

// The switch lives in three places: the stored row, the published flag and the copy in browser
// tracking. Turning it off leaves labels already taken from file names as they are;
// clearFilenameDerivedPDFLabels() removes those.
void SessionManager::setLocalPDFFilenameLabelsEnabled(bool enabled)
{
    ensureLocalPDFPreferences().setFilenameLabelsEnabled(enabled);
    publish(m_localPDFFilenameLabelsEnabled, enabled, &SessionManager::localPDFFilenameLabelsEnabledChanged);
    // Browser tracking keeps a copy for the diagnostics and tells the host.
    m_browserTracking.setFilenameLabelsEnabled(enabled);
    // If the store refuses the change for good, persist() rolls back and reloads the preferences,
    // so the published value may differ from the requested one on return.
    persist(CheckpointWriteMode::due);
}

// Finds the PDF's identity in this session or creates it. For a known PDF at most a missing label
// is filled in; classification and creation time stay. Nothing is saved here, so the change waits
// for a later persist().
std::shared_ptr<LocalPDFIdentity> SessionManager::registerLocalPDFIdentity(const QUuid& pdfIdentifier,
    const QString& browserBundleIdentifier, const std::optional<QString>& label,
    std::optional<BrowserPDFLabelSource> labelSource, const std::shared_ptr<StudySession>& session)
{
    if (!session)
        return nullptr;
    // A label from the browser is taken only when it came from the file name
    // and the user allows that; a "manual" label never comes from the browser.
    const bool fromFilename
        = m_localPDFFilenameLabelsEnabled && labelSource == BrowserPDFLabelSource::filename;
    const std::optional<QString> accepted = fromFilename ? label : std::nullopt;

    // The search covers this session only: the same PDF in another session has an identity, label
    // and classification of its own.
    for (const auto& identity : session->localPDFIdentities()) {
        if (identity->id() != pdfIdentifier)
            continue;
        // The first label stays, of whichever source.
        if (!identity->displayLabelStorage() && accepted) {
            // A label that renameLocalPDF() has cleared counts as missing too, so the next
            // accepted file name fills it again.
            identity->setDisplayLabelStorage(accepted);
            identity->setLabelSource(BrowserPDFLabelSource::filename);
        }
        return identity;
    }

    auto identity = std::make_shared<LocalPDFIdentity>();
    identity->setId(pdfIdentifier);
    identity->setBrowserBundleIdentifier(browserBundleIdentifier);
    identity->setDisplayLabelStorage(accepted);
    identity->setLabelSource(fromFilename ? std::optional(BrowserPDFLabelSource::filename) : std::nullopt);
    // The default is copied once, at creation; changing it later does not reach this identity.
    // Without a preferences row the PDF starts unclassified, and no row is created for it.
    identity->setClassification(m_localPDFPreferences ? m_localPDFPreferences->defaultClassification()
                                                      : ActivityClassification::unclassified);
    // localPDFDisplayLabel() sorts by this time, so it decides the number of an unlabelled PDF.
    identity->setCreatedAt(m_wallClock.now());
    identity = m_modelContext.insert(identity);
    identity->setSession(session);
    return identity;
}

// Gives the trimmed stored label, or else "Local PDF n", where n is the place by creation time
// among all PDFs of the session, labelled ones included. With three PDFs, the second labelled
// "Notes", the names are "Local PDF 1", "Notes" and "Local PDF 3", so labelling one never
// renumbers the others.
QString SessionManager::localPDFDisplayLabel(
    const LocalPDFIdentity& identity, const StudySession& session) const
{
    if (identity.displayLabelStorage()) {
        const QString trimmed = identity.displayLabelStorage()->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    // A copy, so that sorting leaves the session's own list in its order.
    auto identities = session.localPDFIdentities();
    // The stable sort keeps PDFs with equal creation times in list order, so their numbers do not
    // swap between calls.
    std::stable_sort(identities.begin(), identities.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a->createdAt(), b->createdAt()); });
    // Stays 1 when the identity is not in the session's list; otherwise index 0 becomes 1, index 1
    // becomes 2.
    qsizetype position = 1;
    const auto found = std::find_if(identities.begin(), identities.end(),
        [&](const auto& other) { return other->id() == identity.id(); });
    if (found != identities.end())
        position = (found - identities.begin()) + 1;
    return QStringLiteral("Local PDF ") + QString::number(position);
}

void SessionManager::classifyLocalPDF(const ActivitySegment& segment, StudySession& session,
    ActivityClassification classification, LocalPDFClassificationScope scope)
{
    if (!segment.isLocalPDFActivity())
        return;
    // Relies on the check above: only local PDF activity is taken to have an identifier here.
    const QUuid pdf = *segment.pdfIdentifier();

    switch (scope) {
    case LocalPDFClassificationScope::thisPDFInSession:
        // Both records are written: the segments for time already recorded, the identity for the
        // PDF itself.
        for (const auto& stored : session.segments()) {
            if (stored->pdfIdentifier() == pdf)
                stored->setClassification(classification);
        }
        for (const auto& identity : session.localPDFIdentities()) {
            if (identity->id() == pdf)
                identity->setClassification(classification);
        }
        break;
    case LocalPDFClassificationScope::allPDFsInSession:
        for (const auto& stored : session.segments()) {
            if (stored->isLocalPDFActivity())
                stored->setClassification(classification);
        }
        for (const auto& identity : session.localPDFIdentities())
            identity->setClassification(classification);
        break;
    case LocalPDFClassificationScope::futureDefault:
        // Recorded segments and known identities keep their classification;
        // registerLocalPDFIdentity() reads this default for the next new PDF.
        ensureLocalPDFPreferences().setDefaultClassification(classification);
        break;
    }

    // The running stretch changes only when it shows the chosen PDF.
    const auto& open = m_timelineEngine.openInterval();
    // An open stretch without a PDF has an empty identifier, which never equals pdf, so it is left
    // alone.
    if (scope != LocalPDFClassificationScope::futureDefault && m_activeSession
        && m_activeSession->id() == session.id() && open && open->state.pdfIdentifier == pdf) {
        // The engine's interval, its stored segment and the published value change together; an
        // interval left with the old classification would bring it back at the next segment
        // boundary.
        m_timelineEngine.reclassifyOpenInterval(classification);
        if (m_timing.openPersistedSegment)
            m_timing.openPersistedSegment->setClassification(classification);
        publish(m_currentClassification, classification, &SessionManager::currentClassificationChanged);
    }
    FocusCalculator::recalculateTotals(session);
    persist(CheckpointWriteMode::due);
}

// Trims the label and writes it to the identity and to every segment of that PDF in the session. "
// Week 3 " is stored as "Week 3"; a missing or blank label clears label and source, and the
// numbered name shows again.
void SessionManager::renameLocalPDF(
    const ActivitySegment& segment, StudySession& session, const std::optional<QString>& label)
{
    if (!segment.pdfIdentifier())
        return;
    const QUuid pdf = *segment.pdfIdentifier();
    const auto& identities = session.localPDFIdentities();
    const auto found = std::find_if(
        identities.begin(), identities.end(), [&](const auto& identity) { return identity->id() == pdf; });
    if (found == identities.end())
        return;
    LocalPDFIdentity& identity = **found;

    std::optional<QString> trimmed = label ? std::optional(label->trimmed()) : std::nullopt;
    if (trimmed && trimmed->isEmpty())
        trimmed.reset();
    identity.setDisplayLabelStorage(trimmed);
    // The manual source protects the name from clearFilenameDerivedPDFLabels(), which looks for
    // the file-name source only.
    identity.setLabelSource(trimmed ? std::optional(BrowserPDFLabelSource::manual) : std::nullopt);

    const auto source = storedLabelSource(identity.labelSourceRawValue());
    for (const auto& stored : session.segments()) {
        if (stored->pdfIdentifier() != pdf)
            continue;
        // Segments carry their own copy of the label and would go on showing the old one.
        stored->setPdfDisplayLabelStorage(identity.displayLabelStorage());
        stored->setPdfLabelSource(source);
    }
    persist(CheckpointWriteMode::due);
}

// Goes through all stored sessions and removes labels whose source is the file name; manual ones
// stay. When the sessions cannot be fetched, nothing is changed and only the error is set.
void SessionManager::clearFilenameDerivedPDFLabels()
{
    const auto sessions = m_modelContext.fetchSessions();
    if (!sessions) {
        setLastError(QStringLiteral("Filename-derived PDF labels could not be cleared."));
        return;
    }
    const QString filename = toRawValue(BrowserPDFLabelSource::filename);
    for (const auto& session : *sessions) {
        for (const auto& identity : session->localPDFIdentities()) {
            // An identity without a source compares unequal as well and is skipped.
            if (identity->labelSourceRawValue() != filename)
                continue;
            identity->setDisplayLabelStorage(std::nullopt);
            identity->setLabelSourceRawValue(std::nullopt);
            for (const auto& stored : session->segments()) {
                if (stored->pdfIdentifier() != identity->id())
                    continue;
                stored->setPdfDisplayLabelStorage(std::nullopt);
                stored->setPdfLabelSourceRawValue(std::nullopt);
            }
        }
    }
    // One save after the whole pass, not one per session.
    persist(CheckpointWriteMode::due);
}

// Only reads: a missing preferences row means unclassified and is not created, unlike in
// setNewPDFClassification().
ActivityClassification SessionManager::newPDFClassification() const
{
    return m_localPDFPreferences ? m_localPDFPreferences->defaultClassification()
                                 : ActivityClassification::unclassified;
}

void SessionManager::setNewPDFClassification(ActivityClassification classification)
{
    ensureLocalPDFPreferences().setDefaultClassification(classification);
    persist(CheckpointWriteMode::due);
}
