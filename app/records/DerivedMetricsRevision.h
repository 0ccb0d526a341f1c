#pragma once

#include <QLatin1StringView>
#include <cstdint>

// The revision of the totals stored in the sessions (a cache of the tracking
// calculation). A launch that finds a lower one in the user defaults
// recalculates every session's totals once, then records this revision.
namespace derivedMetrics {

inline constexpr QLatin1StringView revisionKey {"metrics.derivedRevision"};
inline constexpr std::int64_t currentRevision = 1;

} // namespace derivedMetrics
