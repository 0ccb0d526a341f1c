#pragma once

#include <QString>

// Why the study-state editor refused a relabelling; nothing was changed.
enum class SessionStudyStateEditError {
    sessionUnavailable,
    rangeOutsideSession,
    emptyRange,
    notANoInputPeriod,
    unsupportedCalculationVersion,
};

// The sentence shown to the user for each refusal.
QString description(SessionStudyStateEditError error);
