/*
 * Builds stored records for tests, all from literal values, so that expected results can be
 * written out exactly. A session goes into the given context first; segments, intervals and PDF
 * identities are then tied to that session through setSession and handed back. Identifiers come
 * from small numbers and moments from second offsets against one shared base.
 */
#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "common/values/Date.h"

#include <QUuid>
#include <memory>

// Stored records with fixed identifiers and moments, for the backup tests.
namespace backuptest {

// Zeros pad n to twelve decimal digits, so 7 gives 00000000-0000-4000-8000-000000000007. A
// negative n would put a minus sign in the text, and fromString would return a null identifier.
inline QUuid fixedID(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// 2026-03-14 09:00:00 UTC plus `seconds`.
inline Date at(double seconds)
{
    return Date::fromUnixSeconds(1773478800.0 + seconds);
}

// The end and timerDuration follow from length, while plannedDuration stays 1800: start 0 and
// length 600 run from 09:00:00 to 09:10:00.
inline std::shared_ptr<StudySession> storeSession(ModelContext& context, int id, double start, double length,
    const QString& status = QStringLiteral("completed"))
{
    StudySession::Fields f;
    f.id = fixedID(id);
    f.subject = QStringLiteral("Biology");
    f.goal = QStringLiteral("Cells");
    f.plannedDuration = 1800;
    f.timingModeStorage = QStringLiteral("timer");
    f.startDate = at(start);
    f.endDate = at(start + length);
    f.statusRawValue = status;
    f.timerDuration = length;
    f.unclassifiedDurationStorage = 0.0;
    f.ignoredDurationStorage = 0.0;
    f.calculationVersionStorage = 3;
    f.studyModeStorage = QStringLiteral("computerBased");
    f.schemaVersionStorage = 2;
    return context.insert(std::make_shared<StudySession>(f));
}

// Both from and to count from the shared base, not from the session's start. The duration is
// derived from them, so it agrees with the dates.
inline std::shared_ptr<ActivitySegment> storeSegment(const std::shared_ptr<StudySession>& session, int id,
    double from, double to, const QString& classification = QStringLiteral("focused"))
{
    ActivitySegment::Fields g;
    g.id = fixedID(id);
    g.startDate = at(from);
    g.endDate = at(to);
    g.duration = to - from;
    g.applicationName = QStringLiteral("Notes");
    g.bundleIdentifier = QStringLiteral("com.apple.Notes");
    g.classificationRawValue = classification;
    g.activitySourceRawValue = QStringLiteral("application");
    auto segment = std::make_shared<ActivitySegment>(g);
    segment->setSession(session);
    return segment;
}

inline std::shared_ptr<ConfirmedNoInputInterval> storeInterval(const std::shared_ptr<StudySession>& session,
    int id, double from, double to, std::optional<double> supersededAt = std::nullopt)
{
    ConfirmedNoInputInterval::Fields f;
    f.id = fixedID(id);
    f.startDate = at(from);
    f.endDate = at(to);
    f.stateRawValue = QStringLiteral("passiveStudy");
    f.sourceRawValue = QStringLiteral("returnPrompt");
    // An interval ending at offset 600 is created at 601, after the time it covers.
    f.createdAt = at(to + 1);
    if (supersededAt)
        f.supersededAt = at(*supersededAt);
    auto interval = std::make_shared<ConfirmedNoInputInterval>(f);
    interval->setSession(session);
    return interval;
}

// The caller passes the identifier itself, so one PDF can be stored under several sessions.
inline std::shared_ptr<LocalPDFIdentity> storeIdentity(
    const std::shared_ptr<StudySession>& session, const QUuid& pdf, double createdAt)
{
    LocalPDFIdentity::Fields f;
    f.id = pdf;
    f.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    f.classificationRawValue = QStringLiteral("focused");
    f.createdAt = at(createdAt);
    auto identity = std::make_shared<LocalPDFIdentity>(f);
    identity->setSession(session);
    return identity;
}

} // namespace backuptest
