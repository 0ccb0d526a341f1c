/*
 * Stages study sessions in the real engine's model context and opens the review page on them. A
 * test adds its sessions with addSession(), which inserts and saves them, then passes one to
 * show(), which reads the full list back from the store and hands both to a ReplayView. Manager,
 * context, preferences and wall clock belong to the engine harness h and are lent to the view by
 * reference or pointer, so a view should be destroyed before its harness. After a change to the
 * store, settle() lets queued work run before the test looks at the widgets.
 */
#pragma once

#include "app/model/AppClassification.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/WebsiteClassification.h"
#include "app/review/view/ReplayView.h"
#include "tests/engine/EngineHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

// The review page over the real engine and an SQLite store in a temporary
// folder, with fake clocks: sessions are staged in the store and saved, then
// shown as the main window would show them.
namespace reviewtest {

using enginetest::wallAt;

// Times are seconds from the start of the session, not wall times. The defaults describe one
// focused minute in an application, so a test names just the fields it cares about.
struct Segment
{
    double from = 0;
    double length = 60;
    QString app = QStringLiteral("Xcode");
    QString bundle = QStringLiteral("com.apple.dt.Xcode");
    QString classification = QStringLiteral("focused");
    bool inactive = false;
    QString source = QStringLiteral("application");
    std::optional<QString> host;
    std::optional<QUuid> tab;
    // Also makes addSession() store a LocalPDFIdentity under this id, once per session.
    std::optional<QUuid> pdf;
    std::optional<QString> browser;
    std::optional<QString> label;
};

class ReviewHarness
{
public:
    ReviewHarness()
    {
        // Both settings come before build(), so what it constructs finds them in place.
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        h.build();
    }

    SessionManager& manager() { return *h.manager; }
    ModelContext& context() { return *h.context; }

    // The session ends at startOffset + length whatever its segments cover; gaps, overlaps and
    // segments past the end are stored as given. An empty version stores a session without a
    // calculation version.
    std::shared_ptr<StudySession> addSession(const QString& subject, double startOffset, double length,
        const std::vector<Segment>& segments, std::optional<int> version = 3,
        const QString& status = QStringLiteral("completed"))
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        f.goal = QStringLiteral("Chapter 4");
        f.notesStorage = QString();
        f.plannedDuration = length;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = wallAt(startOffset);
        f.endDate = wallAt(startOffset + length);
        f.statusRawValue = status;
        f.timerDuration = length;
        // Stored as zero and not summed from the segments, whatever classifications those carry.
        f.unclassifiedDurationStorage = 0.0;
        f.ignoredDurationStorage = 0.0;
        f.calculationVersionStorage = version;
        f.studyModeStorage = QStringLiteral("computerBased");
        f.schemaVersionStorage = 2;
        auto session = context().insert(std::make_shared<StudySession>(f));
        for (const auto& s : segments) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            // With from = 120 and length = 30, the segment runs from 120 to 150 seconds after the
            // session's start, and its duration is 30.
            g.startDate = f.startDate.addingSeconds(s.from);
            g.endDate = f.startDate.addingSeconds(s.from + s.length);
            g.duration = s.length;
            g.applicationName = s.app;
            g.bundleIdentifier = s.bundle;
            g.classificationRawValue = s.classification;
            g.isInactive = s.inactive;
            g.activitySourceRawValue = s.source;
            g.hostname = s.host;
            g.tabSessionIdentifier = s.tab;
            g.pdfIdentifier = s.pdf;
            g.browserBundleIdentifier = s.browser;
            g.pdfDisplayLabelStorage = s.label;
            auto segment = std::make_shared<ActivitySegment>(g);
            segment->setSession(session);
            // The first segment of a PDF settles its identity: if a focused and then a distracting
            // segment share an id, the identity stays focused. setSession() below must link the
            // identity to the session for this check to find it next time.
            if (s.pdf && !hasIdentity(*session, *s.pdf)) {
                LocalPDFIdentity::Fields p;
                p.id = *s.pdf;
                p.browserBundleIdentifier = s.browser.value_or(QStringLiteral("com.google.Chrome"));
                p.displayLabelStorage = s.label;
                p.classificationRawValue = s.classification;
                p.createdAt = f.startDate;
                auto identity = std::make_shared<LocalPDFIdentity>(p);
                identity->setSession(session);
            }
        }
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(context().save());
        return session;
    }

    // Newest first. A failed fetch gives an empty list, and sessions with equal start dates come
    // in no fixed order.
    std::vector<std::shared_ptr<StudySession>> sessions()
    {
        auto list = context().fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {});
        std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a->startDate() > b->startDate(); });
        return list;
    }

    ReplayViewServices services()
    {
        ReplayViewServices s {
            .sessionManager = manager(), .preferences = h.preferences, .modelContext = &context()};
        // Locale and zone are fixed so that dates and numbers read the same on each machine.
        s.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        s.timeZone = QTimeZone::utc();
        s.wallClock = &h.wall;
        return s;
    }

    // The list of sessions is read at the time of the call. A custom value replaces services() as
    // a whole, so start from services() and change fields to keep the fixed locale, zone and
    // clock.
    std::unique_ptr<ReplayView> show(
        const std::shared_ptr<StudySession>& session, ReplayView::SessionAction onSelect = {},
        std::function<void()> onBack = [] {}, std::optional<ReplayViewServices> custom = std::nullopt)
    {
        auto view = std::make_unique<ReplayView>(
            custom ? *custom : services(), session, sessions(), std::move(onSelect), std::move(onBack));
        view->resize(1100, 900);
        view->show();
        return view;
    }

    // Runs the deferred refresh after a store change.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        // Gives timers that are already due a turn of the event loop.
        QTest::qWait(1);
        // Deferred deletions are asked for by type, since a plain sendPostedEvents() can leave
        // them queued when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    enginetest::EngineHarness h;

private:
    static bool hasIdentity(const StudySession& session, const QUuid& id)
    {
        for (const auto& identity : session.localPDFIdentities()) {
            if (identity->id() == id)
                return true;
        }
        return false;
    }
};

// Searches the whole tree below root by object name; a null root, an unknown name or a widget of
// another type gives null.
template<typename T = QWidget> T* find(const QWidget* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

} // namespace reviewtest
