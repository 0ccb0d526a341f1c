/*
 * Checks how the session manager keeps one identity for each PDF seen in a session, and how a
 * label or classification given through one stretch spreads to the identity and to other
 * stretches. Each test starts from a fresh PDFs fixture, registers PDFs with seen() and adds
 * recorded stretches by hand, then calls the manager, partly through its test access. Results are
 * read from the objects in memory, and where storage matters from a second connection, which needs
 * a save to have happened first.
 */
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <gtest/gtest.h>

using namespace enginetest;
using AC = ActivityClassification;
using Access = SessionManagerTestAccess;
using Scope = LocalPDFClassificationScope;

namespace {

const QString chrome = QStringLiteral("com.google.Chrome");
const QUuid pdfA = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
const QUuid pdfB = QUuid::fromString(QStringLiteral("9b2f6c1e-2d44-4a0e-8f33-5c7d0e1a2b3c"));

// A stored stretch of a local PDF in the session.
std::shared_ptr<ActivitySegment> addPDFSegment(const std::shared_ptr<StudySession>& session, const QUuid& pdf,
    Date start, AC classification = AC::unclassified, std::optional<QString> label = std::nullopt,
    std::optional<BrowserPDFLabelSource> source = std::nullopt)
{
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = start;
    // Each added stretch lasts 30 seconds. The totals expected further down are multiples of this.
    g.endDate = start.addingSeconds(30);
    g.duration = 30;
    g.applicationName = QStringLiteral("Google Chrome");
    g.bundleIdentifier = chrome;
    g.classificationRawValue = toRawValue(classification);
    g.activitySourceRawValue = QStringLiteral("localPDF");
    g.browserBundleIdentifier = chrome;
    g.pdfIdentifier = pdf;
    g.pdfDisplayLabelStorage = std::move(label);
    g.pdfLabelSourceRawValue = source ? std::optional(toRawValue(*source)) : std::nullopt;
    auto segment = std::make_shared<ActivitySegment>(g);
    // Joins the session in memory. No save is made here, so a test that needs the row in the file
    // has to bring about a save.
    segment->setSession(session);
    return segment;
}

struct PDFs
{
    PDFs()
    {
        // Built before the running session is inserted, so the manager doesn't find an unfinished
        // session in the store when it starts.
        manager = &h.build();
        // Two focused application stretches, from 0 to 20 seconds. The tests put their PDF
        // stretches at 100 seconds and later, clear of these.
        session = insertRunningSession(*h.context, wallAt(0), 2);
        // Long enough to take in the PDF stretches the tests add.
        session->setTimerDuration(400);
        EXPECT_TRUE(h.context->save());
    }

    SessionManager& m() { return *manager; }

    std::shared_ptr<LocalPDFIdentity> seen(const QUuid& pdf, std::optional<QString> label = std::nullopt,
        std::optional<BrowserPDFLabelSource> source = std::nullopt)
    {
        // A second passes before each registration, so no two PDFs are registered at the same wall
        // time and the order of first sight is never a tie.
        h.wall.advance(1);
        return Access::registerLocalPDFIdentity(m(), pdf, chrome, label, source, session);
    }

    EngineHarness h;
    // Owned by the harness. Another h.build() would leave this pointer dangling.
    SessionManager* manager = nullptr;
    std::shared_ptr<StudySession> session;
};

} // namespace

TEST(LocalPDFIdentities, ABrowserLabelIsTakenOnlyFromTheFileNameWhileTheUserAllowsIt)
{
    using S = BrowserPDFLabelSource;
    struct Case
    {
        const char* name;
        bool allowed;
        std::optional<QString> label;
        std::optional<S> source;
        std::optional<QString> storedLabel;
        std::optional<QString> storedSource;
    };
    const QString file = QStringLiteral("Lecture 3.pdf");
    const QString filename = QStringLiteral("filename");
    // A label is kept only when the switch is on and its source is the file name. The last case
    // shows that the source is kept independently of the label: it is stored even when no label
    // came with it.
    const Case cases[] = {
        {"off, from the file name", false, file, S::filename, std::nullopt, std::nullopt},
        {"on, from the file name", true, file, S::filename, file, filename},
        {"on, said to be manual", true, file, S::manual, std::nullopt, std::nullopt},
        {"off, said to be manual", false, file, S::manual, std::nullopt, std::nullopt},
        {"on, without a source", true, file, std::nullopt, std::nullopt, std::nullopt},
        {"on, file name source without a label", true, std::nullopt, S::filename, std::nullopt, filename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because an identity left from the case before would already
        // be registered for pdfA.
        PDFs p;
        p.m().setLocalPDFFilenameLabelsEnabled(c.allowed);
        const auto identity = p.seen(pdfA, c.label, c.source);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->displayLabelStorage(), c.storedLabel);
        EXPECT_EQ(identity->labelSourceRawValue(), c.storedSource);
        EXPECT_EQ(identity->browserBundleIdentifier(), chrome);
        const QString shown = Access::localPDFDisplayLabel(p.m(), *identity, *p.session);
        // With no stored label the text falls back to a number, here 1 as this is the only PDF in
        // the session.
        EXPECT_EQ(shown, c.storedLabel.value_or(QStringLiteral("Local PDF 1")));
    }
}

TEST(LocalPDFIdentities, APDFSeenAgainKeepsItsFirstLabelAndABlankLabelStillCounts)
{
    PDFs p;
    p.m().setLocalPDFFilenameLabelsEnabled(true);
    const auto first = p.seen(pdfA, QStringLiteral("a.pdf"), BrowserPDFLabelSource::filename);
    const auto again = p.seen(pdfA, QStringLiteral("renamed.pdf"), BrowserPDFLabelSource::filename);
    // Compares pointers: the second sighting returns the same object and not an equal copy.
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->displayLabelStorage(), QStringLiteral("a.pdf"));
    EXPECT_EQ(p.session->localPDFIdentities().size(), 1u);

    // Unlabelled at first: a later file-name label fills it.
    const auto b = p.seen(pdfB, std::nullopt, BrowserPDFLabelSource::filename);
    // The number is 2 although the first PDF has a label, so labelled PDFs take up a place in the
    // count as well.
    EXPECT_EQ(Access::localPDFDisplayLabel(p.m(), *b, *p.session), QStringLiteral("Local PDF 2"));
    // Three spaces count as a label when deciding whether one is already there, so "b.pdf" on the
    // next line comes too late. When the label is shown, blank text counts as missing and the
    // number is used.
    p.seen(pdfB, QStringLiteral("   "), BrowserPDFLabelSource::filename);
    p.seen(pdfB, QStringLiteral("b.pdf"), BrowserPDFLabelSource::filename);
    EXPECT_EQ(b->displayLabelStorage(), QStringLiteral("   "));
    EXPECT_EQ(Access::localPDFDisplayLabel(p.m(), *b, *p.session), QStringLiteral("Local PDF 2"));
}

TEST(LocalPDFIdentities, UnlabelledPDFsAreNumberedInTheOrderTheyWereFirstSeen)
{
    PDFs p;
    const QUuid third = QUuid::createUuid();
    const auto a = p.seen(pdfA);
    const auto b = p.seen(pdfB);
    const auto c = p.seen(third);
    // The third PDF is asked for first, which shows that a number comes from the order of
    // registration and not from the order of asking.
    EXPECT_EQ(Access::localPDFDisplayLabel(p.m(), *c, *p.session), QStringLiteral("Local PDF 3"));
    EXPECT_EQ(Access::localPDFDisplayLabel(p.m(), *a, *p.session), QStringLiteral("Local PDF 1"));
    EXPECT_EQ(Access::localPDFDisplayLabel(p.m(), *b, *p.session), QStringLiteral("Local PDF 2"));
    // An identity that was never registered in the session has no place in the order and is shown
    // as number 1.
    LocalPDFIdentity stranger;
    stranger.setId(QUuid::createUuid());
    EXPECT_EQ(Access::localPDFDisplayLabel(p.m(), stranger, *p.session), QStringLiteral("Local PDF 1"));
    // Without a session there is nothing to attach an identity to, and the result is null.
    EXPECT_FALSE(Access::registerLocalPDFIdentity(p.m(), pdfA, chrome, std::nullopt, std::nullopt, nullptr));
}

TEST(LocalPDFIdentities, IdentitiesAreStoredWithTheDefaultClassificationByTheNextSave)
{
    PDFs p;
    p.m().setLocalPDFFilenameLabelsEnabled(false);
    // Set before the PDF is seen, since an identity takes its classification from the default in
    // force when it is registered.
    Access::localPDFPreferences(p.m())->setDefaultClassification(AC::focused);
    p.seen(pdfA);
    ASSERT_TRUE(Access::persist(p.m(), CheckpointWriteMode::none));
    // A separate connection, so the values below come from the file and not from the objects the
    // manager holds.
    const auto other = p.h.reopen();
    const auto stored = other->fetchAll<LocalPDFIdentity>();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front()->id(), pdfA);
    EXPECT_EQ(stored->front()->classification(), AC::focused);
    EXPECT_EQ(stored->front()->session()->id(), p.session->id());
}

TEST(LocalPDFIdentities, TheFileLabelSwitchIsStoredPublishedAndHandedToBrowserTracking)
{
    PDFs p;
    p.m().setLocalPDFFilenameLabelsEnabled(true);
    // Registered while the switch is on, so there is a label that switching off could have
    // removed.
    const auto labelled = p.seen(pdfA, QStringLiteral("a.pdf"), BrowserPDFLabelSource::filename);
    p.m().setLocalPDFFilenameLabelsEnabled(false);
    EXPECT_FALSE(p.m().localPDFFilenameLabelsEnabled());
    EXPECT_EQ(p.h.browser.filenameLabelsEnabled(), false);
    // Turning labels off removes none.
    EXPECT_EQ(labelled->displayLabelStorage(), QStringLiteral("a.pdf"));
    const auto other = p.h.reopen();
    // The switch was set twice and one row is expected: the setting is updated in place, not added
    // again.
    const auto rows = other->fetchAll<LocalPDFPreferences>();
    ASSERT_TRUE(rows && rows->size() == 1u);
    EXPECT_FALSE(rows->front()->filenameLabelsEnabled());
}

TEST(LocalPDFIdentities, ClassifyingAllPDFsLeavesTheRunningStretchOfAnotherPDFAlone)
{
    PDFs p;
    p.seen(pdfA);
    p.seen(pdfB);
    // Three PDF stretches of 30 seconds, two of pdfA and one of pdfB. Once all are distracting
    // they make up the 90 seconds expected below.
    auto chosen = addPDFSegment(p.session, pdfA, wallAt(100));
    auto otherOfA = addPDFSegment(p.session, pdfA, wallAt(200));
    auto open = addPDFSegment(p.session, pdfB, wallAt(300));
    // From here the test builds by hand the state of a manager that is recording pdfB: an active
    // session, an open interval in the timeline and the stored segment that belongs to it.
    Access::setActiveSession(p.m(), p.session);
    ActivityState showingB;
    showingB.applicationName = QStringLiteral("Google Chrome");
    showingB.bundleIdentifier = chrome;
    showingB.activitySource = ActivitySourceType::localPDF;
    showingB.pdfIdentifier = pdfB;
    // 1000 is also the reading at which the harness's monotonic clock starts, so the open interval
    // has no length yet on that clock.
    Access::timeline(p.m()).begin(showingB, TrackingInstant {wallAt(300), 1000});
    Access::timing(p.m()).openPersistedSegment = open;
    const AC before = p.m().currentClassification();

    // The call is made through a stretch of pdfA while pdfB is the one shown. The scope reaches
    // the stored segments and identities of both, but the live interval keeps its own
    // classification.
    p.m().classifyLocalPDF(*chosen, *p.session, AC::distracting, Scope::allPDFsInSession);
    for (const auto& s : {chosen, otherOfA, open})
        EXPECT_EQ(s->classification(), AC::distracting);
    for (const auto& identity : p.session->localPDFIdentities())
        EXPECT_EQ(identity->classification(), AC::distracting);
    // The stored segment of pdfB is now distracting while the interval still running for it is
    // unclassified. The two are separate records, and a change to one doesn't imply a change to
    // the other.
    EXPECT_EQ(Access::timeline(p.m()).openInterval()->state.classification, AC::unclassified);
    EXPECT_EQ(p.m().currentClassification(), before);
    // Only the first two application stretches stay focused.
    EXPECT_EQ(p.session->distractedDuration(), 90.0);

    // This PDF while it is the one shown: the running stretch follows.
    p.m().classifyLocalPDF(*open, *p.session, AC::focused, Scope::thisPDFInSession);
    EXPECT_EQ(open->classification(), AC::focused);
    EXPECT_EQ(chosen->classification(), AC::distracting);
    EXPECT_EQ(Access::timeline(p.m()).openInterval()->state.classification, AC::focused);
    EXPECT_EQ(p.m().currentClassification(), AC::focused);
    // The test makes no save of its own here, so the store is read as classifyLocalPDF left it.
    const auto stored = p.h.reopen()->fetchAll<ActivitySegment>();
    ASSERT_TRUE(stored);
    for (const auto& s : *stored) {
        if (s->id() == open->id()) {
            EXPECT_EQ(s->classification(), AC::focused);
        }
    }
}

TEST(LocalPDFIdentities, AFutureDefaultChangesNothingRecordedButTheNextPDF)
{
    PDFs p;
    p.seen(pdfA);
    auto chosen = addPDFSegment(p.session, pdfA, wallAt(100), AC::neutral);
    // Set to a wrong value on purpose. The stretch above is 30 neutral seconds, so a total of 30
    // afterwards can only come from a recount.
    p.session->setNeutralDuration(0);
    p.m().classifyLocalPDF(*chosen, *p.session, AC::focused, Scope::futureDefault);
    EXPECT_EQ(chosen->classification(), AC::neutral);
    // The identity of pdfA was registered before the default changed and keeps its classification.
    // pdfB, first seen afterwards, gets the new one.
    EXPECT_EQ(p.session->localPDFIdentities().front()->classification(), AC::unclassified);
    // The totals were recomputed all the same.
    EXPECT_EQ(p.session->neutralDuration(), 30.0);
    EXPECT_EQ(p.seen(pdfB)->classification(), AC::focused);
    // A segment without a PDF is left alone.
    const auto plain = p.session->segments().front();
    // This is an application stretch with no PDF identifier. Although the scope names all PDFs in
    // the session, the stretch of pdfA stays neutral.
    p.m().classifyLocalPDF(*plain, *p.session, AC::distracting, Scope::allPDFsInSession);
    EXPECT_EQ(chosen->classification(), AC::neutral);
}

TEST(LocalPDFIdentities, RenamingSetsAManualLabelEverywhereAndBlankTextRemovesIt)
{
    PDFs p;
    p.m().setLocalPDFFilenameLabelsEnabled(true);
    const auto identity = p.seen(pdfA, QStringLiteral("a.pdf"), BrowserPDFLabelSource::filename);
    auto one = addPDFSegment(p.session, pdfA, wallAt(100), AC::unclassified, QStringLiteral("a.pdf"),
        BrowserPDFLabelSource::filename);
    // Starts with no label, unlike the first stretch, so the rename has to fill one label and
    // replace another.
    auto two = addPDFSegment(p.session, pdfA, wallAt(200));
    // The text is trimmed at both ends and the spaces inside it stay. Renaming through one stretch
    // reaches the identity and every stretch of the same PDF.
    p.m().renameLocalPDF(*one, *p.session, QStringLiteral("  Week 3 reading \n"));
    EXPECT_EQ(identity->displayLabelStorage(), QStringLiteral("Week 3 reading"));
    EXPECT_EQ(identity->labelSourceRawValue(), QStringLiteral("manual"));
    for (const auto& s : {one, two}) {
        EXPECT_EQ(s->pdfDisplayLabelStorage(), QStringLiteral("Week 3 reading"));
        EXPECT_EQ(s->pdfLabelSourceRawValue(), QStringLiteral("manual"));
    }
    // Nothing is left after trimming, so label and source are removed together. The call goes
    // through the other stretch, with the same reach.
    p.m().renameLocalPDF(*two, *p.session, QStringLiteral(" \t"));
    EXPECT_FALSE(identity->displayLabelStorage());
    EXPECT_FALSE(identity->labelSourceRawValue());
    for (const auto& s : {one, two}) {
        EXPECT_FALSE(s->pdfDisplayLabelStorage());
        EXPECT_FALSE(s->pdfLabelSourceRawValue());
    }
}

TEST(LocalPDFIdentities, ClearingFileNameLabelsKeepsManualOnesAndSegmentsWithoutAnIdentity)
{
    PDFs p;
    p.m().setLocalPDFFilenameLabelsEnabled(true);
    const auto fromFile = p.seen(pdfA, QStringLiteral("a.pdf"), BrowserPDFLabelSource::filename);
    // Seen without a label. The rename further down gives it a manual one, which the clearing must
    // not touch.
    const auto manual = p.seen(pdfB);
    auto ofA = addPDFSegment(p.session, pdfA, wallAt(100), AC::unclassified, QStringLiteral("a.pdf"),
        BrowserPDFLabelSource::filename);
    auto ofB = addPDFSegment(p.session, pdfB, wallAt(200));
    p.m().renameLocalPDF(*ofB, *p.session, QStringLiteral("Mine"));
    // Never passed to seen(), so the session has a stretch for this PDF but no identity.
    const QUuid orphanPDF = QUuid::createUuid();
    auto orphan = addPDFSegment(p.session, orphanPDF, wallAt(300), AC::unclassified, QStringLiteral("o.pdf"),
        BrowserPDFLabelSource::filename);
    // Everything set up so far is saved first, so that unsaved changes at the end could only come
    // from the clearing.
    ASSERT_TRUE(Access::persist(p.m(), CheckpointWriteMode::none));

    p.m().clearFilenameDerivedPDFLabels();
    EXPECT_FALSE(fromFile->displayLabelStorage());
    EXPECT_FALSE(fromFile->labelSourceRawValue());
    EXPECT_FALSE(ofA->pdfDisplayLabelStorage());
    EXPECT_FALSE(ofA->pdfLabelSourceRawValue());
    EXPECT_EQ(manual->displayLabelStorage(), QStringLiteral("Mine"));
    EXPECT_EQ(ofB->pdfDisplayLabelStorage(), QStringLiteral("Mine"));
    // Kept although its source is the file name, because no identity in the session matches this
    // PDF.
    EXPECT_EQ(orphan->pdfDisplayLabelStorage(), QStringLiteral("o.pdf"));
    EXPECT_FALSE(p.m().lastError());
    // The clearing has saved its own work: no changes are left waiting in the context.
    EXPECT_FALSE(p.h.context->hasChanges());
}
