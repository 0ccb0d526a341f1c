/*
 * Turns each refusal of a study-state edit into one fixed English sentence for the user. The texts
 * are plain literals, with nothing filled in from the session or range concerned.
 */
#include "app/engine/passivestudy/SessionStudyStateEditError.h"

QString description(SessionStudyStateEditError error)
{
    // There is no default case, so a compiler that checks enum switches can report an enumerator
    // added without a sentence.
    switch (error) {
    case SessionStudyStateEditError::sessionUnavailable:
        return QStringLiteral("This session is no longer available.");
    case SessionStudyStateEditError::rangeOutsideSession:
        return QStringLiteral("That time range falls outside this session.");
    case SessionStudyStateEditError::emptyRange:
        return QStringLiteral("Select a range longer than zero seconds.");
    case SessionStudyStateEditError::notANoInputPeriod:
        return QStringLiteral(
            "Vantorelle only relabels time when this computer recorded no keyboard or mouse "
            "input. Recorded computer activity is never rewritten.");
    case SessionStudyStateEditError::unsupportedCalculationVersion:
        return QStringLiteral("This session was recorded before confirmed off-computer study existed, so "
                              "Vantorelle keeps its original totals rather than reinterpreting them.");
    }
    // Reached only for a value outside the listed enumerators; the caller then gets an empty
    // string.
    return {};
}
