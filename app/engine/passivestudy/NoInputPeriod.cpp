/*
 * Builds the key from the two dates alone, so relabelling a period keeps its id.
 */
#include "app/engine/passivestudy/NoInputPeriod.h"

#include "common/values/NumberText.h"

QString NoInputPeriod::id() const
{
    return numberText::shortestDecimal(startDate.secondsSinceReferenceDate()) + QLatin1Char('-')
        + numberText::shortestDecimal(endDate.secondsSinceReferenceDate());
}
