/*
 * Turns small specs into session, segment and label records staged in a model context, and keeps
 * one context open on a store file inside a temporary folder. Segment and label times are offsets
 * from the session's start, so the session has to carry its start date before either is added to
 * it. The fixture opens its context on construction; a test stages records, calls save(), and then
 * reads the file back with open() or reopen().
 */
#include "tests/support/study/StoreFixture.h"

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace qmtest {

std::shared_ptr<StudySession> addSession(ModelContext& context, const SessionSpec& spec)
{
    auto session = std::make_shared<StudySession>();
    session->setId(QUuid::createUuid());
    session->setSubject(spec.subject);
    session->setGoal(spec.goal);
    session->setPlannedDuration(spec.length);
    session->setTimingModeStorage(spec.timingMode);
    session->setStartDate(spec.start);
    session->setEndDate(spec.start.addingSeconds(spec.length));
    session->setStatus(spec.status);
    session->setTimerDuration(spec.length);
    session->setCalculationVersionStorage(spec.calculationVersion);
    return context.insert(session);
}

std::shared_ptr<ActivitySegment> addSegment(
    const std::shared_ptr<StudySession>& session, const SegmentSpec& spec)
{
    auto segment = std::make_shared<ActivitySegment>();
    segment->setId(QUuid::createUuid());
    segment->setStartDate(session->startDate().addingSeconds(spec.from));
    segment->setEndDate(session->startDate().addingSeconds(spec.to));
    // Taken from the offsets, not from the two dates: from 600 to 900 gives 300 seconds.
    segment->setDuration(spec.to - spec.from);
    segment->setApplicationName(spec.applicationName);
    segment->setBundleIdentifier(spec.bundleIdentifier);
    segment->setClassificationRawValue(QString::fromLatin1(spec.classification));
    segment->setIsInactive(spec.inactive);
    segment->setActivitySourceRawValue(spec.source);
    segment->setHostname(spec.hostname);
    // Joins the session's context.
    segment->setSession(session);
    return segment;
}

std::shared_ptr<ConfirmedNoInputInterval> addLabel(
    const std::shared_ptr<StudySession>& session, const LabelSpec& spec)
{
    auto label = std::make_shared<ConfirmedNoInputInterval>();
    label->setId(QUuid::createUuid());
    label->setStartDate(session->startDate().addingSeconds(spec.from));
    label->setEndDate(session->startDate().addingSeconds(spec.to));
    label->setStateRawValue(spec.state == ConfirmedStudyState::passiveStudy
            ? QStringLiteral("passiveStudy")
            : QStringLiteral("confirmedBreak"));
    label->setSourceRawValue(spec.source);
    // Like from and to, createdAt counts from the session's start; without it, a label that ends
    // at 900 is created at start + 900.
    label->setCreatedAt(session->startDate().addingSeconds(spec.createdAt.value_or(spec.to)));
    label->setSession(session);
    return label;
}

std::shared_ptr<StudySession> addFocusedSession(
    ModelContext& context, Date start, double length, const QString& subject, StudySessionStatus status)
{
    SessionSpec spec;
    spec.start = start;
    spec.length = length;
    spec.subject = subject;
    spec.status = status;
    auto session = addSession(context, spec);
    // addSession sets no focused total, so it is set here to match the one segment from 0 to
    // length.
    session->setFocusedDuration(length);
    addSegment(session, SegmentSpec {0.0, length});
    return session;
}

// m_folder is declared before m_path, so the folder exists when the path is built from it;
// m_context comes last and is destroyed first, while the folder is still there.
StoreFixture::StoreFixture(const QString& fileName)
    : m_path(m_folder.filePath(fileName))
{
    reopen();
}

std::unique_ptr<ModelContext> StoreFixture::open() const
{
    QString error;
    auto context = ModelContext::open(m_path, &error);
    // EXPECT, because ASSERT cannot be used in a function that returns a value: a failed open
    // marks the test failed and the null context is still returned.
    EXPECT_TRUE(context) << error.toStdString();
    return context;
}

void StoreFixture::reopen()
{
    // Closed first: with the assignment alone, the second context would open while the first was
    // still alive.
    m_context.reset();
    m_context = open();
}

void StoreFixture::save()
{
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
}

} // namespace qmtest
