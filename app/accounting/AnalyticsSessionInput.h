#pragma once

#include "app/accounting/ProgramNaming.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/BrowserEnums.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

class StudySession;
class ActivitySegment;
struct ActivitySegmentFields;
struct ActivitySegmentSnapshot;
struct SessionSnapshot;

// One activity segment as the weekly analytics see it. Holds copies only.
struct AnalyticsActivityInput
{
    Date startDate;
    Date endDate;
    double duration = 0.0; // as stored
    ActivityClassification classification = ActivityClassification::unclassified;
    bool isInactive = false;
    ActivitySourceType source = ActivitySourceType::application;
    QString applicationName;
    std::optional<QString> hostname;
    // A stable key of what was used, never shown: the host name of a website
    // ("website" without one), else the bundle identifier, else the
    // segment's own id (so two unnamed segments never share a key). A
    // program's identifiers all give the one `naming` answers with.
    QString privateIdentity;

    static AnalyticsActivityInput fromSegment(const ActivitySegmentSnapshot& segment);
    // The same from a segment's stored values (as the record holds them),
    // an application's under the name it goes by now.
    static AnalyticsActivityInput fromFields(
        const ActivitySegmentFields& segment, const ProgramNaming& naming = {});
    // Main thread: reads the stored record.
    static AnalyticsActivityInput fromSegment(const ActivitySegment& segment);
};

// One stored session as the weekly analytics see it. Holds copies only.
struct AnalyticsSessionInput
{
    QUuid id;
    QString subject; // exactly as stored
    Date startDate;
    std::optional<Date> endDate;
    StudySessionStatus status = StudySessionStatus::interrupted;
    double timerDuration = 0.0;
    double passiveStudyDuration = 0.0; // stored total, 0 when none stored
    double confirmedBreakDuration = 0.0; // stored total, 0 when none stored
    std::vector<ConfirmedStudyInterval> confirmedIntervals;
    std::vector<AnalyticsActivityInput> activities; // one per segment, in store order
    std::optional<TrackingCalculationVersion> calculationVersion;
    bool hasValidTimingConfiguration = false;

    static AnalyticsSessionInput fromSnapshot(
        const SessionSnapshot& session, const std::vector<ActivitySegmentSnapshot>& segments);
    // Main thread: reads the stored record and its segments.
    static AnalyticsSessionInput fromSession(const StudySession& session);
    // The same with the segments' values read elsewhere: those of the
    // session's segments, in its segment list's order. Only the fields named
    // by segmentFieldNames() are read.
    static AnalyticsSessionInput fromSession(const StudySession& session,
        const std::vector<ActivitySegmentFields>& segments, const ProgramNaming& naming = {});
    static const QStringList& segmentFieldNames();
};
