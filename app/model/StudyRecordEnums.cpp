#include "app/model/StudyRecordEnums.h"

#include "app/model/BrowserEnums.h"

// Each enumeration's tables must match its case count, or raw texts would
// silently shift onto the wrong cases.
template<typename E> constexpr bool tablesMatch()
{
    for (std::size_t i = 0; i < RawValueTraits<E>::cases.size(); ++i) {
        if (static_cast<std::size_t>(RawValueTraits<E>::cases[i]) != i)
            return false;
    }
    return RawValueTraits<E>::cases.size() == RawValueTraits<E>::rawValues.size();
}

static_assert(tablesMatch<ActivityClassification>());
static_assert(tablesMatch<StudySessionStatus>());
static_assert(tablesMatch<StudySessionMode>());
static_assert(tablesMatch<SessionTimingMode>());
static_assert(tablesMatch<ConfirmedStudyState>());
static_assert(tablesMatch<ConfirmedStudyStateSource>());
static_assert(tablesMatch<BrowserFallbackReason>());
static_assert(tablesMatch<ActivitySourceType>());
static_assert(tablesMatch<BrowserPDFLabelSource>());
static_assert(tablesMatch<SupportedBrowser>());
static_assert(RawValueTraits<SupportedBrowser>::bundleIdentifiers.size()
    == RawValueTraits<SupportedBrowser>::cases.size());
static_assert(
    RawValueTraits<SupportedBrowser>::displayNames.size() == RawValueTraits<SupportedBrowser>::cases.size());
