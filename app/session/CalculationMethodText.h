#pragma once

#include "app/accounting/TrackingCalculationVersion.h"

#include <QString>
#include <optional>

// How a session's figures were calculated, in the words the post-session
// summary and the session review both show.
namespace calculationMethodText {

// "Calculation v<N>", or "Unavailable" for a method this build does not know.
QString label(std::optional<TrackingCalculationVersion> version);
// One sentence on what the method does.
QString description(std::optional<TrackingCalculationVersion> version);

} // namespace calculationMethodText
