#pragma once

#include "app/model/BrowserEnums.h"
#include "app/model/StudyRecordEnums.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

namespace qmbench {

// One generated stretch of activity; times are seconds after the session's start.
struct GeneratedSegment
{
    QUuid id;
    double start = 0.0;
    double end = 0.0;
    double duration = 0.0;
    ActivityClassification classification = ActivityClassification::focused;
    bool isInactive = false;
    ActivitySourceType source = ActivitySourceType::application;
    QString applicationName;
    QString bundleIdentifier;
    std::optional<QString> hostname;
};

// A confirmed label over part of a stretch without input.
struct GeneratedLabel
{
    QUuid id;
    double start = 0.0;
    double end = 0.0;
    ConfirmedStudyState state = ConfirmedStudyState::passiveStudy;
};

struct GeneratedActivity
{
    std::vector<GeneratedSegment> segments;
    std::vector<GeneratedLabel> labels;
    // From the first segment's start to the last one's end.
    double span = 0.0;
};

// The shape of one session's activity. The same shape and seed always give
// the same activity, identifiers included.
struct ActivityShape
{
    int segments = 200;
    int labels = 0;
    // Mean of the exponential part of a stretch's length; every stretch is
    // half a second longer than its draw.
    double averageLength = 20.0;
    // Segments in random order instead of time order (a merged or restored
    // session's list).
    bool shuffled = false;
    std::uint64_t seed = 42;
};

// Activity shaped like real use: consecutive application stretches tiling the
// session, every tenth one without input (every thirtieth asleep, recorded
// as the system's), a distracting website inside every tenth stretch that has
// input (overlapping it, counted among the segments), and confirmed labels
// over part of the stretches without input, alternately passive study and
// break. Classes cycle focused, focused, distracting, neutral, unclassified.
// Labels come in random order, as a store lists them.
GeneratedActivity generateActivity(const ActivityShape& shape);

// Version-4 identifiers drawn from `seed` and the numbers given, so that a
// regenerated store has the same identifiers.
QUuid deterministicUuid(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0);

} // namespace qmbench
